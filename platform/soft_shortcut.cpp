// Which renderer is SDL's software one, asked once per renderer.
#include "platform/soft_shortcut.h"

#include <SDL.h>

namespace {

// The renderer asked about last, and whether it is the software one.
struct RendererKind {
    SDL_Renderer* renderer = nullptr;
    bool software = false;
};

RendererKind g_renderer_kind;

}  // namespace

bool software_renderer(SDL_Renderer* renderer) {
    RendererKind& k = g_renderer_kind;
    if (renderer != k.renderer) {
        k.renderer = renderer;
        SDL_RendererInfo info{};
        k.software =
            SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    return k.software;
}

void forget_renderer_kind() {
    g_renderer_kind = RendererKind{};
}

int copy_unmodulated(SDL_Renderer* renderer, SDL_Texture* texture, int blend, const SDL_Rect& dst) {
    SDL_SetTextureBlendMode(texture, SDL_BlendMode(blend));
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    const SDL_Rect area{0, 0, dst.w, dst.h};
    return SDL_RenderCopy(renderer, texture, &area, &dst) == 0 ? 0 : -1;
}
