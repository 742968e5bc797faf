// The opaque rows of a large picture copied plainly, the others blended.
#include "platform/opaque_bands.h"

#include <SDL.h>

#include <cstdint>

namespace {

// Smaller pictures are blended whole.
constexpr int OPAQUE_BANDS_MIN_PIXELS = 128 * 128;
// A run of opaque rows shorter than this between blended rows is blended with them: one
// copy fewer costs more than blending a few rows.
constexpr int OPAQUE_BANDS_MIN_RUN = 8;

bool g_opaque_bands_enabled = true;

bool row_opaque(const CellPixels& cell, int y) {
    const uint32_t* row = cell.argb + size_t(y) * size_t(cell.pitch);
    for (int x = 0; x < cell.w; ++x) {
        if ((row[x] >> 24) != 255) return false;
    }
    return true;
}

}  // namespace

std::vector<RowBand> row_bands(const CellPixels& cell) {
    std::vector<RowBand> bands;
    if (cell.w * cell.h < OPAQUE_BANDS_MIN_PIXELS) return bands;
    std::vector<RowBand> runs;
    for (int y = 0; y < cell.h; ++y) {
        const bool opaque = row_opaque(cell, y);
        if (!runs.empty() && runs.back().opaque == opaque) {
            runs.back().y1 = y + 1;
        } else {
            runs.push_back(RowBand{y, y + 1, opaque});
        }
    }
    int opaque_rows = 0;
    for (RowBand run : runs) {
        if (run.opaque && run.y1 - run.y0 < OPAQUE_BANDS_MIN_RUN && run.y0 > 0 && run.y1 < cell.h) {
            run.opaque = false;
        }
        if (run.opaque) opaque_rows += run.y1 - run.y0;
        if (!bands.empty() && bands.back().opaque == run.opaque) {
            bands.back().y1 = run.y1;
        } else {
            bands.push_back(run);
        }
    }
    // Blending most of the picture anyway, SDL does it in one copy.
    if (opaque_rows * 2 < cell.h) bands.clear();
    return bands;
}

bool draw_in_bands(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& src,
                   const SDL_Rect& dst, const std::vector<RowBand>& bands, int* result) {
    if (!g_opaque_bands_enabled || bands.empty()) return false;
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    *result = 0;
    for (const RowBand& band : bands) {
        // An opaque texel blended through SDL's own routine replaces the screen's pixel,
        // alpha included, as a plain copy does.
        SDL_SetTextureBlendMode(texture, band.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        const SDL_Rect from{src.x, src.y + band.y0, src.w, band.y1 - band.y0};
        const SDL_Rect to{dst.x, dst.y + band.y0, dst.w, band.y1 - band.y0};
        if (SDL_RenderCopy(renderer, texture, &from, &to) != 0) *result = -1;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return true;
}

void plat_set_opaque_bands(bool enabled) {
    g_opaque_bands_enabled = enabled;
}
