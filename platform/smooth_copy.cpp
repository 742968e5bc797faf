// The smooth copy of a picture drawn many times its size.
#include "platform/smooth_copy.h"

#include <algorithm>
#include <cmath>

// The longest side sets the factor, so the copy's longest side stays within SMOOTH_COPY_MAX_SIDE:
// side 100 gives min(16, 10) = 10, and side 600 gives 1, so that picture is drawn as it is.
int smooth_copy_factor(int w, int h) {
    const int side = std::max(w, h);
    if (side <= 0) return 1;
    const int factor = std::min(SMOOTH_COPY_FACTOR, SMOOTH_COPY_MAX_SIDE / side);
    return factor >= 2 ? factor : 1;
}

// Premultiplies the cell once, works out each output column's and row's two source taps once, then
// mixes each channel bilinearly and divides the colour back by the mixed alpha.
std::vector<uint32_t> smooth_copy_pixels(const CellPixels& cell, int factor, bool opaque) {
    const int w = cell.w * factor;
    const int h = cell.h * factor;
    // The cell premultiplied, as floats: a, r x a, g x a, b x a.
    std::vector<float> pre(size_t(cell.w) * size_t(cell.h) * 4);
    for (int y = 0; y < cell.h; ++y) {
        for (int x = 0; x < cell.w; ++x) {
            const uint32_t p = cell.argb[size_t(y) * size_t(cell.pitch) + size_t(x)];
            const float a = opaque ? 1.0f : float(p >> 24) / 255.0f;
            float* q = &pre[(size_t(y) * size_t(cell.w) + size_t(x)) * 4];
            q[0] = a;
            q[1] = float((p >> 16) & 255) * a;
            q[2] = float((p >> 8) & 255) * a;
            q[3] = float(p & 255) * a;
        }
    }
    // Where a new pixel's centre lies between the cell's pixel centres, one axis at a time.
    struct Tap {
        int i0, i1;
        float t;
    };
    auto taps = [factor](int n, int size) {
        std::vector<Tap> out(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // Maps the new pixel's centre into source pixel coordinates: with factor 16, i = 8
            // gives u = 0.03125 (taps 0 and 1, t = 0.03125), and i = 0 gives u = -0.46875, floored
            // to -1.
            const double u = (i + 0.5) / factor - 0.5;
            const int i0 = int(std::floor(u));
            const float t = float(u - i0);
            // Clamping makes both taps the same edge pixel past the border (i = 0 gives taps 0 and
            // 0), so the edge colour holds out to the copy's rim.
            out[size_t(i)] = Tap{std::clamp(i0, 0, size - 1), std::clamp(i0 + 1, 0, size - 1), t};
        }
        return out;
    };
    const std::vector<Tap> tx = taps(w, cell.w);
    const std::vector<Tap> ty = taps(h, cell.h);
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const Tap& v = ty[size_t(y)];
        for (int x = 0; x < w; ++x) {
            const Tap& u = tx[size_t(x)];
            float mixed[4];
            for (int k = 0; k < 4; ++k) {
                auto at = [&](int px, int py) {
                    return pre[(size_t(py) * size_t(cell.w) + size_t(px)) * 4 + size_t(k)];
                };
                const float top = at(u.i0, v.i0) + (at(u.i1, v.i0) - at(u.i0, v.i0)) * u.t;
                const float bottom = at(u.i0, v.i1) + (at(u.i1, v.i1) - at(u.i0, v.i1)) * u.t;
                mixed[k] = top + (bottom - top) * v.t;
            }
            const float a = mixed[0];
            uint32_t argb = 0;
            // Where the mixed alpha is zero the pixel stays 0, which also keeps the division in
            // channel from running on zero.
            if (a > 0.0f) {
                auto channel = [a](float c) {
                    return uint32_t(std::clamp(int(std::lround(c / a)), 0, 255));
                };
                const uint32_t alpha = uint32_t(std::clamp(int(std::lround(a * 255.0f)), 0, 255));
                argb = (alpha << 24) | (channel(mixed[1]) << 16) | (channel(mixed[2]) << 8) |
                       channel(mixed[3]);
            }
            out[size_t(y) * size_t(w) + size_t(x)] = argb;
        }
    }
    return out;
}
