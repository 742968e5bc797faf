// libFuzzer target: the PNG decoder must refuse or decode any bytes, never crash.
#include <cstddef>
#include <cstdint>

#include "platform/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PlatImage image;
    if (plat_decode_png(data, size, &image)) {
        // A decoded image always holds exactly its pixels.
        if (image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) __builtin_trap();
    }
    return 0;
}
