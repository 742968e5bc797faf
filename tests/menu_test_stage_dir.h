// A scratch working directory holding a stage file for every stage, so a battle
// start in a test loads a real map. The test returns to its own directory after.
#pragma once

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "battle/records.h"

class StageDir {
   public:
    StageDir() {
        if (getcwd(previous_, sizeof previous_) == nullptr) previous_[0] = 0;
        char tmpl[] = "/tmp/gf_stages_XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (made == nullptr) return;
        dir_ = made;
        std::string stage_dir = dir_ + "/Stage";
        if (mkdir(stage_dir.c_str(), 0755) != 0) return;
        for (int s = 0; s < STAGE_COUNT; ++s) write_stage(stage_dir, g_stage_menu[s].text);
        ok_ = chdir(dir_.c_str()) == 0;
    }
    ~StageDir() {
        if (previous_[0] != 0 && chdir(previous_) != 0) std::perror("chdir");
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    StageDir(const StageDir&) = delete;
    StageDir& operator=(const StageDir&) = delete;
    bool ok() const { return ok_; }

   private:
    // A floor along the bottom row and a ledge in the middle, the rest free.
    static void write_stage(const std::string& stage_dir, const char* cp932_name) {
        char utf8[256] = {};
        iconv_t conv = iconv_open("UTF-8", "CP932");
        char* in = const_cast<char*>(cp932_name);
        size_t in_left = std::strlen(cp932_name);
        char* out = utf8;
        size_t out_left = sizeof utf8 - 1;
        iconv(conv, &in, &in_left, &out, &out_left);
        iconv_close(conv);
        std::FILE* f = std::fopen((stage_dir + "/" + utf8 + ".txt").c_str(), "w");
        if (f == nullptr) return;
        for (int r = 0; r < MAP_ROWS; ++r) {
            for (int c = 0; c < MAP_COLUMNS; ++c) {
                bool block = r == MAP_ROWS - 1 || (r == 9 && c >= 6 && c < 14);
                std::fprintf(f, "%d ", block ? TILE_BLOCK : TILE_EMPTY);
            }
            std::fprintf(f, "\n");
        }
        std::fclose(f);
    }

    char previous_[4096] = {};
    std::string dir_;
    bool ok_ = false;
};
