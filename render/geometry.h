// Plane geometry for the canvas: outlines of rounded rectangles and ellipses as
// point paths, and the triangles that fill them. Pure functions (no SDL calls).
#pragma once

#include <span>
#include <vector>

#include "render/canvas.h"

namespace wt::geometry {

// Points per quarter circle of a corner or ellipse with this radius (pixels):
// enough that no chord strays a visible pixel from the curve.
int segments_for_radius(double radius);

// Outline of the rectangle [x, x + w] x [y, y + h] with rounded corners,
// clockwise on screen from the top-left corner's start. A radius is clamped to
// half the shorter side; `per_corner` points per corner arc.
std::vector<PointF> rounded_rect_path(double x, double y, double w, double h, double radius,
                                      int per_corner);

// Points on an ellipse from start to stop (radians, counter-clockwise on
// screen), both ends included, `count` points (at least 2).
std::vector<PointF> ellipse_path(double cx, double cy, double rx, double ry, double start,
                                 double stop, int count);

// Triangles of a convex path, fanned from its first point.
void fan(std::span<const PointF> path, std::vector<PointF>& out);

// Triangles of the band between two paths of equal length (a ring when closed).
void strip(std::span<const PointF> outer, std::span<const PointF> inner, bool closed,
           std::vector<PointF>& out);

// Triangles of a simple polygon of any shape, by ear clipping; appends nothing
// for fewer than three points. Self-intersecting input still yields triangles
// that cover it roughly (the remaining points are fanned).
void triangulate(std::span<const PointF> polygon, std::vector<PointF>& out);

// The two triangles of a segment `width` pixels thick.
void thick_segment(PointF a, PointF b, double width, std::vector<PointF>& out);

// True when every coordinate is finite and within +-100000 pixels: the range in
// which the rasterisers are exact. Shapes outside it are not drawn.
bool drawable(std::span<const PointF> pts);

}  // namespace wt::geometry
