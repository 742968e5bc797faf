// The stage loader (what "%d" reading would take, without its undefined behaviour),
// the wrap columns, the missing-file path and the cell lookup of tile_at.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "battle/stage.h"
#include "battle_fixture.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {

class BattleStage : public BattleFixture {
   protected:
    // Reads the text as a stage file; returns the number of cells read.
    static int read_text(const std::string& text) {
        std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        EXPECT_NE(file, nullptr);
        if (file == nullptr) return -1;
        int read = read_stage_cells(file);
        std::fclose(file);
        return read;
    }

    // A map whose every visible cell holds a distinct number (row r, column c: 1000 + 20r + c).
    static std::string numbered_map(const char* separator, const char* line_end) {
        std::string text;
        for (int r = 0; r < MAP_ROWS; ++r) {
            for (int c = 0; c < MAP_COLUMNS; ++c) {
                text += std::to_string(1000 + 20 * r + c);
                text += c + 1 < MAP_COLUMNS ? separator : line_end;
            }
        }
        return text;
    }

    static void fill_visible(int32_t value) {
        for (int r = 0; r < MAP_ROWS; ++r) battle_set_row(r, value);
    }
};

TEST_F(BattleStage, OneLineOrFifteenLoadTheSameMap) {
    EXPECT_EQ(read_text(numbered_map(" ", "\n")), 300);
    int32_t lines[MAP_ROWS][MAP_ROW_CELLS];
    std::memcpy(lines, g_tile_map, sizeof lines);
    battle_clear_map();
    EXPECT_EQ(read_text(numbered_map("\t", " ")), 300);
    EXPECT_EQ(std::memcmp(lines, g_tile_map, sizeof lines), 0);
    battle_clear_map();
    EXPECT_EQ(read_text(numbered_map(" \r\n\v\f ", "\r\n")), 300);
    EXPECT_EQ(std::memcmp(lines, g_tile_map, sizeof lines), 0);
    EXPECT_EQ(g_tile_map[0][1], 1000);
    EXPECT_EQ(g_tile_map[14][20], 1299);
}

TEST_F(BattleStage, AWordStopsTheReadingAndKeepsEarlierCells) {
    fill_visible(TILE_JUMP_PAD);
    battle_set_cell(19, 9, TILE_BLOCK);  // the previous stage's block on row 9's edge
    EXPECT_EQ(read_text("1 3 0 4 wall 1 1 1"), 4);
    EXPECT_EQ(g_tile_map[0][1], 1);
    EXPECT_EQ(g_tile_map[0][2], 3);
    EXPECT_EQ(g_tile_map[0][3], 0);
    EXPECT_EQ(g_tile_map[0][4], 4);
    EXPECT_EQ(g_tile_map[0][5], TILE_JUMP_PAD);
    EXPECT_EQ(g_tile_map[5][7], TILE_JUMP_PAD);
    // The wrap columns are recomputed from the resulting map.
    EXPECT_EQ(g_tile_map[0][0], TILE_BLOCK);
    EXPECT_EQ(g_tile_map[0][21], TILE_BLOCK);
    EXPECT_EQ(g_tile_map[9][0], TILE_BLOCK);
    EXPECT_EQ(g_tile_map[1][0], TILE_EMPTY);
}

struct NumberCase {
    std::string text;
    int want_read;
    int32_t want_first;
    int32_t want_second;  // kept at 9 when not read
};

TEST_F(BattleStage, NumbersAsFormattedReadingTakesThem) {
    const NumberCase cases[] = {
        {"+5 -1", 2, 5, -1},
        {"12abc 3", 1, 12, 9},
        {"- 4", 0, 9, 9},
        {"", 0, 9, 9},
        {"   \n\t", 0, 9, 9},
        {"2147483647 -2147483648", 2, INT32_MAX, INT32_MIN},
        // Beyond 32 bits: clamped to the nearest 32-bit value.
        {"2147483648 -2147483649", 2, INT32_MAX, INT32_MIN},
        {"99999999999999999999999999999999 1", 2, INT32_MAX, 1},
        {"-000000000000000000000000000000000000000007 0x1", 2, -7, 0},
        {std::string("3\0 4", 4), 1, 3, 9},
        {"\x89\x50NG 1 1", 0, 9, 9},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        fill_visible(9);
        EXPECT_EQ(read_text(c.text), c.want_read);
        EXPECT_EQ(g_tile_map[0][1], c.want_first);
        EXPECT_EQ(g_tile_map[0][2], c.want_second);
    }
}

TEST_F(BattleStage, AHugeFileReadsOnlyItsFirst300Numbers) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += std::to_string(i % 6) + " ";
    std::FILE* file = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_stage_cells(file), 300);
    // 300 numbers of one digit and a blank each: the reading stopped after the 300th.
    EXPECT_EQ(std::ftell(file), 599);
    std::fclose(file);
    EXPECT_EQ(g_tile_map[14][20], 299 % 6);
}

TEST_F(BattleStage, EdgeBlocksCloseTheRowsWrapColumns) {
    // The previous stage left blocks in every wrap column.
    for (int r = 0; r < MAP_ROWS; ++r) g_tile_map[r][0] = g_tile_map[r][21] = TILE_BLOCK;
    std::string text;
    for (int r = 0; r < MAP_ROWS; ++r) {
        for (int c = 0; c < MAP_COLUMNS; ++c) {
            int v = 0;
            if (r == 7 && c == 19) v = TILE_BLOCK;
            if (r == 3 && c == 0) v = TILE_BLOCK;
            if (r == 5 && (c == 0 || c == 19)) v = TILE_JUMP_PAD;
            if (r == 6 && c == 10) v = TILE_BLOCK;
            text += std::to_string(v) + " ";
        }
    }
    EXPECT_EQ(read_text(text), 300);
    for (int r = 0; r < MAP_ROWS; ++r) {
        const int32_t want = r == 7 || r == 3 ? TILE_BLOCK : TILE_EMPTY;
        EXPECT_EQ(g_tile_map[r][0], want) << "row " << r;
        EXPECT_EQ(g_tile_map[r][21], want) << "row " << r;
    }
}

TEST_F(BattleStage, TileAtFollowsTheTruncatingCellRule) {
    for (int r = 0; r < MAP_ROWS; ++r) {
        for (int i = 0; i < MAP_ROW_CELLS; ++i) g_tile_map[r][i] = 1000 + 100 * r + i;
    }
    struct Case {
        double x, y;
        int32_t want;
    } cases[] = {
        {-5, 100, 1301},  // column 0, not the left wrap column
        {-31.9, 100, 1301},      {-32, 100, 1300},          {-63, 100, 1300},
        {-64, 100, TILE_EMPTY},  {650, 100, 1321},          {671.9, 100, 1321},
        {672, 100, TILE_EMPTY},  {100, 480, TILE_EMPTY},    {100, -20, 1004},
        {100, -32, TILE_EMPTY},  {639.99, 479.99, 2420},    {0, 0, 1001},
        {1e12, 100, TILE_EMPTY}, {100, -1e300, TILE_EMPTY}, {0.0 / 0.0, 100, TILE_EMPTY},
    };
    for (const Case& c : cases) EXPECT_EQ(tile_at(c.x, c.y), c.want) << c.x << "," << c.y;
}

// The whole load through the file system: "Stage/" + the stage's name + ".txt".
TEST_F(BattleStage, LoadsTheStageFileByItsName) {
    ::mkdir("Stage", 0755);
    // The file name on disk is UTF-8: "Stage/ばぶりあ.txt".
    const char* path = reinterpret_cast<const char*>(u8"Stage/ばぶりあ.txt");
    std::FILE* out = std::fopen(path, "w");
    ASSERT_NE(out, nullptr);
    std::fputs("1 2 3\n", out);
    std::fclose(out);
    g_stage = 4;
    load_stage_file();
    std::remove(path);
    EXPECT_EQ(g_stage, 4);
    EXPECT_EQ(g_tile_map[0][1], 1);
    EXPECT_EQ(g_tile_map[0][2], 2);
    EXPECT_EQ(g_tile_map[0][3], 3);
    EXPECT_EQ(g_tile_map[0][0], TILE_BLOCK);
}

TEST_F(BattleStage, AMissingFileFallsBackToStage1AndKeepsTheMap) {
    fill_visible(TILE_BONUS_AREA);
    g_tile_map[2][0] = TILE_BLOCK;
    int32_t before[MAP_ROWS][MAP_ROW_CELLS];
    std::memcpy(before, g_tile_map, sizeof before);
    kit_test_script_message_box(MSGBOX_OK);
    for (int stage : {8, 9, 12, -3}) {
        g_stage = stage;
        load_stage_file();  // no stage file in the test directory
        EXPECT_EQ(g_stage, 1);
        EXPECT_EQ(std::memcmp(before, g_tile_map, sizeof before), 0);
    }
}

}  // namespace
