// The stage file and the tile map: loading a stage's layout into g_tile_map and the
// one rule by which a screen point is turned into a map cell.
#pragma once

#include <cstdint>
#include <cstdio>

#include "battle/records.h"

// Every stage file holds one number per visible cell, top row first.
constexpr int STAGE_CELL_COUNT = MAP_ROWS * MAP_COLUMNS;

// A cell of the map: column -1 (left wrap column) to 20 (right wrap column), row 0-14.
struct MapCell {
    int32_t column;
    int32_t row;
    bool on_map;
};

// The cell under a point: both coordinates truncated toward zero, then divided by 32
// with the quotient truncated toward zero. Points beyond the 32-bit range are off the map.
MapCell map_cell_at(double x, double y);

// The cell value under (x, y), TILE_EMPTY off the map.
int32_t tile_at(double x, double y);

// Reads the stage file of g_stage into g_tile_map. A file that cannot be opened shows
// the error box, switches to stage 1 and leaves the map as it was.
void load_stage_file();

// The reading itself, from an open stream: up to 300 numbers into the visible cells,
// stopping at the first thing that is not a number, then the wrap columns. Returns how
// many cells were read.
int read_stage_cells(std::FILE* file);

// Recomputes both wrap columns of every row from its edge cells.
void set_wrap_columns();
