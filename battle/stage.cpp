// Stage files and the tile map lookup.
#include "battle/stage.h"

#include <cstring>

#include "platform/kit.h"

namespace {

constexpr double STAGE_INT32_LIMIT = 2147483648.0;  // 2^31

bool is_stage_space(int ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// One "%d" read: white space, an optional sign, at least one digit. A number beyond the
// 32-bit range is clamped to the nearest 32-bit value (it then acts as an empty cell).
// Returns false at the end of the file or at anything that is not a number.
bool read_stage_number(std::FILE* file, int32_t& out) {
    int ch = std::fgetc(file);
    while (ch != EOF && is_stage_space(ch)) ch = std::fgetc(file);
    bool negative = false;
    if (ch == '+' || ch == '-') {
        negative = ch == '-';
        ch = std::fgetc(file);
    }
    if (ch < '0' || ch > '9') return false;
    int64_t magnitude = 0;
    constexpr int64_t MAGNITUDE_CAP = int64_t{1} << 32;  // past either bound already
    while (ch >= '0' && ch <= '9') {
        if (magnitude < MAGNITUDE_CAP) magnitude = magnitude * 10 + (ch - '0');
        ch = std::fgetc(file);
    }
    if (ch != EOF) std::ungetc(ch, file);
    int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

MapCell map_cell_at(double x, double y) {
    MapCell cell{0, 0, false};
    // Also false for NaN: such a point is nowhere on the map.
    if (!(x > -STAGE_INT32_LIMIT && x < STAGE_INT32_LIMIT && y > -STAGE_INT32_LIMIT &&
          y < STAGE_INT32_LIMIT)) {
        return cell;
    }
    cell.column = static_cast<int32_t>(x) / TILE_SIZE;
    cell.row = static_cast<int32_t>(y) / TILE_SIZE;
    cell.on_map =
        cell.column >= -1 && cell.column <= MAP_COLUMNS && cell.row >= 0 && cell.row < MAP_ROWS;
    return cell;
}

int32_t tile_at(double x, double y) {
    MapCell cell = map_cell_at(x, y);
    if (!cell.on_map) return TILE_EMPTY;
    return g_tile_map[cell.row][cell.column + 1];
}

int read_stage_cells(std::FILE* file) {
    int read = 0;
    for (int row = 0; row < MAP_ROWS; ++row) {
        for (int column = 1; column <= MAP_COLUMNS; ++column) {
            if (!read_stage_number(file, g_tile_map[row][column])) {
                set_wrap_columns();
                return read;
            }
            ++read;
        }
    }
    set_wrap_columns();
    return read;
}

void set_wrap_columns() {
    for (int row = 0; row < MAP_ROWS; ++row) {
        int32_t* cells = g_tile_map[row];
        bool edge_block = cells[1] == TILE_BLOCK || cells[MAP_COLUMNS] == TILE_BLOCK;
        cells[0] = edge_block ? TILE_BLOCK : TILE_EMPTY;
        cells[MAP_COLUMNS + 1] = cells[0];
    }
}

void load_stage_file() {
    char path[64];
    std::FILE* file = nullptr;
    // A stage number without a menu entry has no file either.
    if (g_stage >= 0 && g_stage < STAGE_MENU_COUNT) {
        std::snprintf(path, sizeof path, "Stage/%s.txt", g_stage_menu[g_stage].text);
        file = sys_file_open_read(path);
    }
    if (file == nullptr) {
        sys_message_box_ok("エラーが発生しました", "失敗");
        g_stage = 1;
        return;
    }
    read_stage_cells(file);
    std::fclose(file);
}
