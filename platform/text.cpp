// Text: CP932 to UTF-8 conversion, the default font found through fontconfig,
// and drawing lines of text with a cache of the lines already shaped.
//
// The game names Windows faces, so fontconfig is asked for the name with Japanese
// as the language and answers with a Japanese face that is installed. Lines are
// shaped white once and drawn in any colour through the texture's modulation.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/draw_state.h"
#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/window.h"

namespace {

// printf-style output longer than this is cut.
constexpr int TEXT_FORMAT_MAX_BYTES = 2048;
constexpr int TEXT_CACHE_LINES = 96;
constexpr int TEXT_DEFAULT_HEIGHT = 16;

struct CachedLine {
    std::string cp932;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    uint64_t last_use = 0;
};

struct TextState {
    bool ttf_ready = false;
    std::string face_utf8;  // empty: the system's sans-serif
    int height = TEXT_DEFAULT_HEIGHT;
    TTF_Font* font = nullptr;
    bool font_tried = false;  // opening failed for the current face and height
    CachedLine cache[TEXT_CACHE_LINES];
    uint64_t use_clock = 0;
};

TextState g_text;

std::mutex g_iconv_lock;
iconv_t g_iconv = iconv_t(-1);

void clear_cache() {
    for (CachedLine& line : g_text.cache) {
        if (line.texture != nullptr) SDL_DestroyTexture(line.texture);
        line = CachedLine{};
    }
}

void close_font() {
    clear_cache();
    if (g_text.font != nullptr) TTF_CloseFont(g_text.font);
    g_text.font = nullptr;
    g_text.font_tried = false;
}

// The file and face index fontconfig picks for a family name, Japanese preferred.
bool find_font_file(const std::string& family, std::string* file, int* index) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    const char* name = family.empty() ? "sans-serif" : family.c_str();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return false;
    FcChar8* path = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr;
    if (found) {
        *file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
    }
    FcPatternDestroy(match);
    return found;
}

TTF_Font* current_font() {
    if (!g_text.ttf_ready) return nullptr;
    if (g_text.font == nullptr && !g_text.font_tried) {
        g_text.font_tried = true;
        std::string file;
        int index = 0;
        if (find_font_file(g_text.face_utf8, &file, &index)) {
            g_text.font = TTF_OpenFontIndex(file.c_str(), g_text.height, index);
        }
        // Without a font every text is left out: say so once for this face and height.
        if (g_text.font == nullptr) {
            plat_log("text: no font could be opened for \"%s\" at %d pixels (%s); no text is drawn",
                     g_text.face_utf8.c_str(), g_text.height,
                     file.empty() ? "fontconfig found no font file" : file.c_str());
        }
    }
    return g_text.font;
}

std::string to_utf8(const char* cp932, size_t length) {
    std::string in(cp932, length);
    std::string out(length * 3 + 4, '\0');
    out.resize(size_t(plat_cp932_to_utf8(in.c_str(), out.data(), int(out.size()))));
    return out;
}

// The shaped line for a text, from the cache or shaped now (evicting the line
// unused longest). Null for an empty text or when shaping fails.
const CachedLine* shaped_line(const char* text, size_t length) {
    TTF_Font* font = current_font();
    SDL_Renderer* renderer = plat_renderer();
    if (font == nullptr || renderer == nullptr) return nullptr;
    ++g_text.use_clock;
    CachedLine* oldest = &g_text.cache[0];
    for (CachedLine& line : g_text.cache) {
        if (line.texture != nullptr && line.cp932.size() == length &&
            std::memcmp(line.cp932.data(), text, length) == 0) {
            line.last_use = g_text.use_clock;
            return &line;
        }
        if (line.last_use < oldest->last_use) oldest = &line;
    }
    const std::string utf8 = to_utf8(text, length);
    if (utf8.empty()) return nullptr;
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (surface == nullptr) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    const int w = surface->w;
    const int h = surface->h;
    SDL_FreeSurface(surface);
    if (texture == nullptr) return nullptr;
    if (oldest->texture != nullptr) SDL_DestroyTexture(oldest->texture);
    oldest->cp932.assign(text, length);
    oldest->texture = texture;
    oldest->width = w;
    oldest->height = h;
    oldest->last_use = g_text.use_clock;
    return oldest;
}

int draw_line(int x, int y, const char* text, size_t length, unsigned color, bool edge,
              unsigned edge_color) {
    if (plat_renderer() == nullptr || current_font() == nullptr) return -1;
    if (length == 0) return 0;
    const CachedLine* line = shaped_line(text, length);
    if (line == nullptr) return -1;
    SDL_Renderer* renderer = plat_renderer();
    if (edge) {
        // A one-pixel edge: the line in the edge colour around its own place.
        plat_apply_draw_state(line->texture, int((edge_color >> 16) & 255),
                              int((edge_color >> 8) & 255), int(edge_color & 255));
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) continue;
                const SDL_Rect dst{x + dx, y + dy, line->width, line->height};
                SDL_RenderCopy(renderer, line->texture, nullptr, &dst);
            }
        }
    }
    plat_apply_draw_state(line->texture, int((color >> 16) & 255), int((color >> 8) & 255),
                          int(color & 255));
    const SDL_Rect dst{x, y, line->width, line->height};
    return SDL_RenderCopy(renderer, line->texture, nullptr, &dst) == 0 ? 0 : -1;
}

}  // namespace

int plat_cp932_to_utf8(const char* in, char* out, int out_size) {
    if (out == nullptr || out_size <= 0) return 0;
    out[0] = 0;
    if (in == nullptr) return 0;
    std::lock_guard<std::mutex> hold(g_iconv_lock);
    if (g_iconv == iconv_t(-1)) g_iconv = iconv_open("UTF-8", "CP932");
    if (g_iconv == iconv_t(-1)) return 0;
    iconv(g_iconv, nullptr, nullptr, nullptr, nullptr);

    char* src = const_cast<char*>(in);
    size_t src_left = std::strlen(in);
    char* dst = out;
    size_t dst_left = size_t(out_size) - 1;
    while (src_left > 0) {
        if (iconv(g_iconv, &src, &src_left, &dst, &dst_left) != size_t(-1)) break;
        if (errno != EILSEQ && errno != EINVAL) break;  // E2BIG: out is full
        // A byte that starts no CP932 character: U+FFFD, and go on after it.
        if (dst_left < 3) break;
        std::memcpy(dst, "\xEF\xBF\xBD", 3);
        dst += 3;
        dst_left -= 3;
        ++src;
        --src_left;
    }
    *dst = 0;
    return int(dst - out);
}

void text_startup() {
    if (g_text.ttf_ready) return;
    g_text.ttf_ready = TTF_Init() == 0;
    if (!g_text.ttf_ready) {
        plat_log("text: SDL_ttf did not start (%s); no text is drawn", TTF_GetError());
    }
}

void text_shutdown() {
    close_font();
    if (g_text.ttf_ready) TTF_Quit();
    g_text.ttf_ready = false;
    // Every pattern has been destroyed by now; this lets fontconfig free its caches.
    FcFini();
}

int text_set_font_name(const char* face, int /*charset*/) {
    if (face == nullptr) return -1;
    const std::string utf8 = to_utf8(face, std::strlen(face));
    if (utf8 != g_text.face_utf8) {
        close_font();
        g_text.face_utf8 = utf8;
    }
    return 0;
}

int text_set_font_height(int height) {
    if (height <= 0) return -1;
    if (height != g_text.height) {
        close_font();
        g_text.height = height;
    }
    return 0;
}

int text_draw_format(int x, int y, unsigned color, const char* format, ...) {
    if (format == nullptr) return -1;
    char buffer[TEXT_FORMAT_MAX_BYTES + 1];
    va_list args;
    va_start(args, format);
    const int wanted = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (wanted < 0) return -1;
    return draw_line(x, y, buffer, std::strlen(buffer), color, false, 0);
}

int text_draw(int x, int y, const char* text, unsigned color, unsigned edge_color) {
    if (text == nullptr) return -1;
    return draw_line(x, y, text, std::strlen(text), color, true, edge_color);
}
