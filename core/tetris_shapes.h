// The seven tetromino pieces: their cubes, colours and rotated geometry.
#pragma once

#include <array>
#include <string_view>

#include "core/config.h"

namespace wt {

struct Vec2 {
  double x = 0.0, y = 0.0;
};

using CubeOffsets = std::array<Vec2, 4>;  // cube centres in units of one cube
using Quad = std::array<Vec2, 4>;         // corners of one cube square, world pixels

struct ShapeDefinition {
  char letter;
  CubeOffsets blocks;  // y grows downward: -1 is the row above the origin
  Rgb color;
};

inline constexpr std::array<ShapeDefinition, 7> SHAPE_DEFINITIONS{{
    {'I', {{{-1.5, 0}, {-0.5, 0}, {0.5, 0}, {1.5, 0}}}, {135, 225, 245}},
    {'O', {{{-0.5, -0.5}, {0.5, -0.5}, {-0.5, 0.5}, {0.5, 0.5}}}, {255, 235, 130}},
    {'T', {{{-1, 0}, {0, 0}, {1, 0}, {0, -1}}}, {215, 175, 255}},
    {'L', {{{-1, 0}, {0, 0}, {1, 0}, {1, -1}}}, {255, 190, 140}},
    {'J', {{{-1, -1}, {-1, 0}, {0, 0}, {1, 0}}}, {160, 200, 255}},
    {'S', {{{-1, 0}, {0, 0}, {0, -1}, {1, -1}}}, {155, 240, 190}},
    {'Z', {{{-1, -1}, {0, -1}, {0, 0}, {1, 0}}}, {255, 160, 180}},
}};

inline constexpr std::array<char, 7> SHAPE_NAMES{'I', 'O', 'T', 'L', 'J', 'S', 'Z'};

// True for the seven letters of the catalogue.
bool is_shape_name(char letter);

// The catalogue entry of a letter; an unknown letter yields the I piece.
const ShapeDefinition& shape_definition(char letter);

// Cube centres of the piece turned by rotation_index * 90 degrees (clockwise on
// screen), in world pixels relative to the piece's origin.
std::array<Vec2, 4> get_rotated_blocks(char shape_name, int rotation_index);

// One axis-parallel square of edge BLOCK_SIZE per cube, corners in the order
// top-left, top-right, bottom-right, bottom-left.
std::array<Quad, 4> get_shape_polygons_relative(char shape_name, int rotation_index);

}  // namespace wt
