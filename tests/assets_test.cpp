// The asset tables: every file loaded in its order into its table and slot, with
// the block image slot copy and overwrites and the two sheet geometries; and a
// start with every file missing.
#include <cstring>
#include <fstream>

#include "asset_tables_test_util.h"
#include "pixel_test_util.h"
#include "shell/assets.h"
#include "sound_fixtures.h"

namespace {

// The images in the order they are loaded: each single file, or a sheet of 8
// cells of the given size.
struct ImageFile {
    // Relative to the working directory, which the fixture moves into its own directory.
    const char8_t* path;
    int cell_w = 0;  // 0: a single image
    int cell_h = 0;
};

// A file's position in this list sets its test colour and, through index_of, the colour expected
// in each slot.
const ImageFile ASSETS_IMAGE_ORDER[] = {
    {u8"画像/武器/武器0.png"},
    {u8"画像/武器/武器1.png"},
    {u8"画像/武器/武器2.png"},
    {u8"画像/武器/武器3.png"},
    {u8"画像/武器/武器4.png"},
    {u8"画像/武器/武器5.png"},
    {u8"画像/武器/武器シャボン.png"},
    {u8"画像/武器/武器シャボン2.png"},
    {u8"画像/enemy1.png"},
    {u8"画像/雑魚キャラ 一号.png"},
    {u8"画像/雑魚キャラ 一号 （風）.png"},
    {u8"画像/仕掛け/ジャンプ台.png"},
    {u8"画像/set1.png", 32, 32},
    {u8"画像/仕掛け/花足場.png"},
    {u8"画像/仕掛け/ブロック.png"},
    {u8"画像/仕掛け/machine_chip.png"},
    {u8"画像/仕掛け/回復エリア枠.png"},
    {u8"画像/光00.png"},
    {u8"画像/爆発.png"},
    {u8"画像/背景/背景0.png"},
    {u8"画像/背景/背景1.png"},
    {u8"画像/背景/背景2.png"},
    {u8"画像/背景/背景3.png"},
    {u8"画像/背景/背景4.png"},
    {u8"画像/背景/背景5.png"},
    {u8"画像/背景/背景6.png"},
    {u8"画像/背景/背景7.png"},
    {u8"画像/背景/背景8.png"},
    {u8"画像/snow.png"},
    {u8"画像/sakura.png"},
    {u8"画像/ステージスクショ/SS1.png"},
    {u8"画像/ステージスクショ/SS2.png"},
    {u8"画像/ステージスクショ/SS3.png"},
    {u8"画像/ステージスクショ/SS4.png"},
    {u8"画像/ステージスクショ/SS5.png"},
    {u8"画像/ステージスクショ/SS6.png"},
    {u8"画像/ステージスクショ/SS7.png"},
    {u8"画像/ステージスクショ/SS8.png"},
    {u8"画像/ステージスクショ/SS9.png"},
    {u8"画像/ステージスクショ/戻る.png"},
    {u8"画像/背景/トップ画面.png"},
    {u8"画像/ロゴ/ロゴ.png"},
    {u8"画像/ロゴ/オプション.png"},
    {u8"画像/ロゴ/決定ボタンを押してください.png"},
    {u8"画像/ロゴ/ステージセレクト.png"},
    {u8"画像/ロゴ/エントリー設定.png"},
    {u8"画像/ロゴ/ネットワーク接続中.png"},
    {u8"画像/ウィンドウ.png"},
    {u8"画像/背景/真っ白.png"},
    {u8"画像/キャラ/ziz.png", 20, 32},
    {u8"画像/ziz.png"},
    {u8"画像/キャラ/dav.png", 20, 32},
    {u8"画像/dav.png"},
    {u8"画像/キャラ/vez.png", 20, 32},
    {u8"画像/vez.png"},
    {u8"画像/キャラ/旅人.png", 20, 32},
    {u8"画像/旅人さん.png"},
    {u8"画像/キャラ/プレイヤー表記１P.png"},
    {u8"画像/キャラ/プレイヤー表記２P.png"},
    {u8"画像/キャラ/プレイヤー表記３P.png"},
    {u8"画像/キャラ/プレイヤー表記４P.png"},
    {u8"画像/アイテム/無敵.png"},
    {u8"画像/アイテム/全武器発射.png"},
    {u8"画像/アイテム/1UP.png"},
    {u8"画像/アイテム/アイテムシャボン.png"},
    {u8"画像/矢印.png"},
};
constexpr int ASSETS_FILES = int(sizeof ASSETS_IMAGE_ORDER / sizeof ASSETS_IMAGE_ORDER[0]);

// Twelve files for SOUND_COUNT slots: the slot list below uses 1up.wav and Damage.wav twice each.
const char8_t* const ASSETS_SOUND_FILES[] = {
    u8"SE/1up.wav",   u8"SE/落下.wav",     u8"SE/Cancel.wav", u8"SE/Select.wav",
    u8"SE/Enter.wav", u8"SE/Damage.wav",   u8"SE/確定音.wav", u8"SE/フィニッシュ.wav",
    u8"SE/無敵.wav",  u8"SE/戦闘終了.wav", u8"SE/爆発.wav",   u8"SE/刺す.wav",
};

// File n (and cell c of a sheet) in a colour of its own.
uint32_t color_of(int file, int cell = 0) {
    // Alpha 0xFF, red file + 1, green cell + 1, blue 0x40. File 12, cell 7 gives 0xFF0D0840. Every
    // channel is nonzero, so a drawn 0 always means nothing was drawn.
    return 0xFF000000u | (uint32_t(file + 1) << 16) | (uint32_t(cell + 1) << 8) | 0x40u;
}

// Linear search for a path's position in the load order; an unknown path records a test failure
// and yields -1.
int index_of(const char8_t* path) {
    for (int i = 0; i < ASSETS_FILES; ++i) {
        if (std::u8string_view(ASSETS_IMAGE_ORDER[i].path) == path) return i;
    }
    ADD_FAILURE() << "no such file in the order";
    return -1;
}

// A short 16-bit mono PCM WAV.
void write_wav(const std::string& path) {
    const uint8_t wav[] = {'R', 'I', 'F',  'F',  44, 0, 0, 0, 'W', 'A', 'V', 'E',  'f',
                           'm', 't', ' ',  16,   0,  0, 0, 1, 0,   1,   0,   0x22, 0x56,
                           0,   0,   0x44, 0xAC, 0,  0, 2, 0, 16,  0,   'd', 'a',  't',
                           'a', 8,   0,    0,    0,  0, 0, 0, 16,  0,   0,   0,    0xF0};
    // Binary mode, so the bytes reach the file unchanged.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wav), sizeof wav);
}

// Every test starts from cleared asset tables and runs inside a directory of its own, so
// load_assets finds only the files the test writes.
class AssetsLoad : public pixel_test::ScreenTest {
   protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Cleared before the load, so a slot that load_assets never touches still reads 0.
        clear_asset_tables();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    void TearDown() override {
        // The directory is restored before the base teardown; the tables are cleared again so
        // later tests start with no handles.
        std::filesystem::current_path(previous_);
        ScreenTest::TearDown();
        clear_asset_tables();
    }
    // Writes every image in ASSETS_IMAGE_ORDER, then all twelve sounds. Single images are 3x3 in
    // their file's colour; sheets colour each cell apart.
    void write_every_file() {
        for (int i = 0; i < ASSETS_FILES; ++i) {
            const ImageFile& f = ASSETS_IMAGE_ORDER[i];
            const std::filesystem::path path(f.path);
            std::filesystem::create_directories(path.parent_path());
            std::vector<uint32_t> pixels;
            int w = 3, h = 3;
            if (f.cell_w > 0) {
                // Nine cells across, one more than the game cuts, and a spare row.
                w = f.cell_w * 9;
                // The five spare rows sit below the first row of cells.
                h = f.cell_h + 5;
                for (int y = 0; y < h; ++y) {
                    // A pixel's cell is x / cell_w, so a slot cut at the wrong cell shows the
                    // wrong green channel.
                    for (int x = 0; x < w; ++x) pixels.push_back(color_of(i, x / f.cell_w));
                }
            } else {
                pixels.assign(9, color_of(i));
            }
            ASSERT_TRUE(pixel_test::write_png(path.string(), pixel_test::rgba_png(w, h, pixels)));
        }
        // Each sound gets the same short WAV; only whether it loads is checked here.
        std::filesystem::create_directories("SE");
        for (const char8_t* wav : ASSETS_SOUND_FILES)
            write_wav(std::filesystem::path(wav).string());
    }
    // The colour an image handle draws in (0 when it draws nothing).
    uint32_t drawn(int handle) {
        // The screen is cleared first, so a handle that draws nothing leaves pixel (10, 10) at 0.
        gfx_clear_screen();
        // Draws the image with its pivot at (10, 10), unrotated, at scale 1, then reads that pixel
        // back.
        gfx_draw_image_rotated_pivot(10, 10, 0, 0, 1.0, 0.0, handle, 1, 0);
        grab();
        return at(10, 10);
    }
    std::filesystem::path previous_;
};

TEST_F(AssetsLoad, EveryImageLandsInItsSlotInTheGivenOrder) {
    write_every_file();
    load_assets();

    // Which file (and cell) every slot shows.
    struct Slot {
        const char* name;
        int32_t handle;
        const char8_t* file;
        int cell;
    };
    std::vector<Slot> slots;
    const char8_t* weapons[8] = {u8"画像/武器/武器0.png",        u8"画像/武器/武器1.png",
                                 u8"画像/武器/武器2.png",        u8"画像/武器/武器3.png",
                                 u8"画像/武器/武器4.png",        u8"画像/武器/武器5.png",
                                 u8"画像/武器/武器シャボン.png", u8"画像/武器/武器シャボン2.png"};
    // A slot holds its handle, the file it must show and, for a sheet, the cell.
    for (int i = 0; i < 8; ++i) slots.push_back({"weapon", g_weapon_images[i], weapons[i], 0});
    slots.push_back({"enemy 0", g_enemy_images[0], u8"画像/enemy1.png", 0});
    slots.push_back({"enemy 1", g_enemy_images[1], u8"画像/雑魚キャラ 一号.png", 0});
    slots.push_back({"enemy 2", g_enemy_images[2], u8"画像/雑魚キャラ 一号 （風）.png", 0});
    slots.push_back({"jump pad", g_jump_pad_image, u8"画像/仕掛け/ジャンプ台.png", 0});
    // Block images by stage: flower, cells 1-3, cell 7 for stage 4, cells 5-6,
    // machine chip, block.
    slots.push_back({"tile 0", g_tile_images[0], u8"画像/仕掛け/花足場.png", 0});
    // Slots 1-3 and 5-6 show the set1 cell of the same number; slot 4 is added below with cell 7.
    for (int s : {1, 2, 3, 5, 6}) slots.push_back({"tile", g_tile_images[s], u8"画像/set1.png", s});
    slots.push_back({"tile 4", g_tile_images[4], u8"画像/set1.png", 7});
    slots.push_back({"tile 7", g_tile_images[7], u8"画像/仕掛け/machine_chip.png", 0});
    slots.push_back({"tile 8", g_tile_images[8], u8"画像/仕掛け/ブロック.png", 0});
    slots.push_back({"area frame", g_area_frame_image, u8"画像/仕掛け/回復エリア枠.png", 0});
    slots.push_back({"spawn glow", g_spawn_glow_image, u8"画像/光00.png", 0});
    slots.push_back({"explosion", g_explosion_image, u8"画像/爆発.png", 0});
    // The nine backgrounds and the first nine cards sit one after another in the load order, so
    // each is found as an offset from the first.
    for (int i = 0; i < 9; ++i) {
        slots.push_back({"background", g_background_images[i],
                         ASSETS_IMAGE_ORDER[index_of(u8"画像/背景/背景0.png") + i].path, 0});
        slots.push_back({"card", g_card_images[i],
                         ASSETS_IMAGE_ORDER[index_of(u8"画像/ステージスクショ/SS1.png") + i].path,
                         0});
    }
    slots.push_back({"back card", g_card_images[9], u8"画像/ステージスクショ/戻る.png", 0});
    slots.push_back({"snow", g_effect_images[4], u8"画像/snow.png", 0});
    slots.push_back({"petals", g_effect_images[2], u8"画像/sakura.png", 0});
    slots.push_back({"title", g_title_background, u8"画像/背景/トップ画面.png", 0});
    for (int i = 0; i < 6; ++i) {
        slots.push_back({"logo", g_logo_images[i],
                         ASSETS_IMAGE_ORDER[index_of(u8"画像/ロゴ/ロゴ.png") + i].path, 0});
    }
    slots.push_back({"panel", g_panel_image, u8"画像/ウィンドウ.png", 0});
    slots.push_back({"white", g_white_image, u8"画像/背景/真っ白.png", 0});
    const char8_t* sheets[4] = {u8"画像/キャラ/ziz.png", u8"画像/キャラ/dav.png",
                                u8"画像/キャラ/vez.png", u8"画像/キャラ/旅人.png"};
    const char8_t* portraits[4] = {u8"画像/ziz.png", u8"画像/dav.png", u8"画像/vez.png",
                                   u8"画像/旅人さん.png"};
    for (int p = 0; p < 4; ++p) {
        for (int f = 0; f < 8; ++f)
            slots.push_back({"frame", g_character_frames[p][f], sheets[p], f});
        slots.push_back({"portrait", g_portrait_images[p], portraits[p], 0});
        slots.push_back(
            {"tag", g_tag_images[p],
             ASSETS_IMAGE_ORDER[index_of(u8"画像/キャラ/プレイヤー表記１P.png") + p].path, 0});
    }
    for (int i = 0; i < 3; ++i) {
        slots.push_back({"item", g_item_images[i],
                         ASSETS_IMAGE_ORDER[index_of(u8"画像/アイテム/無敵.png") + i].path, 0});
    }
    slots.push_back(
        {"item bubble", g_item_bubble_image, u8"画像/アイテム/アイテムシャボン.png", 0});
    slots.push_back({"arrow", g_arrow_image, u8"画像/矢印.png", 0});

    for (const Slot& s : slots) {
        // A handle must be positive; an ASSERT here stops the test at the first empty slot.
        ASSERT_GT(s.handle, 0) << s.name;
        // The drawn pixel carries no alpha, so only the low 24 bits of the expected colour are
        // compared.
        EXPECT_EQ(drawn(s.handle), color_of(index_of(s.file), s.cell) & 0xFFFFFF)
            << s.name << " cell " << s.cell;
    }
    // Only effect slots 2 and 4 are loaded; the other stages keep 0.
    for (int stage : {0, 1, 3, 5, 6, 7, 8}) EXPECT_EQ(g_effect_images[stage], 0) << stage;

    // Handles are numbered as the loads happen, so their order is the load order.
    std::vector<int32_t> order;
    for (int i = 0; i < 8; ++i) order.push_back(g_weapon_images[i]);
    for (int i = 0; i < 3; ++i) order.push_back(g_enemy_images[i]);
    order.push_back(g_jump_pad_image);
    for (int s : {1, 2, 3, 5, 6, 4}) order.push_back(g_tile_images[s]);  // 4 is cell 7
    for (int s : {0, 8, 7}) order.push_back(g_tile_images[s]);
    order.insert(order.end(), {g_area_frame_image, g_spawn_glow_image, g_explosion_image});
    for (int i = 0; i < 9; ++i) order.push_back(g_background_images[i]);
    order.insert(order.end(), {g_effect_images[4], g_effect_images[2]});
    for (int i = 0; i < 10; ++i) order.push_back(g_card_images[i]);
    order.push_back(g_title_background);
    for (int i = 0; i < 6; ++i) order.push_back(g_logo_images[i]);
    order.insert(order.end(), {g_panel_image, g_white_image});
    for (int p = 0; p < 4; ++p) {
        for (int f = 0; f < 8; ++f) order.push_back(g_character_frames[p][f]);
        order.push_back(g_portrait_images[p]);
    }
    for (int i = 0; i < 4; ++i) order.push_back(g_tag_images[i]);
    for (int i = 0; i < 3; ++i) order.push_back(g_item_images[i]);
    order.insert(order.end(), {g_item_bubble_image, g_arrow_image});
    // Strictly increasing handles prove both the order and that no two loads share a handle.
    for (size_t i = 1; i < order.size(); ++i) {
        EXPECT_LT(order[i - 1], order[i]) << "load " << i;
    }

    // Every sound slot was loaded; the two pairs of one file are separate handles.
    for (int i = 0; i < SOUND_COUNT; ++i) EXPECT_NE(g_sounds[i], 0) << "sound " << i;
    // Slots loaded from the same file must still get handles of their own.
    if (g_sounds[SOUND_SPARE] > 0) {
        EXPECT_NE(g_sounds[SOUND_SPARE], g_sounds[SOUND_EXTRA_LIFE]);
        EXPECT_NE(g_sounds[SOUND_CONTACT], g_sounds[SOUND_HIT]);
    }
}

// Each effect file with a length of its own, so that a slot's length tells its file.
TEST_F(AssetsLoad, EverySoundSlotHoldsItsFile) {
    // The file each sound slot loads from: 1up.wav fills slots 0 and 8, Damage.wav fills slots 5
    // and 13.
    const char8_t* const slot_files[SOUND_COUNT] = {
        u8"SE/1up.wav",   u8"SE/落下.wav",   u8"SE/Cancel.wav",   u8"SE/Select.wav",
        u8"SE/Enter.wav", u8"SE/Damage.wav", u8"SE/確定音.wav",   u8"SE/フィニッシュ.wav",
        u8"SE/1up.wav",   u8"SE/無敵.wav",   u8"SE/戦闘終了.wav", u8"SE/爆発.wav",
        u8"SE/刺す.wav",  u8"SE/Damage.wav",
    };
    const int files = int(sizeof ASSETS_SOUND_FILES / sizeof ASSETS_SOUND_FILES[0]);
    // A file's length is 100 frames times its position plus one: Cancel.wav, third in the list,
    // has 300 frames. No two files share a length.
    auto frames_of = [&](const char8_t* file) {
        for (int i = 0; i < files; ++i) {
            if (std::u8string_view(ASSETS_SOUND_FILES[i]) == file) return 100 * (i + 1);
        }
        ADD_FAILURE() << "no such sound file";
        return -1;
    };
    std::filesystem::create_directories("SE");
    for (const char8_t* file : ASSETS_SOUND_FILES) {
        const std::string path = std::filesystem::path(file).string();
        ASSERT_TRUE(
            sound_fixtures::write_file(path, sound_fixtures::constant_wav(frames_of(file), 1000)));
    }
    load_assets();
    for (int slot = 0; slot < SOUND_COUNT; ++slot) {
        // Comparing frame counts shows which file ended up in each slot.
        EXPECT_EQ(kit_test_sound_frames(g_sounds[slot]), frames_of(slot_files[slot]))
            << "sound slot " << slot;
    }
}

TEST_F(AssetsLoad, WithEveryFileMissingNothingIsDrawnAndNothingBreaks) {
    // No file exists in the empty directory, so every load fails.
    load_assets();
    // A failed single-image load leaves -1 in its slot.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(g_weapon_images[i], -1);
    for (int s : {0, 7, 8}) EXPECT_EQ(g_tile_images[s], -1) << s;
    // The slots cut from set1 keep 0, as do the character frames cut from the sheets.
    for (int s : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(g_tile_images[s], 0) << s;  // the sheet's slots
    for (int p = 0; p < 4; ++p) {
        for (int f = 0; f < 8; ++f) EXPECT_EQ(g_character_frames[p][f], 0);
        EXPECT_EQ(g_portrait_images[p], -1);
    }
    EXPECT_EQ(g_arrow_image, -1);
    EXPECT_EQ(g_effect_images[2], -1);
    // Effect slot 0 is never loaded, so it keeps the 0 left by the clear.
    EXPECT_EQ(g_effect_images[0], 0);
    for (int i = 0; i < SOUND_COUNT; ++i) EXPECT_EQ(g_sounds[i], -1) << i;

    // A mix of -1 and 0 handles; both kinds must make a draw return -1.
    const int32_t all[] = {g_tile_images[4],         g_tile_images[7], g_background_images[3],
                           g_character_frames[2][5], g_white_image,    g_effect_images[2]};
    for (int32_t handle : all) {
        EXPECT_EQ(gfx_draw_image_rotated(320, 240, 1.0, 0.0, handle, 1, 0), -1);
        EXPECT_EQ(gfx_draw_quad_image(0, 0, 9, 0, 9, 9, 0, 9, handle, 1), -1);
    }
    // Every slot is played, and so are the indices one below and one above the table, with every
    // sound missing.
    for (int i = 0; i < SOUND_COUNT; ++i) play_sound(i);
    play_sound(-1);
    play_sound(SOUND_COUNT);
    // A -1 handle draws nothing, so the pixel stays 0.
    EXPECT_EQ(drawn(g_arrow_image), 0u);
}

}  // namespace
