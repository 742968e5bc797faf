// gf_content: makes every picture, sound effect and tune of Glimmerfray.
//   gf_content RUN_DIR STAGES_DIR
//   gf_content --preview OUT_DIR STAGES_DIR   (each stage as the battle shows it)
// Writes into RUN_DIR at the paths the game loads (UTF-8 names on disk). The stage cards are
// drawn from the stage files in STAGES_DIR. Same bytes on every run.
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "content.h"

namespace gf {

const char* const kStageNames[9] = {"ノーマル",       "TOVA部屋", "新しいテキスト ドキュメント",
                                    "darkness FORM",  "ばぶりあ", "ジャンプだお",
                                    "darkness FORM2", "聖邪",     "旧ノーマル"};

void Out::png(const std::string& rel, const Image& img) {
    if (!write_png(dir + "/" + rel, img)) {
        std::fprintf(stderr, "gf_content: cannot write %s\n", rel.c_str());
        ++errors;
    }
    ++files;
}

void Out::wav(const std::string& rel, const std::vector<float>& mono, int rate) {
    if (!write_wav(dir + "/" + rel, mono, rate)) {
        std::fprintf(stderr, "gf_content: cannot write %s\n", rel.c_str());
        ++errors;
    }
    ++files;
}

void Out::ogg(const std::string& rel, const Stereo& buf, int serial) {
    if (!write_ogg(dir + "/" + rel, buf, 0.3, serial)) {
        std::fprintf(stderr, "gf_content: cannot write %s\n", rel.c_str());
        ++errors;
    }
    ++files;
}

StageMap read_stage(const std::string& stages_dir, int stage) {
    StageMap m;
    std::ifstream f(std::filesystem::u8path(stages_dir + "/" + kStageNames[stage] + ".txt"));
    if (!f) return m;
    int n = 0;
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 20; ++c)
            if (f >> m.cell[r][c]) ++n;
    m.ok = n == 300;
    return m;
}

}  // namespace gf

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--preview") {
        // gf_content --preview OUT_DIR STAGES_DIR: each stage as the battle shows it.
        gf::text_init();
        gf::Out out;
        out.dir = argv[2];
        for (int s = 0; s < 9; ++s)
            out.png("preview" + std::to_string(s) + ".png",
                    gf::battle_preview(s, gf::read_stage(argv[3], s)));
        gf::text_quit();
        return out.errors ? 1 : 0;
    }
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: gf_content RUN_DIR STAGES_DIR\n       gf_content --preview OUT_DIR "
                     "STAGES_DIR\n");
        return 2;
    }
    gf::Out out;
    out.dir = argv[1];
    out.stages = argv[2];
    gf::text_init();

    // The tunes take longest: they go first, the pictures fill the gaps. Each job has a
    // name for the timings that GF_CONTENT_TIMES prints.
    struct Job {
        std::string name;
        std::function<void()> run;
    };
    std::vector<Job> jobs;
    for (int i = 0; i < gf::tune_count(); ++i)
        jobs.push_back({gf::tune_name(i), [&out, i] { gf::make_tune(out, i); }});
    jobs.push_back({"the sound effects (SE/)", [&out] { gf::make_sound_effects(out); }});
    jobs.push_back({"stage pictures: blocks, backgrounds, jump pad, area frame, petal, snow",
                    [&out] { gf::make_stage_art(out); }});
    jobs.push_back(
        {"sprites: characters, portraits, tags, weapons, bubbles, enemies, items, "
         "arrow, glow, explosion",
         [&out] { gf::make_sprites(out); }});
    jobs.push_back({"menu pictures: title background, logos, panel, white image, stage cards",
                    [&out] { gf::make_menus(out); }});

    std::atomic<size_t> next{0};
    // As many threads as processors this process may use.
    cpu_set_t set;
    unsigned n = sched_getaffinity(0, sizeof set, &set) == 0 ? unsigned(CPU_COUNT(&set)) : 2u;
    n = std::max(1u, std::min(n, 8u));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < n; ++t)
        pool.emplace_back([&] {
            for (size_t j; (j = next++) < jobs.size();) {
                auto t0 = std::chrono::steady_clock::now();
                jobs[j].run();
                if (std::getenv("GF_CONTENT_TIMES"))
                    std::fprintf(stderr, "job %zu: %.0f ms, %s\n", j,
                                 std::chrono::duration<double, std::milli>(
                                     std::chrono::steady_clock::now() - t0)
                                     .count(),
                                 jobs[j].name.c_str());
            }
        });
    for (auto& t : pool) t.join();
    gf::text_quit();
    std::printf("gf_content: %d files written to %s\n", out.files.load(), out.dir.c_str());
    return out.errors ? 1 : 0;
}
