// The window, its renderer and the 640 x 480 back buffer the game draws into: clearing,
// presenting (letterboxed, paced to 60 a second), the back buffer read back for tests,
// and the kit's log file.
#include <SDL.h>
#include <png.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/frame_pacing.h"
#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "platform/renderer_choice.h"
#include "platform/window.h"

namespace {

// Relative path, so the log lands in the working directory; plat_log appends to it and
// plat_log_restart empties it.
constexpr char WINDOW_LOG_PATH[] = "Log.txt";

// Everything the window code keeps between calls; plat_window_close puts it back to these
// defaults, except for pacing.
struct WindowState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* back_buffer = nullptr;
    // Set by plat_window_open before open_window reads it to choose between full screen and a
    // window.
    bool windowed = false;
    bool vsync = false;
    // Switched by kit_test_set_present_pacing; while false, presents neither wait for the next
    // 60th nor add to the logged gaps.
    bool pacing = true;
    FramePacer pacer;
    PresentGaps gaps;
};

WindowState g_window;

// Waits until the next 60th of a second is due for this present.
void pace_present() {
    const PaceClock clock = pace_system_clock();
    if (!g_window.pacing) {
        pace_restart(g_window.pacer);
        return;
    }
    const int64_t due = pace_next_deadline(g_window.pacer, clock.now_ns());
    present_gaps_add_deadline(g_window.gaps, due, g_window.pacer.frames > 0);
    pace_wait_until(clock, due);
}

// Counts the present in the gaps the log reports every few seconds.
void record_present() {
    if (!g_window.pacing) return;
    // present_gaps_add records this present's time and returns true when a report is due; the gaps
    // are emptied after logging, so each report covers only the presents since the last one.
    if (present_gaps_add(g_window.gaps, pace_system_clock().now_ns())) {
        char line[256];
        present_gaps_format(g_window.gaps, line, sizeof line);
        plat_log("%s", line);
        present_gaps_reset(g_window.gaps);
    }
}

// The largest 4:3 rectangle centred in the output.
SDL_Rect letterbox(int out_w, int out_h) {
    SDL_Rect r{0, 0, out_w, out_h};
    // Compares the output's shape with 4:3 by cross-multiplying, with no division. Wider output
    // gets bars at the sides, otherwise above and below. E.g. 1920 x 1080: 921600 > 691200, so w =
    // 1440 and x = 240; 1280 x 1024 gives h = 960 and y = 32.
    if (out_w * GFX_SCREEN_H > out_h * GFX_SCREEN_W) {
        r.w = out_h * GFX_SCREEN_W / GFX_SCREEN_H;
        r.x = (out_w - r.w) / 2;
    } else {
        r.h = out_w * GFX_SCREEN_H / GFX_SCREEN_W;
        r.y = (out_h - r.h) / 2;
    }
    return r;
}

// Blackens the bars beside or above and below the picture. The picture's own copy
// covers the rest, so the whole output is never cleared.
void fill_bars(SDL_Renderer* ren, int out_w, int out_h, const SDL_Rect& picture) {
    SDL_Rect bars[2];
    int count = 0;
    // At most one pair of bars exists because letterbox centres along a single axis; output
    // already 4:3 leaves x and y at 0 and returns early.
    if (picture.x > 0) {
        bars[count++] = SDL_Rect{0, 0, picture.x, out_h};
        bars[count++] = SDL_Rect{picture.x + picture.w, 0, out_w - picture.x - picture.w, out_h};
    } else if (picture.y > 0) {
        bars[count++] = SDL_Rect{0, 0, out_w, picture.y};
        bars[count++] = SDL_Rect{0, picture.y + picture.h, out_w, out_h - picture.y - picture.h};
    }
    if (count == 0) return;
    Uint8 r, g, b, a;
    SDL_BlendMode mode;
    // The caller's draw colour and blend mode are saved and put back, so the bars leave the
    // drawing state as it was; blend none makes the black replace what was there.
    SDL_GetRenderDrawColor(ren, &r, &g, &b, &a);
    SDL_GetRenderDrawBlendMode(ren, &mode);
    SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
    SDL_SetRenderDrawBlendMode(ren, SDL_BLENDMODE_NONE);
    SDL_RenderFillRects(ren, bars, count);
    SDL_SetRenderDrawColor(ren, r, g, b, a);
    SDL_SetRenderDrawBlendMode(ren, mode);
}

// A hidden window, full screen on the desktop unless the game runs in a window; full
// screen that cannot be had falls back to a window.
SDL_Window* open_window() {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    // Desktop full screen keeps the desktop's display mode; the requested size matters only for a
    // plain window.
    if (!g_window.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          GFX_SCREEN_W, GFX_SCREEN_H, flags);
    // Only full screen gets a second try; a window that cannot be made stays a failure.
    if (!window && !g_window.windowed) {
        plat_log("full screen failed (%s); opening a window", SDL_GetError());
        window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, GFX_SCREEN_W,
                                  GFX_SCREEN_H, SDL_WINDOW_HIDDEN);
    }
    if (!window) plat_log("no window: %s", SDL_GetError());
    return window;
}

}  // namespace

SDL_Renderer* plat_renderer() {
    return g_window.renderer;
}
SDL_Texture* plat_back_buffer() {
    return g_window.back_buffer;
}
SDL_Window* plat_window() {
    return g_window.window;
}

void plat_log(const char* format, ...) {
    // Opened and closed at each call, so every line is in the file even if the program stops right
    // after.
    FILE* f = std::fopen(WINDOW_LOG_PATH, "a");
    if (!f) return;
    // Before SDL is initialised the stamp is 0.000; e.g. 12345 ms prints "12.345: ".
    Uint32 ms = SDL_WasInit(0) ? SDL_GetTicks() : 0;
    std::fprintf(f, "%u.%03u: ", ms / 1000, ms % 1000);
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    std::fputc('\n', f);
    std::fclose(f);
}

void plat_log_restart() {
    // Mode "w" empties the file; nothing is written.
    FILE* f = std::fopen(WINDOW_LOG_PATH, "w");
    if (f) std::fclose(f);
}

bool plat_window_open(bool windowed) {
    g_window.windowed = windowed;
    g_window.window = open_window();
    if (!g_window.window) return false;
    RendererChoice choice;
    g_window.renderer = create_chosen_renderer(&g_window.window, open_window, choice);
    g_window.vsync = choice.vsync;
    // The chooser's reason is logged before the result is checked, so it shows up even when no
    // renderer was made.
    plat_log("renderer: %s", choice.reason);
    // From here each failure calls plat_window_close, which checks every handle before destroying
    // it, so whatever was made so far is freed.
    if (!g_window.renderer) {
        plat_log("no renderer: %s", SDL_GetError());
        plat_window_close();
        return false;
    }
    // ARGB8888 is the format kit_test_read_back_buffer reads back; target access lets the game
    // draw into it.
    g_window.back_buffer = SDL_CreateTexture(g_window.renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_TARGET, GFX_SCREEN_W, GFX_SCREEN_H);
    if (!g_window.back_buffer) {
        plat_log("no back buffer: %s", SDL_GetError());
        plat_window_close();
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(g_window.renderer, &info);
    plat_log("video driver %s, renderer %s, %s, vertical sync %s", SDL_GetCurrentVideoDriver(),
             info.name, windowed ? "window" : "full screen", g_window.vsync ? "on" : "off");
    // The back buffer stays the render target between presents. It is cleared to black before the
    // window is shown, so the first present never shows the texture's unset contents.
    SDL_SetRenderTarget(g_window.renderer, g_window.back_buffer);
    SDL_SetRenderDrawColor(g_window.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_window.renderer);
    SDL_ShowWindow(g_window.window);
    return true;
}

void plat_window_close() {
    if (g_window.back_buffer) SDL_DestroyTexture(g_window.back_buffer);
    if (g_window.renderer) SDL_DestroyRenderer(g_window.renderer);
    if (g_window.window) SDL_DestroyWindow(g_window.window);
    // Pacing is a test setting that outlives the window, so it is carried across the reset.
    bool pacing = g_window.pacing;
    g_window = WindowState{};
    g_window.pacing = pacing;
}

void plat_window_set_fullscreen(bool full) {
    if (g_window.window)
        SDL_SetWindowFullscreen(g_window.window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

int gfx_set_draw_target(int target) {
    // Only the back buffer can be chosen; any other target, or no renderer, gives -1.
    if (target != GFX_BACK_BUFFER || !g_window.renderer) return -1;
    return SDL_SetRenderTarget(g_window.renderer, g_window.back_buffer) == 0 ? 0 : -1;
}

int gfx_clear_screen() {
    if (!g_window.renderer) return -1;
    SDL_Texture* target = SDL_GetRenderTarget(g_window.renderer);
    // A null target means the window itself; switching first makes the clear land in the back
    // buffer.
    if (!target) SDL_SetRenderTarget(g_window.renderer, g_window.back_buffer);
    Uint8 r, g, b, a;
    // Only the draw colour is saved; the clear uses black, and the caller's colour is set again
    // afterwards.
    SDL_GetRenderDrawColor(g_window.renderer, &r, &g, &b, &a);
    SDL_SetRenderDrawColor(g_window.renderer, 0, 0, 0, 255);
    int result = SDL_RenderClear(g_window.renderer);
    SDL_SetRenderDrawColor(g_window.renderer, r, g, b, a);
    return result == 0 ? 0 : -1;
}

int gfx_present() {
    if (!g_window.renderer) return -1;
    SDL_Renderer* ren = g_window.renderer;
    // Draws to the window from here on; the target goes back to the back buffer at the end, so the
    // game's next draws land there again.
    if (SDL_SetRenderTarget(ren, nullptr) != 0) return -1;
    int out_w = 0, out_h = 0;
    // The output size is in pixels, which can differ from the window's size on high-density
    // displays.
    SDL_GetRendererOutputSize(ren, &out_w, &out_h);
    const SDL_Rect dst = letterbox(out_w, out_h);
    fill_bars(ren, out_w, out_h, dst);
    // The back buffer's alpha is not dependable: copy it as it is.
    SDL_SetTextureBlendMode(g_window.back_buffer, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(g_window.back_buffer, 255, 255, 255);
    SDL_SetTextureAlphaMod(g_window.back_buffer, 255);
    int copied = SDL_RenderCopy(ren, g_window.back_buffer, nullptr, &dst);
    // Waiting before the present, not after it, keeps the gaps between presents even
    // when the frames take unequal times to draw.
    pace_present();
    SDL_RenderPresent(ren);
    record_present();
    // Gives -1 if either switch of target or the copy failed, even though the frame was presented.
    if (SDL_SetRenderTarget(ren, g_window.back_buffer) != 0) return -1;
    return copied == 0 ? 0 : -1;
}

void kit_test_set_present_pacing(bool enabled) {
    g_window.pacing = enabled;
}

bool kit_test_read_back_buffer(uint32_t* out_pixels) {
    if (!g_window.renderer || !out_pixels) return false;
    SDL_Texture* previous = SDL_GetRenderTarget(g_window.renderer);
    SDL_SetRenderTarget(g_window.renderer, g_window.back_buffer);
    // The pitch is one row of four-byte pixels; out_pixels must hold GFX_SCREEN_W x GFX_SCREEN_H
    // values. The previous target is restored afterwards.
    int ok = SDL_RenderReadPixels(g_window.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out_pixels,
                                  GFX_SCREEN_W * 4);
    SDL_SetRenderTarget(g_window.renderer, previous);
    return ok == 0;
}

bool kit_test_save_back_buffer_png(const char* path) {
    std::vector<uint32_t> pixels(size_t(GFX_SCREEN_W) * GFX_SCREEN_H);
    if (!path || !kit_test_read_back_buffer(pixels.data())) return false;
    // Each ARGB value becomes four bytes in R, G, B, A order: e.g. 0x00FF8040 gives 255, 128, 64
    // and alpha 255.
    std::vector<png_byte> rgba(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        rgba[i * 4 + 0] = png_byte(pixels[i] >> 16);
        rgba[i * 4 + 1] = png_byte(pixels[i] >> 8);
        rgba[i * 4 + 2] = png_byte(pixels[i]);
        rgba[i * 4 + 3] = 255;  // the picture on screen is opaque whatever the buffer's alpha
    }
    png_image image;
    // The simplified libpng interface needs the struct zeroed and its version set before a write.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = GFX_SCREEN_W;
    image.height = GFX_SCREEN_H;
    image.format = PNG_FORMAT_RGBA;
    int ok = png_image_write_to_file(&image, path, 0, rgba.data(), GFX_SCREEN_W * 4, nullptr);
    // Releases libpng's internal state whether or not the write succeeded.
    png_image_free(&image);
    return ok != 0;
}
