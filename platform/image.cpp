// PNG decoding through libpng and whole-file reads by CP932 path.
#include "platform/image.h"

#include <png.h>

#include <cstring>
#include <string>

#include "platform/internal.h"

namespace {

// libpng leaves through longjmp, so everything its frames touch is plain data.
struct PngSource {
    // The whole PNG file in memory; pos is the next byte libpng has not yet taken and never passes
    // size.
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// libpng must not get control back from its error handler, so every error jumps to the setjmp of
// read_header or read_rows, which then return false.
void png_fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void png_ignore_warning(png_structp, png_const_charp) {}

void png_read_memory(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // Compared with what remains rather than pos + length, so the test cannot overflow; with size
    // 100 and pos 96, a request of 8 fails as truncated.
    if (length > src->size - src->pos) png_error(png, "truncated");
    std::memcpy(out, src->data + src->pos, length);
    src->pos += length;
}

// Reads the header and sets up the conversion to RGBA8. False when the header is
// bad or declares an image beyond the limits.
bool read_header(png_structp png, png_infop info, int* width, int* height, bool* has_alpha) {
    // setjmp sits in this small function so that no local of plat_decode_png is live across the
    // jump.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    // The product is taken in 64 bits; 4096 x 4096 is exactly the pixel limit and passes, while
    // 4097 x 4096 is refused.
    if (w == 0 || h == 0 || w > png_uint_32(PLAT_IMAGE_MAX_SIDE) ||
        h > png_uint_32(PLAT_IMAGE_MAX_SIDE) || int64_t(w) * int64_t(h) > PLAT_IMAGE_MAX_PIXELS) {
        return false;
    }
    const int color_type = png_get_color_type(png, info);
    // Taken from the header before the transforms below add a filler channel to opaque images.
    const bool alpha =
        (color_type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if (!alpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers built in plat_decode_png assume exactly w x 4 bytes per row.
    if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != 4 ||
        png_get_rowbytes(png, info) != png_size_t(w) * 4) {
        return false;
    }
    *width = int(w);
    *height = int(h);
    *has_alpha = alpha;
    return true;
}

bool read_rows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

}  // namespace

bool plat_decode_png(const uint8_t* data, size_t size, PlatImage* out) {
    *out = PlatImage{};
    // out is already empty here, so every later false return leaves it so; the eight signature
    // bytes are checked before any libpng state exists.
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;

    PngReader reader;
    reader.png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_ignore_warning);
    if (reader.png == nullptr) return false;
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) return false;
    // Refuse huge headers inside libpng too, before it sizes anything by them.
    png_set_user_limits(reader.png, PLAT_IMAGE_MAX_SIDE, PLAT_IMAGE_MAX_SIDE);

    PngSource source{data, size, 0};
    png_set_read_fn(reader.png, &source, png_read_memory);

    int width = 0;
    int height = 0;
    bool has_alpha = false;
    if (!read_header(reader.png, reader.info, &width, &height, &has_alpha)) return false;

    // At most 16,777,216 pixels reach here, so the buffer is at most 64 MiB.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) rows[size_t(y)] = pixels.data() + size_t(y) * width * 4;
    if (!read_rows(reader.png, rows.data())) return false;

    out->width = width;
    out->height = height;
    out->has_alpha = has_alpha;
    out->rgba = std::move(pixels);
    return true;
}

bool plat_read_file_cp932(const char* path, int64_t max_bytes, std::vector<uint8_t>* out) {
    out->clear();
    if (path == nullptr) return false;
    // A CP932 byte becomes at most three UTF-8 bytes.
    std::string utf8(std::strlen(path) * 3 + 4, '\0');
    // Conversion writes into a buffer sized for three bytes per input byte plus a terminator, then
    // the string is cut to the returned length; an empty result fails.
    const int length = plat_cp932_to_utf8(path, utf8.data(), int(utf8.size()));
    utf8.resize(size_t(length));
    if (utf8.empty()) return false;
    return plat_read_regular_file(utf8.c_str(), uint64_t(max_bytes), out);
}
