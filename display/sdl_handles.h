// Owners of SDL's C resources, shared by the display and the drawing layers.
// Every window, renderer, texture and surface of the game lives in one of these.
#pragma once

#include <SDL.h>

#include <memory>

namespace wt {

struct SdlDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

using WindowPtr = std::unique_ptr<SDL_Window, SdlDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDeleter>;

// A new, fully transparent 32-bit RGBA surface (ARGB8888); empty on failure or
// on a size below 1 x 1.
inline SurfacePtr make_rgba_surface(int w, int h) {
  if (w < 1 || h < 1) return nullptr;
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
  if (s) SDL_FillRect(s.get(), nullptr, 0);
  return s;
}

// The surface converted to ARGB8888 (a copy; the original is untouched).
inline SurfacePtr to_rgba_surface(SDL_Surface* src) {
  if (src == nullptr) return nullptr;
  return SurfacePtr(SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0));
}

}  // namespace wt
