// Which of SDL's renderers draws the game. Where OpenGL runs on a graphics card the
// accelerated renderer does, with vertical sync. Where OpenGL is itself a software
// rasteriser (Mesa's llvmpipe, softpipe, swrast: a machine or an X server without a
// graphics card), SDL's software renderer draws at a fraction of the cost, and its
// window surface goes straight to the display instead of through an OpenGL texture.
// SDL_RENDER_DRIVER, when set, still decides.
#pragma once

struct SDL_Renderer;
struct SDL_Window;

// True when an OpenGL renderer string (GL_RENDERER) names a software rasteriser.
bool gl_is_software_rasteriser(const char* gl_renderer);

struct RendererChoice {
    bool software = false;    // SDL's software renderer
    bool vsync = false;       // presents wait for the vertical sync
    bool new_window = false;  // the window was an OpenGL one: the software renderer needs another
    char reason[256] = {};    // for the log: what was found and what it led to
};

// What was found on the way to a renderer.
struct RendererFacts {
    const char* asked = nullptr;        // SDL_RENDER_DRIVER, null or empty when not set
    const char* accelerated = nullptr;  // name of the accelerated renderer made, null if none
    const char* gl_renderer = nullptr;  // its GL_RENDERER, null or empty without OpenGL
    bool accelerated_vsync = false;     // its presents wait for the vertical sync
    const char* error = nullptr;        // why no accelerated renderer was made
};

// True when SDL_RENDER_DRIVER asks for the software renderer: then no accelerated one is
// tried at all.
bool renderer_asked_is_software(const char* asked);
// The choice the facts lead to.
RendererChoice choose_renderer(const RendererFacts& facts);

// How a renderer is made: SDL_CreateRenderer's arguments and result.
using RendererMaker = SDL_Renderer* (*)(SDL_Window* window, int index, unsigned flags);

// Creates the renderer for *window. Leaving an OpenGL renderer on a software
// rasteriser takes a window that never was an OpenGL one: *window is then destroyed
// and replaced by reopen_window() (null when that fails, with no renderer). Every
// renderer is made by `make`, SDL_CreateRenderer when null.
SDL_Renderer* create_chosen_renderer(SDL_Window** window, SDL_Window* (*reopen_window)(),
                                     RendererChoice& choice, RendererMaker make = nullptr);
