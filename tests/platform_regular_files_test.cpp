// Only regular files are read as stage files, pictures and sounds: a folder, a named pipe
// or a device in place of one takes the missing-file path (the warning box for a stage
// file, -1 for a picture or a sound), and none of them keeps the loader waiting.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "battle/records.h"
#include "battle/stage.h"
#include "pixel_test_util.h"
#include "sound_fixtures.h"

namespace {

enum OddKind { ODD_FOLDER, ODD_PIPE, ODD_DEVICE };

const char* odd_name(OddKind kind) {
    switch (kind) {
        case ODD_FOLDER:
            return "folder";
        case ODD_PIPE:
            return "named pipe";
        default:
            return "device";
    }
}

bool make_odd(OddKind kind, const std::string& path) {
    switch (kind) {
        case ODD_FOLDER:
            return mkdir(path.c_str(), 0755) == 0;
        case ODD_PIPE:
            return mkfifo(path.c_str(), 0644) == 0;
        default:
            return symlink("/dev/zero", path.c_str()) == 0;
    }
}

// Runs `load` with a watchdog beside it. A loader that still runs after five seconds is
// taken to wait on the pipe: the watchdog opens the pipe for writing and closes it again,
// which ends the wait, so a fault shows as a failure instead of a test that never ends.
// Returns true when the watchdog had to step in.
struct Watchdog {
    std::string path;
    std::atomic<bool> done{false};
    bool stepped_in = false;
};

void* watch(void* arg) {
    auto* dog = static_cast<Watchdog*>(arg);
    for (int waited_ms = 0; waited_ms < 5000; waited_ms += 10) {
        if (dog->done) return nullptr;
        usleep(10000);
    }
    dog->stepped_in = true;
    while (!dog->done) {
        const int fd = open(dog->path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) close(fd);
        usleep(20000);
    }
    return nullptr;
}

template <typename Load>
bool blocked_while(const std::string& path, Load load) {
    Watchdog dog;
    dog.path = path;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, watch, &dog) != 0) {
        ADD_FAILURE() << "no watchdog";
        return false;
    }
    load();
    dog.done = true;
    pthread_join(thread, nullptr);
    return dog.stepped_in;
}

// The kit started (pictures need the renderer) in a scratch run directory with the
// folders the game's files live in.
class RegularFiles : public pixel_test::ScreenTest {
   protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
        dir_ = sound_fixtures::make_temp_dir("odd-files");
        ASSERT_FALSE(dir_.empty());
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        for (const char* folder : {"Stage", "pictures", "sounds"}) {
            ASSERT_EQ(mkdir(folder, 0755), 0) << folder;
        }
        kit_test_script_message_box(MSGBOX_OK);
    }
    void TearDown() override {
        reset_game_state();  // the map and the stage number these tests wrote
        EXPECT_EQ(chdir(previous_), 0);
        sound_fixtures::remove_tree(dir_);
        ScreenTest::TearDown();
    }
    char previous_[4096] = {};
    std::string dir_;
};

TEST_F(RegularFiles, FoldersPipesAndDevicesTakeTheMissingFilePath) {
    struct Loader {
        const char* name;
        const char* path;  // the odd object's place, UTF-8 as on disk
        void (*load_and_check)();
    };
    const Loader loaders[] = {
        {"stage file", reinterpret_cast<const char*>(u8"Stage/ばぶりあ.txt"),
         [] {
             for (int r = 0; r < MAP_ROWS; ++r) {
                 for (int c = 0; c < MAP_ROW_CELLS; ++c) g_tile_map[r][c] = (r + c) % 3;
             }
             int32_t before[MAP_ROWS][MAP_ROW_CELLS];
             std::memcpy(before, g_tile_map, sizeof before);
             const int boxes = kit_test_message_box_count();
             g_stage = 4;  // ばぶりあ
             load_stage_file();
             EXPECT_EQ(g_stage, 1);
             EXPECT_EQ(kit_test_message_box_count(), boxes + 1);
             EXPECT_STREQ(kit_test_last_message_box_text(), "エラーが発生しました");
             EXPECT_EQ(std::memcmp(before, g_tile_map, sizeof before), 0);
         }},
        {"picture", "pictures/odd.png",
         [] {
             EXPECT_EQ(gfx_load_image("pictures/odd.png", 0), -1);
             int cells[2] = {};
             EXPECT_EQ(gfx_load_image_cells("pictures/odd.png", 2, 2, 1, 1, 1, cells, 0), -1);
         }},
        {"sound", "sounds/odd.wav", [] { EXPECT_EQ(snd_load("sounds/odd.wav", 3, -1), -1); }},
    };
    for (const Loader& loader : loaders) {
        for (OddKind kind : {ODD_FOLDER, ODD_PIPE, ODD_DEVICE}) {
            SCOPED_TRACE(std::string(loader.name) + " as a " + odd_name(kind));
            ASSERT_TRUE(make_odd(kind, loader.path)) << std::strerror(errno);
            EXPECT_FALSE(blocked_while(loader.path, loader.load_and_check))
                << "the loader waited on it";
            const std::string path = loader.path;
            ASSERT_EQ(kind == ODD_FOLDER ? rmdir(path.c_str()) : unlink(path.c_str()), 0);
        }
    }
}

// The same loaders still read a regular file at those places, and through a link to one.
TEST_F(RegularFiles, RegularFilesAndLinksToThemStillLoad) {
    const std::string good = dir_ + "/good.png";
    pixel_test::PngSpec spec;
    spec.width = 2;
    spec.height = 1;
    spec.samples = {255, 0, 0, 255, 0, 255, 0, 255};
    ASSERT_TRUE(pixel_test::write_png(good, spec));
    ASSERT_EQ(symlink(good.c_str(), "pictures/linked.png"), 0);
    EXPECT_GT(gfx_load_image("good.png", 0), 0);
    EXPECT_GT(gfx_load_image("pictures/linked.png", 0), 0);

    std::FILE* out = std::fopen(reinterpret_cast<const char*>(u8"Stage/ばぶりあ.txt"), "w");
    ASSERT_NE(out, nullptr);
    std::fputs("2 0 2\n", out);
    std::fclose(out);
    g_stage = 4;
    const int boxes = kit_test_message_box_count();
    load_stage_file();
    EXPECT_EQ(g_stage, 4);
    EXPECT_EQ(kit_test_message_box_count(), boxes);
    EXPECT_EQ(g_tile_map[0][1], TILE_JUMP_PAD);
    EXPECT_EQ(g_tile_map[0][3], TILE_JUMP_PAD);
}

}  // namespace
