// Smooth (filtered) scaling of RGBA surfaces: area averaging when shrinking,
// bilinear when growing, colours weighted by their alpha so transparent pixels
// leave no dark fringe.
#pragma once

#include "display/sdl_handles.h"

namespace wt {

// A new ARGB8888 surface of w x h; empty when the source is missing or a size is
// below 1 or above 16384.
SurfacePtr smooth_scale(SDL_Surface* src, int w, int h);

}  // namespace wt
