// Placeholder text layer.
#include "platform/internal.h"
#include "platform/kit.h"

void text_startup() {}
void text_shutdown() {}
int plat_cp932_to_utf8(const char*, char* out, int out_size) {
    if (out_size > 0) out[0] = 0;
    return 0;
}
int text_set_font_name(const char*, int) { return 0; }
int text_set_font_height(int) { return 0; }
int text_draw_format(int, int, unsigned, const char*, ...) { return 0; }
int text_draw(int, int, const char*, unsigned, unsigned) { return 0; }
