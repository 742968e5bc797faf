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
    bool software = false;  // SDL's software renderer
    bool vsync = false;     // presents wait for the vertical sync
    char reason[256] = {};  // for the log: what was found and what it led to
};

// Creates the renderer for *window. Leaving an OpenGL renderer on a software
// rasteriser takes a window that never was an OpenGL one: *window is then destroyed
// and replaced by reopen_window() (null when that fails, with no renderer).
SDL_Renderer* create_chosen_renderer(SDL_Window** window, SDL_Window* (*reopen_window)(),
                                     RendererChoice& choice);
