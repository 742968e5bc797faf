// Any bytes as a stage file: the reading stays inside the tile map, and the cells
// beside the read ones keep their values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/records.h"
#include "battle/stage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int r = 0; r < MAP_ROWS; ++r) {
        for (int i = 0; i < MAP_ROW_CELLS; ++i) g_tile_map[r][i] = 7;
    }
    if (size == 0) return 0;
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (file == nullptr) return 0;
    const int read = read_stage_cells(file);
    std::fclose(file);
    if (read < 0 || read > STAGE_CELL_COUNT) std::abort();
    for (int n = read; n < STAGE_CELL_COUNT; ++n) {
        if (g_tile_map[n / MAP_COLUMNS][n % MAP_COLUMNS + 1] != 7) std::abort();
    }
    for (int r = 0; r < MAP_ROWS; ++r) {
        const int32_t want = g_tile_map[r][1] == TILE_BLOCK || g_tile_map[r][20] == TILE_BLOCK
                                 ? TILE_BLOCK
                                 : TILE_EMPTY;
        if (g_tile_map[r][0] != want || g_tile_map[r][21] != want) std::abort();
    }
    return 0;
}
