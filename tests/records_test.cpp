/*
 * Checks the shared game records and the game's random generator against fixed expectations.
 * reset_game_state is called before each record check, so the tests do not depend on their run
 * order. The size and padding checks pin the byte layout of the tables, since the padding comment
 * below says player records reach the network peer byte for byte.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "battle/records.h"
#include "shell/random.h"

// Samples a few fields per player rather than every one, including the per-player differences in x
// and facing.
TEST(Records, StartValues) {
    reset_game_state();
    EXPECT_EQ(g_players[0].x, 320);
    EXPECT_EQ(g_players[0].y, 160);
    EXPECT_EQ(g_players[0].lives, 3);
    EXPECT_EQ(g_players[0].held_weapon, 0);
    EXPECT_EQ(g_players[1].x, 280);
    EXPECT_EQ(g_players[1].facing, 0);
    EXPECT_EQ(g_players[2].facing, 1);
    EXPECT_EQ(g_players[3].facing, 1);
    EXPECT_EQ(g_players[3].invincible_until, 180);
    EXPECT_EQ(g_players[3].next_life_at, 1);
    EXPECT_EQ(g_scene, SCENE_TITLE);
    EXPECT_EQ(g_start_lives, 5);
    EXPECT_EQ(g_time_limit, -1);
    EXPECT_EQ(g_respawn_y, 160);
    EXPECT_EQ(g_music_state, MUSIC_UNLOADED);
}

TEST(Records, MenuTextsAreCp932) {
    reset_game_state();
    // "ノーマル" in CP932, and the back entry "戻る".
    const unsigned char normal[] = {0x83, 0x6D, 0x81, 0x5B, 0x83, 0x7D, 0x83, 0x8B, 0};
    // sizeof normal is 9, so the comparison also covers the terminating zero.
    EXPECT_EQ(std::memcmp(g_stage_menu[0].text, normal, sizeof normal), 0);
    EXPECT_EQ(g_stage_menu[0].x, 80);
    EXPECT_EQ(g_stage_menu[8].y, 340);
    EXPECT_EQ(g_stage_menu[9].y, 400);
    EXPECT_STREQ(g_stage_menu[1].text + 4, "\x95\x94\x89\xae");  // "TOVA部屋"
    EXPECT_EQ(g_option_menu[2].y, 250);
    EXPECT_EQ(g_net_menu[2].x, 100);
    // The rest of each text is zero.
    for (int i = 9; i < MENU_TEXT_BYTES; ++i) EXPECT_EQ(g_stage_menu[0].text[i], 0);
}

// These byte counts fix the layout; any added field or changed type in a record shows up here
// first.
TEST(Records, WireTableSizes) {
    EXPECT_EQ(sizeof g_players, 320u);
    EXPECT_EQ(sizeof g_weapons, 1440u);
    EXPECT_EQ(sizeof g_enemies, 1600u);
    EXPECT_EQ(sizeof g_items, 240u);
    EXPECT_EQ(sizeof g_particles, 14400u);
}

TEST(Random, KnownSequenceForSeedOne) {
    game_srand(1);
    // The first five values after seeding with 1, taken as a fixed reference.
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int v : expected) EXPECT_EQ(game_rand(), v);
}

TEST(Random, StateRoundTripsAndStaysInRange) {
    // An all-ones state is the extreme start; 10000 draws must all stay within 0..32767.
    game_set_rand_state(0xFFFFFFFFu);
    for (int i = 0; i < 10000; ++i) {
        int v = game_rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
    // Saving the state and restoring it must replay the same next value, so the state alone
    // decides the sequence.
    uint32_t s = game_rand_state();
    int a = game_rand();
    game_set_rand_state(s);
    EXPECT_EQ(game_rand(), a);
}

TEST(Records, PlayerPaddingIsZeroAfterReset) {
    // The padding goes to the network peer as it is, so it must stay zero.
    std::memset(g_players, 0xAA, sizeof g_players);
    reset_game_state();
    const auto* bytes = reinterpret_cast<const unsigned char*>(g_players);
    const int padding[] = {14, 15, 61, 62, 63, 69, 70, 71, 77, 78, 79};
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        // Each player record is read at an 80-byte stride, the 320-byte table split over four
        // players.
        for (int offset : padding) EXPECT_EQ(bytes[p * 80 + offset], 0) << p << ":" << offset;
    }
}
