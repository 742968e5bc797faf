// The content tool's parts: each writes its share of the run directory.
#pragma once

#include <atomic>
#include <string>

#include "audio.h"
#include "gfx.h"

namespace gf {

// Where the files go; counts the files that could not be written.
struct Out {
    std::string dir;     // the run directory
    std::string stages;  // the folder of the hand-written stage files
    std::atomic<int> errors{0};
    std::atomic<int> files{0};
    void png(const std::string& rel, const Image& img);
    void wav(const std::string& rel, const std::vector<float>& mono, int rate);
    void ogg(const std::string& rel, const Stereo& buf, int serial);
};

// The stage names (the stage menu texts and the stage file names), UTF-8.
extern const char* const kStageNames[9];

// A stage file as the game reads it: 15 rows of 20 cells (0 where the file gives nothing).
struct StageMap {
    int cell[15][20] = {};
    bool ok = false;
};
StageMap read_stage(const std::string& stages_dir, int stage);

// Stage pictures, shared by the battle files and the stage cards.
Image block_image(int stage);       // the 32 x 32 block as the game picks it for a stage
Image tile_sheet();                 // "画像/set1.png": 8 cells of 32 x 32
Image stage_background(int stage);  // 640 x 480
Image jump_pad_image();             // 32 x 32
Image area_frame_image();           // 32 x 32
Image weapon_image(int kind);       // the six weapons

Image battle_preview(int stage, const StageMap& map);  // for checking layouts

void make_stage_art(Out& out);  // blocks, backgrounds, pad, frame, petal, snow
void make_sprites(Out& out);    // characters, portraits, tags, weapons, enemies, items...
void make_menus(Out& out);      // title background, logos, panel, white, cards
void make_sound_effects(Out& out);
void make_tune(Out& out, int index);  // 0: menu tune, 1..9: battle tune of stage index - 1
int tune_count();
std::string tune_name(int index);  // which tune it is and the file it goes to

}  // namespace gf
