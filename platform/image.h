// PNG decoding for the drawing layer: any PNG (palette, grey, tRNS, 16-bit,
// interlaced) becomes 8-bit RGBA, with a size limit checked before any pixel
// memory is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Larger images are refused as soon as their header is read.
constexpr int PLAT_IMAGE_MAX_SIDE = 8192;
constexpr int64_t PLAT_IMAGE_MAX_PIXELS = 16 * 1024 * 1024;
// Files larger than this are not read at all.
constexpr int64_t PLAT_IMAGE_MAX_FILE_BYTES = 64 * 1024 * 1024;

struct PlatImage {
    int width = 0;
    int height = 0;
    bool has_alpha = false;     // an alpha channel or a tRNS chunk
    std::vector<uint8_t> rgba;  // width x height x 4, row by row
};

// Decodes a whole PNG file held in memory. Returns false for anything that is not
// a complete, sound PNG within the limits; `out` is then left empty.
bool plat_decode_png(const uint8_t* data, size_t size, PlatImage* out);

// Reads a whole file named by a CP932 path. Returns false when it is missing, unreadable,
// not a regular file or larger than `max_bytes`.
bool plat_read_file_cp932(const char* path, int64_t max_bytes, std::vector<uint8_t>* out);
