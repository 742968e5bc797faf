// Which of SDL's renderers draws the game, decided from SDL_RENDER_DRIVER and the
// OpenGL renderer string of the accelerated renderer SDL picks.
#include "platform/renderer_choice.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned RENDERER_GL_RENDERER = 0x1F01;  // GL_RENDERER
constexpr Uint32 RENDERER_ACCELERATED =
    SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE;
constexpr Uint32 RENDERER_SOFTWARE = SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE;

bool contains_lower(const char* text, const char* word) {
    const size_t n = std::strlen(word);
    for (const char* p = text; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] && std::tolower(static_cast<unsigned char>(p[i])) == word[i]) ++i;
        if (i == n) return true;
    }
    return false;
}

// GL_RENDERER of the OpenGL context current on this thread (the renderer just made
// makes its own current); empty without one.
void read_gl_renderer(char* out, size_t out_size) {
    out[0] = '\0';
    if (!SDL_GL_GetCurrentContext()) return;
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get_string ? get_string(RENDERER_GL_RENDERER) : nullptr;
    if (name) SDL_strlcpy(out, reinterpret_cast<const char*>(name), out_size);
}

// SDL otherwise shows the software renderer's window surface through an OpenGL
// texture, which on a software rasteriser costs more than all the game's drawing. It
// must be said before the first window surface exists; the environment still wins.
void show_window_surface_directly() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

SDL_Renderer* create_software(SDL_Window* window, RendererMaker make) {
    show_window_surface_directly();
    return make(window, -1, RENDERER_SOFTWARE);
}

}  // namespace

bool gl_is_software_rasteriser(const char* gl_renderer) {
    static const char* const software[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer"};
    if (!gl_renderer) return false;
    for (const char* word : software) {
        if (contains_lower(gl_renderer, word)) return true;
    }
    return false;
}

bool renderer_asked_is_software(const char* asked) {
    return asked && SDL_strcasecmp(asked, "software") == 0;
}

RendererChoice choose_renderer(const RendererFacts& facts) {
    RendererChoice choice;
    char* reason = choice.reason;
    const size_t size = sizeof choice.reason;
    const bool asked_any = facts.asked && facts.asked[0];
    const bool has_gl = facts.gl_renderer && facts.gl_renderer[0];
    if (renderer_asked_is_software(facts.asked)) {
        std::snprintf(reason, size, "SDL_RENDER_DRIVER asks for software");
        choice.software = true;
    } else if (!facts.accelerated) {
        std::snprintf(reason, size, "no accelerated renderer (%s): software renderer",
                      facts.error ? facts.error : "");
        choice.software = true;
    } else if (!has_gl) {
        std::snprintf(reason, size, "%s: accelerated renderer", facts.accelerated);
    } else if (asked_any) {
        // With SDL_RENDER_DRIVER set SDL takes that driver whatever the flags say.
        std::snprintf(reason, size, "%s on %s: SDL_RENDER_DRIVER asks for it", facts.accelerated,
                      facts.gl_renderer);
    } else if (gl_is_software_rasteriser(facts.gl_renderer)) {
        std::snprintf(reason, size, "%s on %s, a software rasteriser: software renderer",
                      facts.accelerated, facts.gl_renderer);
        choice.software = true;
        choice.new_window = true;
    } else {
        std::snprintf(reason, size, "%s on %s: accelerated renderer", facts.accelerated,
                      facts.gl_renderer);
    }
    // The software renderer has no vertical sync to wait for: the pacing is all there is.
    choice.vsync = !choice.software && facts.accelerated_vsync;
    return choice;
}

SDL_Renderer* create_chosen_renderer(SDL_Window** window, SDL_Window* (*reopen_window)(),
                                     RendererChoice& choice, RendererMaker make) {
    if (make == nullptr) make = SDL_CreateRenderer;
    RendererFacts facts;
    facts.asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    SDL_Renderer* renderer = nullptr;
    SDL_RendererInfo info{};
    char gl[128] = {};
    if (!renderer_asked_is_software(facts.asked)) {
        renderer = make(*window, -1, RENDERER_ACCELERATED);
        if (renderer) {
            SDL_GetRendererInfo(renderer, &info);
            read_gl_renderer(gl, sizeof gl);
            facts.accelerated = info.name;
            facts.gl_renderer = gl;
            facts.accelerated_vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        } else {
            facts.error = SDL_GetError();
        }
    }
    choice = choose_renderer(facts);
    if (!choice.software) return renderer;
    if (renderer) SDL_DestroyRenderer(renderer);
    if (choice.new_window) {
        SDL_DestroyWindow(*window);
        *window = reopen_window();
        if (!*window) return nullptr;
    }
    return create_software(*window, make);
}
