// Whole-image operations on ARGB8888 surfaces, for images built once and then
// kept as textures (cube sprites, rotated cubes).
#pragma once

#include <cstdint>

#include "display/sdl_handles.h"
#include "render/canvas.h"

namespace wt {

// Reads / writes one pixel of an ARGB8888 surface (no bounds check beyond the
// surface's size: outside reads give transparent black, outside writes nothing).
Color get_pixel(SDL_Surface* s, int x, int y);
void set_pixel(SDL_Surface* s, int x, int y, Color c);

// The surface turned counter-clockwise by `degrees`, unfiltered (nearest
// pixel), into a new image as large as the turned bounding box; the corners
// outside the turned image are transparent.
SurfacePtr rotate_surface(SDL_Surface* src, double degrees);

// A copy of the surface (ARGB8888).
SurfacePtr copy_surface(SDL_Surface* src);

}  // namespace wt
