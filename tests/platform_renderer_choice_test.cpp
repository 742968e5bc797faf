// Which renderer the game draws with, from what was found on the way: SDL_RENDER_DRIVER,
// whether an accelerated renderer could be made, and the OpenGL renderer it runs on; and
// that asking for the software renderer makes no accelerated one on the way.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/renderer_choice.h"

namespace {

// The first string names a software rasteriser and the other two name graphics cards; the cases
// below show that this string alone can move the choice.
constexpr const char* LLVMPIPE = "llvmpipe (LLVM 15.0.6, 256 bits)";
constexpr const char* RADEON = "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)";
constexpr const char* INTEL = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";

// Each case gives the facts in order: SDL_RENDER_DRIVER (null when unset), the renderer made, its
// OpenGL renderer string, a flag, and the error when no accelerated renderer was made. Across the
// cases, vsync is on only when the renderer stays accelerated and that flag is set.
TEST(PlatformRendererChoice, SoftwareRasterisersLeadToTheSoftwareRendererInANewWindow) {
    struct Case {
        const char* what;
        RendererFacts facts;
        bool software;
        bool new_window;
        bool vsync;
        // Matched as a substring, so a case pins only the part of the log line it cares about.
        const char* reason;  // part of the log line
    };
    // An empty SDL_RENDER_DRIVER counts as unset, and the word software matches in any case. An
    // explicit opengl keeps the accelerated renderer even on a software rasteriser. A new window
    // is wanted only when an accelerated renderer was made and then found to run on a software
    // rasteriser.
    const Case cases[] = {
        {"llvmpipe",
         {nullptr, "opengl", LLVMPIPE, true, nullptr},
         true,
         true,
         false,
         "opengl on llvmpipe (LLVM 15.0.6, 256 bits), a software rasteriser: software renderer"},
        {"softpipe",
         {nullptr, "opengl", "softpipe", true, nullptr},
         true,
         true,
         false,
         "a software rasteriser"},
        {"swrast",
         {nullptr, "opengl", "Mesa X11 swrast", false, nullptr},
         true,
         true,
         false,
         "a software rasteriser"},
        {"an empty SDL_RENDER_DRIVER is not set",
         {"", "opengl", LLVMPIPE, true, nullptr},
         true,
         true,
         false,
         "a software rasteriser"},
        {"a graphics card",
         {nullptr, "opengl", RADEON, true, nullptr},
         false,
         false,
         true,
         "opengl on AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64): "
         "accelerated renderer"},
        {"a graphics card without vertical sync",
         {nullptr, "opengl", INTEL, false, nullptr},
         false,
         false,
         false,
         "accelerated renderer"},
        {"no OpenGL renderer string",
         {nullptr, "opengles2", "", true, nullptr},
         false,
         false,
         true,
         "opengles2: accelerated renderer"},
        {"SDL_RENDER_DRIVER software",
         {"software", nullptr, nullptr, false, nullptr},
         true,
         false,
         false,
         "SDL_RENDER_DRIVER asks for software"},
        {"SDL_RENDER_DRIVER SOFTWARE",
         {"SOFTWARE", nullptr, nullptr, false, nullptr},
         true,
         false,
         false,
         "SDL_RENDER_DRIVER asks for software"},
        {"SDL_RENDER_DRIVER asks for OpenGL on llvmpipe",
         {"opengl", "opengl", LLVMPIPE, true, nullptr},
         false,
         false,
         true,
         "SDL_RENDER_DRIVER asks for it"},
        {"no accelerated renderer",
         {nullptr, nullptr, nullptr, false, "Couldn't find matching"},
         true,
         false,
         false,
         "no accelerated renderer (Couldn't find matching): software renderer"},
    };
    // The trace names the failing case, since every case shares the same expectations.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RendererChoice choice = choose_renderer(c.facts);
        EXPECT_EQ(choice.software, c.software);
        EXPECT_EQ(choice.new_window, c.new_window);
        EXPECT_EQ(choice.vsync, c.vsync);
        EXPECT_NE(std::string(choice.reason).find(c.reason), std::string::npos) << choice.reason;
    }
}

// Only the whole word software, in any case, counts. A prefix such as soft does not, and empty or
// null input gives false.
TEST(PlatformRendererChoice, OnlySoftwareAskedForSkipsTheAcceleratedRenderer) {
    struct Case {
        const char* asked;
        bool software;
    };
    for (Case c : {Case{"software", true}, Case{"Software", true}, Case{"opengl", false},
                   Case{"soft", false}, Case{"", false}, Case{nullptr, false}}) {
        EXPECT_EQ(renderer_asked_is_software(c.asked), c.software) << (c.asked ? c.asked : "null");
    }
}

// The flags of every renderer asked for, none of them made.
std::vector<unsigned> g_asked_flags;

// Records the flags of each request and fails it with an SDL error, so create_chosen_renderer runs
// through every attempt and ends with none.
SDL_Renderer* refuse_renderer(SDL_Window* /*window*/, int /*index*/, unsigned flags) {
    g_asked_flags.push_back(flags);
    SDL_SetError("refused");
    return nullptr;
}

// With every request refused, the result is null and choice.software is still set. Asking for
// software makes one request; any other value tries an accelerated renderer first, then software.
TEST(PlatformRendererChoice, SoftwareAskedForTriesNoAcceleratedRenderer) {
    struct Case {
        const char* asked;
        bool accelerated_tried;
    };
    for (Case c :
         {Case{"software", false}, Case{"SOFTWARE", false}, Case{"opengl", true}, Case{"", true}}) {
        SCOPED_TRACE(c.asked);
        // Above the environment, which the test run may set.
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, c.asked, SDL_HINT_OVERRIDE);
        // Cleared for each case so the counts below belong to that case alone.
        g_asked_flags.clear();
        SDL_Window* window = nullptr;
        RendererChoice choice;
        EXPECT_EQ(create_chosen_renderer(&window, nullptr, choice, refuse_renderer), nullptr);
        EXPECT_TRUE(choice.software);
        // Asserted first, because front() and back() on an empty vector are undefined.
        ASSERT_FALSE(g_asked_flags.empty());
        EXPECT_EQ((g_asked_flags.front() & SDL_RENDERER_ACCELERATED) != 0, c.accelerated_tried);
        // The software renderer is asked for last, and only once.
        EXPECT_EQ(g_asked_flags.size(), c.accelerated_tried ? 2u : 1u);
        EXPECT_NE(g_asked_flags.back() & SDL_RENDERER_SOFTWARE, 0u);
    }
    // Both hints are reset so that later tests in the same process see the environment's values
    // again.
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
}

}  // namespace
