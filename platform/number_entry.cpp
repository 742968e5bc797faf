// The modal number entry: the user types a number over a still copy of the screen, while
// the window keeps answering its messages; the screen is given back as it was.
#include <SDL.h>

#include <climits>
#include <cstdint>

#include "platform/draw_state.h"
#include "platform/input_events.h"
#include "platform/internal.h"
#include "platform/kit.h"

namespace {

constexpr int ENTRY_KEY_ESCAPE = 0x01;
constexpr int ENTRY_KEY_BACKSPACE = 0x0E;
constexpr int ENTRY_KEY_RETURN = 0x1C;
constexpr int ENTRY_KEY_PAD_ENTER = 0x9C;
constexpr int ENTRY_DIGITS_MAX = 10;  // an int has at most 10 decimal digits

struct KeyDigit {
    int code;
    char digit;
};

// The digit row and the number pad.
constexpr KeyDigit ENTRY_DIGIT_KEYS[] = {
    {0x02, '1'}, {0x03, '2'}, {0x04, '3'}, {0x05, '4'}, {0x06, '5'}, {0x07, '6'}, {0x08, '7'},
    {0x09, '8'}, {0x0A, '9'}, {0x0B, '0'}, {0x4F, '1'}, {0x50, '2'}, {0x51, '3'}, {0x4B, '4'},
    {0x4C, '5'}, {0x4D, '6'}, {0x47, '7'}, {0x48, '8'}, {0x49, '9'}, {0x52, '0'},
};

struct Entry {
    char digits[ENTRY_DIGITS_MAX + 2] = {};  // with room for the caret and the zero
    int length = 0;
    int max_length = 1;
};

char digit_of_key(int code) {
    for (const KeyDigit& k : ENTRY_DIGIT_KEYS) {
        if (k.code == code) return k.digit;
    }
    return 0;
}

int decimal_digits(int64_t v) {
    if (v < 0) v = -v;
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

int64_t entry_value(const Entry& e) {
    int64_t v = 0;
    for (int i = 0; i < e.length; ++i) v = v * 10 + (e.digits[i] - '0');
    return v;
}

SDL_Texture* copy_of_screen(SDL_Renderer* ren, SDL_Texture* back) {
    SDL_Texture* copy = SDL_CreateTexture(ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                          GFX_SCREEN_W, GFX_SCREEN_H);
    if (!copy) return nullptr;
    SDL_SetRenderTarget(ren, copy);
    SDL_SetTextureBlendMode(back, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(back, 255, 255, 255);
    SDL_SetTextureAlphaMod(back, 255);
    SDL_RenderCopy(ren, back, nullptr, nullptr);
    return copy;
}

void put_back_screen(SDL_Renderer* ren, SDL_Texture* back, SDL_Texture* copy) {
    SDL_SetRenderTarget(ren, back);
    SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(ren, copy, nullptr, nullptr);
}

void show(SDL_Renderer* ren, SDL_Texture* back, SDL_Texture* copy, int x, int y, const Entry& e) {
    put_back_screen(ren, back, copy);
    char shown[ENTRY_DIGITS_MAX + 2];
    for (int i = 0; i < e.length; ++i) shown[i] = e.digits[i];
    shown[e.length] = '_';  // the caret, so that an empty entry shows too
    shown[e.length + 1] = 0;
    text_draw(x, y, shown, gfx_make_color(255, 255, 255), gfx_make_color(0, 0, 0));
    gfx_present();
}

// Applies one key; true when the entry is over, with the result in `result`.
bool take_key(Entry& e, int code, int max, int min, bool cancel, int gave_up, int& result) {
    char digit = digit_of_key(code);
    if (digit != 0) {
        if (e.length < e.max_length) e.digits[e.length++] = digit;
        return false;
    }
    if (code == ENTRY_KEY_BACKSPACE) {
        if (e.length > 0) --e.length;
        return false;
    }
    if (code == ENTRY_KEY_ESCAPE && cancel) {
        result = gave_up;
        return true;
    }
    if ((code == ENTRY_KEY_RETURN || code == ENTRY_KEY_PAD_ENTER) && e.length > 0) {
        int64_t v = entry_value(e);
        if (v >= min && v <= max) {
            result = int(v);
            return true;
        }
        e.length = 0;  // out of range: asked for again
    }
    return false;
}

}  // namespace

int input_number_prompt(int x, int y, int max, int min, int cancel) {
    const int gave_up = min == INT_MIN ? INT_MIN : min - 1;
    SDL_Renderer* ren = plat_renderer();
    SDL_Texture* back = plat_back_buffer();
    if (!ren || !back) return gave_up;
    SDL_Texture* previous_target = SDL_GetRenderTarget(ren);
    SDL_Texture* copy = copy_of_screen(ren, back);
    if (!copy) return gave_up;
    const PlatDrawState state = plat_draw_state();
    gfx_set_blend_mode(GFX_BLEND_NONE, 255);
    gfx_set_tint(255, 255, 255);

    Entry e;
    int longer = decimal_digits(max) > decimal_digits(min) ? max : min;
    e.max_length = decimal_digits(longer);
    int result = gave_up;
    plat_input_record_typing(true);
    // Every key shows before the entry ends, the confirming Enter too.
    for (bool done = false;;) {
        show(ren, back, copy, x, y, e);
        if (done || sys_pump_messages() != 0) break;
        for (int code = plat_input_next_typed_key(); code != 0 && !done;) {
            done = take_key(e, code, max, min, cancel != 0, gave_up, result);
            if (!done) code = plat_input_next_typed_key();
        }
    }
    // Keys typed after the confirming Enter wait for the next entry.
    plat_input_record_typing(false);

    put_back_screen(ren, back, copy);
    SDL_DestroyTexture(copy);
    SDL_SetRenderTarget(ren, previous_target);
    gfx_set_blend_mode(state.mode, state.param);
    gfx_set_tint(state.tint_r, state.tint_g, state.tint_b);
    return result;
}
