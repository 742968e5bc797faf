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
// The software renderer has no vertical sync to wait for: the pacing is all there is.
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

SDL_Renderer* create_software(SDL_Window* window, RendererChoice& choice) {
    show_window_surface_directly();
    choice.software = true;
    choice.vsync = false;
    return SDL_CreateRenderer(window, -1, RENDERER_SOFTWARE);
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

SDL_Renderer* create_chosen_renderer(SDL_Window** window, SDL_Window* (*reopen_window)(),
                                     RendererChoice& choice) {
    choice = RendererChoice{};
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool asked_any = asked && asked[0];
    if (asked_any && SDL_strcasecmp(asked, "software") == 0) {
        std::snprintf(choice.reason, sizeof choice.reason, "SDL_RENDER_DRIVER asks for software");
        return create_software(*window, choice);
    }
    // With SDL_RENDER_DRIVER set SDL takes that driver whatever the flags say.
    SDL_Renderer* renderer = SDL_CreateRenderer(*window, -1, RENDERER_ACCELERATED);
    if (!renderer) {
        std::snprintf(choice.reason, sizeof choice.reason,
                      "no accelerated renderer (%s): software renderer", SDL_GetError());
        return create_software(*window, choice);
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    char gl[128];
    read_gl_renderer(gl, sizeof gl);
    if (gl[0] == '\0') {
        std::snprintf(choice.reason, sizeof choice.reason, "%s: accelerated renderer", info.name);
    } else if (asked_any) {
        std::snprintf(choice.reason, sizeof choice.reason,
                      "%s on %s: SDL_RENDER_DRIVER asks for it", info.name, gl);
    } else if (gl_is_software_rasteriser(gl)) {
        std::snprintf(choice.reason, sizeof choice.reason,
                      "%s on %s, a software rasteriser: software renderer", info.name, gl);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(*window);
        *window = reopen_window();
        return *window ? create_software(*window, choice) : nullptr;
    } else {
        std::snprintf(choice.reason, sizeof choice.reason, "%s on %s: accelerated renderer",
                      info.name, gl);
    }
    choice.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    return renderer;
}
