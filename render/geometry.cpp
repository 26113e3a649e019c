/*
 * Builds outlines as lists of points and cuts filled shapes into triangles, three points per
 * triangle. The path functions return a new list, while the triangle functions append to the
 * caller's vector and never clear it, so several shapes can share one batch. Sums are done in
 * double and narrowed to float as points are stored. Convex paths can go through fan, but a
 * polygon with notches needs triangulate. No state is kept between calls.
 */
#include "render/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wt::geometry {
namespace {

constexpr float COORD_LIMIT = 100000.0f;

PointF pt(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }

// Twice the signed area of triangle o, a, b, positive when o, a, b run clockwise on screen (y
// down). With o = (0, 0), a = (1, 0), b = (1, 1) it is 1. Widening to double before subtracting
// limits rounding errors in the sign.
double cross(PointF o, PointF a, PointF b) {
  return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
         (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

bool inside_triangle(PointF p, PointF a, PointF b, PointF c) {
  const double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
  const bool has_neg = d1 < 0 || d2 < 0 || d3 < 0;
  const bool has_pos = d1 > 0 || d2 > 0 || d3 > 0;
  // Mixed signs mean outside. A zero counts for neither side, so points on an edge or equal to a
  // corner are inside, whichever way the triangle winds.
  return !(has_neg && has_pos);
}

void push(std::vector<PointF>& out, PointF a, PointF b, PointF c) {
  out.push_back(a);
  out.push_back(b);
  out.push_back(c);
}

}  // namespace

int segments_for_radius(double radius) {
  // Written as a negated test so that NaN also ends here, before the cast to int.
  if (!(radius > 0.0)) return 1;
  // Radius 16 gives 4 * 2 + 1 = 9, and the cap of 24 is reached from radius 132.25 on.
  return std::clamp(static_cast<int>(std::sqrt(radius) * 2.0) + 1, 2, 24);
}

std::vector<PointF> rounded_rect_path(double x, double y, double w, double h, double radius,
                                      int per_corner) {
  // w and h must not be negative, because clamp needs an upper bound of at least 0.
  const double r = std::clamp(radius, 0.0, std::min(w, h) / 2.0);
  std::vector<PointF> path;
  if (r <= 0.0) {
    path = {pt(x, y), pt(x + w, y), pt(x + w, y + h), pt(x, y + h)};
    return path;
  }
  const int n = std::max(1, per_corner);
  // Corner centres and the angle (screen orientation, y down) each arc starts at.
  const double cx[4] = {x + r, x + w - r, x + w - r, x + r};
  const double cy[4] = {y + r, y + r, y + h - r, y + h - r};
  const double start[4] = {std::numbers::pi, 1.5 * std::numbers::pi, 0.0, 0.5 * std::numbers::pi};
  path.reserve(static_cast<std::size_t>(4 * (n + 1)));
  for (int c = 0; c < 4; ++c) {
    // n steps give n + 1 points, both arc ends included. The straight sides arise from joining one
    // arc's end to the next arc's start.
    for (int i = 0; i <= n; ++i) {
      const double a = start[c] + (std::numbers::pi / 2.0) * i / n;
      path.push_back(pt(cx[c] + r * std::cos(a), cy[c] + r * std::sin(a)));
    }
  }
  return path;
}

std::vector<PointF> ellipse_path(double cx, double cy, double rx, double ry, double start,
                                 double stop, int count) {
  // Two points at least, otherwise the division by count - 1 below would divide by zero.
  count = std::max(2, count);
  std::vector<PointF> path;
  path.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double a = start + (stop - start) * i / (count - 1);
    // Subtracting the sine makes growing angles run counter-clockwise with y down, the reverse of
    // the corner arcs above.
    path.push_back(pt(cx + rx * std::cos(a), cy - ry * std::sin(a)));
  }
  return path;
}

void fan(std::span<const PointF> path, std::vector<PointF>& out) {
  // Testing i + 1 rather than size() - 2 avoids unsigned wrap-around on an empty path.
  for (std::size_t i = 1; i + 1 < path.size(); ++i) push(out, path[0], path[i], path[i + 1]);
}

void strip(std::span<const PointF> outer, std::span<const PointF> inner, bool closed,
           std::vector<PointF>& out) {
  const std::size_t n = std::min(outer.size(), inner.size());
  if (n < 2) return;
  // A closed band has one more quad, joining the last pair of points to the first through the
  // modulo.
  const std::size_t last = closed ? n : n - 1;
  for (std::size_t i = 0; i < last; ++i) {
    const std::size_t j = (i + 1) % n;
    push(out, outer[i], outer[j], inner[i]);
    push(out, inner[i], outer[j], inner[j]);
  }
}

void triangulate(std::span<const PointF> polygon, std::vector<PointF>& out) {
  const std::size_t n = polygon.size();
  if (n < 3) return;
  double area = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const PointF a = polygon[i], b = polygon[(i + 1) % n];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  // The sum is twice the signed area. Multiplying by its sign lets one test find convex corners in
  // either winding.
  const double orient = area >= 0.0 ? 1.0 : -1.0;  // sign of a convex corner
  std::vector<std::size_t> idx(n);
  for (std::size_t i = 0; i < n; ++i) idx[i] = i;
  std::size_t guard = n * n + 8;  // ear clipping removes one point per round
  while (idx.size() > 3 && guard-- > 0) {
    bool clipped = false;
    for (std::size_t i = 0; i < idx.size(); ++i) {
      const std::size_t ip = idx[(i + idx.size() - 1) % idx.size()], ic = idx[i],
                        in = idx[(i + 1) % idx.size()];
      const PointF a = polygon[ip], b = polygon[ic], c = polygon[in];
      if (cross(a, b, c) * orient <= 0.0) continue;  // reflex or flat corner
      bool empty = true;
      for (std::size_t k : idx) {
        if (k == ip || k == ic || k == in) continue;
        // A point on the candidate's border also blocks it, so an ear is cut only when no other
        // remaining point touches it.
        if (inside_triangle(polygon[k], a, b, c)) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      push(out, a, b, c);
      idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      // The erase shifted the later positions, so the search starts again from the front.
      break;
    }
    if (!clipped) break;
  }
  // Normally three points are left and this emits the last triangle. If no ear was found, it fans
  // whatever remains.
  for (std::size_t i = 1; i + 1 < idx.size(); ++i) {
    push(out, polygon[idx[0]], polygon[idx[i]], polygon[idx[i + 1]]);
  }
}

void thick_segment(PointF a, PointF b, double width, std::vector<PointF>& out) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double len = std::hypot(dx, dy);
  const double h = width / 2.0;
  double nx = 0.0, ny = h;  // a zero-length segment becomes a square dot
  double ex = h, ey = 0.0;
  if (len > 1e-9) {
    nx = -dy / len * h;
    ny = dx / len * h;
    ex = ey = 0.0;
  }
  // From (0, 0) to (10, 0) with width 4 the corners are (0, 2), (10, 2), (10, -2), (0, -2): the
  // ends are flush, and only a dot extends past its point.
  const PointF p0 = pt(a.x + nx - ex, a.y + ny - ey), p1 = pt(b.x + nx + ex, b.y + ny + ey);
  const PointF p2 = pt(b.x - nx + ex, b.y - ny + ey), p3 = pt(a.x - nx - ex, a.y - ny - ey);
  push(out, p0, p1, p2);
  push(out, p0, p2, p3);
}

bool drawable(std::span<const PointF> pts) {
  return std::all_of(pts.begin(), pts.end(), [](PointF p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= COORD_LIMIT &&
           std::fabs(p.y) <= COORD_LIMIT;
  });
}

}  // namespace wt::geometry
