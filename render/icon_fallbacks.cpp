// The drawn stand-ins of the icon set, one small drawing per icon group. Shapes
// are written directly into the image (no blending), so white parts replace
// coloured ones. A fraction f of the size S stands for int(f x S) pixels.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "render/icons.h"

namespace wt {
namespace {

// Openings such as the door and the keyhole are painted over with this white, not cleared to
// transparent.
constexpr Color WHITE(255, 255, 255);

// Drawing helpers bound to one image of side S in one colour.
struct Pen {
  // Borrowed: a pen must not be used after its image is gone.
  ImageCanvas& img;
  int S;
  Color col;
  // Stroke width in pixels, used wherever a drawing gives no width of its own.
  int th;

  // The cast drops the fraction: at S = 24, 0.16 gives 3.84 and so 3.
  int f(double v) const { return static_cast<int>(v * S); }
  // Takes fractions of the side and lands on whole pixels, while px() takes coordinates that are
  // pixels already.
  PointF pt(double x, double y) const { return {static_cast<float>(f(x)), static_cast<float>(f(y))}; }
  PointF px(int x, int y) const { return {static_cast<float>(x), static_cast<float>(y)}; }
  // Width and height are cut on their own, so the right edge can differ from f(x + w): at S = 24,
  // x 0.16 and w 0.68 give 3 + 16 = 19, but f(0.84) is 20.
  SDL_Rect box(double x, double y, double w, double h) const { return {f(x), f(y), f(w), f(h)}; }

  void stroke(PointF a, PointF b, int width) const { img.line(a, b, width, col); }
  void stroke(PointF a, PointF b) const { stroke(a, b, th); }
  void polygon(std::vector<PointF> pts, Color c) const { img.fill_polygon(pts, c); }
  void polygon(std::vector<PointF> pts) const { polygon(std::move(pts), col); }
  void disc(int cx, int cy, int r, Color c) const {
    img.fill_circle(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(r), c);
  }
  void disc(int cx, int cy, int r) const { disc(cx, cy, r, col); }
  void ring(int cx, int cy, int r) const {
    img.outline_circle(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(r), th, col);
  }
};

void skip_back(const Pen& p) {
  p.img.fill_rounded_rect({p.f(0.16), p.f(0.2), std::max(2, p.f(0.12)), p.f(0.6)}, 1, p.col);
  p.polygon({p.pt(0.84, 0.2), p.pt(0.84, 0.8), p.pt(0.35, 0.5)});
}

void skip_forward(const Pen& p) {
  // The width is subtracted from the right edge, so that edge holds even when the minimum of 2
  // applies: at S = 10 the bar starts at 8 - 2 = 6.
  const int bar = std::max(2, p.f(0.12));
  p.img.fill_rounded_rect({p.f(0.84) - bar, p.f(0.2), bar, p.f(0.6)}, 1, p.col);
  p.polygon({p.pt(0.16, 0.2), p.pt(0.16, 0.8), p.pt(0.65, 0.5)});
}

void eye(const Pen& p) {
  p.img.outline_ellipse(p.box(0.1, 0.25, 0.8, 0.5), p.th, p.col);
  p.disc(p.S / 2, p.S / 2, std::max(2, p.f(0.16)));
}

// The slash goes over the complete eye in the same colour.
void eye_off(const Pen& p) {
  eye(p);
  p.stroke(p.pt(0.15, 0.15), p.pt(0.85, 0.85));
}

void check(const Pen& p) {
  const PointF pts[] = {p.pt(0.18, 0.52), p.pt(0.42, 0.76), p.pt(0.82, 0.26)};
  p.img.polyline(pts, p.th, p.col);
}

void cross(const Pen& p) {
  p.stroke(p.pt(0.22, 0.22), p.pt(0.78, 0.78));
  p.stroke(p.pt(0.78, 0.22), p.pt(0.22, 0.78));
}

// Uses S / 2 for the height, the same centre plus() uses for its upright, so the two bars cross in
// the middle.
void minus(const Pen& p) { p.stroke(p.px(p.f(0.2), p.S / 2), p.px(p.f(0.8), p.S / 2)); }

void plus(const Pen& p) {
  p.stroke(p.px(p.S / 2, p.f(0.2)), p.px(p.S / 2, p.f(0.8)));
  minus(p);
}

void castle(const Pen& p) {
  p.img.fill_rounded_rect(p.box(0.2, 0.44, 0.6, 0.44), 1, p.col);
  // The 0.225 spacing puts the first block at the body's left side and ends the last at its right:
  // 0.65 + 0.15 = 0.8.
  for (double x : {0.2, 0.425, 0.65}) p.img.fill_rounded_rect(p.box(x, 0.28, 0.15, 0.16), 1, p.col);
  // The door: rounded top corners, square bottom corners.
  const SDL_Rect door = p.box(0.42, 0.62, 0.16, 0.26);
  p.img.fill_rounded_rect(door, 4, WHITE);
  // Squares off the lower half. The height is what remains after the halving, so odd doors are
  // covered to the bottom: 7 high gives a start 3 down and 4 rows.
  p.img.fill_rect({door.x, door.y + door.h / 2, door.w, door.h - door.h / 2}, WHITE);
}

void swords(const Pen& p) {
  p.stroke(p.pt(0.2, 0.2), p.pt(0.8, 0.8));
  p.stroke(p.pt(0.8, 0.2), p.pt(0.2, 0.8));
  // The guards: short strokes across each blade near its lower end, the first crossing its
  // diagonal at (0.73, 0.73).
  p.stroke(p.pt(0.68, 0.78), p.pt(0.78, 0.68));
  p.stroke(p.pt(0.22, 0.68), p.pt(0.32, 0.78));
}

void zap(const Pen& p) {
  // The outline is concave at its two inner corners, so it needs a fill that handles any simple
  // polygon; a plain fan could spill outside it.
  p.polygon({p.pt(0.58, 0.08), p.pt(0.2, 0.56), p.pt(0.46, 0.56), p.pt(0.4, 0.92), p.pt(0.8, 0.42),
             p.pt(0.54, 0.42)});
}

void trophy(const Pen& p) {
  p.polygon({p.pt(0.24, 0.22), p.pt(0.76, 0.22), p.pt(0.68, 0.55), p.pt(0.5, 0.66), p.pt(0.32, 0.55)});
  // The stem starts at 0.64, above the cup's tip at 0.66, and runs to 0.80, past the top of the
  // foot at 0.78, so the parts overlap.
  p.img.fill_rect(p.box(0.44, 0.64, 0.12, 0.16), p.col);
  p.img.fill_rounded_rect(p.box(0.28, 0.78, 0.44, 0.08), 2, p.col);
}

void heart(const Pen& p) {
  // Offsets are measured from c on both sides, so the halves mirror each other. At S = 24 the
  // discs have radius 5 and sit at x = 9 and 15, and the triangle spans 4 to 20.
  const int r = std::max(2, p.f(0.21)), c = p.S / 2;
  p.disc(c - p.f(0.16), p.f(0.36), r);
  p.disc(c + p.f(0.16), p.f(0.36), r);
  p.polygon({p.px(c - p.f(0.35), p.f(0.42)), p.px(c + p.f(0.35), p.f(0.42)), p.px(c, p.f(0.84))});
}

void gear(const Pen& p) {
  const int c = p.S / 2;
  p.ring(c, c, p.f(0.36));
  p.disc(c, c, std::max(2, p.f(0.14)));
  // Each stroke runs through the centre and makes two opposite teeth, so four angles over half a
  // turn give eight.
  for (double deg : {0.0, 45.0, 90.0, 135.0}) {
    const double a = deg * std::numbers::pi / 180.0;
    // The reach of 0.4 must stay beyond the ring's 0.36 for teeth to show: at S = 24 the level
    // stroke reaches 9 pixels out, the ring's radius is 8.
    const int ox = static_cast<int>(std::cos(a) * 0.4 * p.S), oy = static_cast<int>(std::sin(a) * 0.4 * p.S);
    p.stroke(p.px(c - ox, c - oy), p.px(c + ox, c + oy));
  }
}

void trash(const Pen& p) {
  p.stroke(p.pt(0.22, 0.28), p.pt(0.78, 0.28));
  p.img.fill_rounded_rect(p.box(0.4, 0.18, 0.2, 0.1), 1, p.col);
  p.img.outline_rounded_rect(p.box(0.28, 0.34, 0.44, 0.52), 2, p.th, p.col);
  // The slats are a pixel thinner than the can's outline, but never below 1.
  for (double x : {0.42, 0.58}) p.stroke(p.pt(x, 0.42), p.pt(x, 0.74), std::max(1, p.th - 1));
}

void monitor(const Pen& p) {
  p.img.outline_rounded_rect(p.box(0.16, 0.18, 0.68, 0.5), 2, p.th, p.col);
  p.stroke(p.px(p.S / 2, p.f(0.68)), p.px(p.S / 2, p.f(0.82)));
  p.stroke(p.pt(0.32, 0.82), p.pt(0.68, 0.82));
}

void maximize(const Pen& p) {
  const double lo = 0.2, hi = 0.8, arm = 0.22;
  for (double x : {lo, hi}) {
    for (double y : {lo, hi}) {
      // Both arms point inwards from their corner: (0.8, 0.2) gets strokes to (0.58, 0.2) and
      // (0.8, 0.42). The exact comparison works because x and y are copies of lo and hi.
      const double dx = x == lo ? arm : -arm, dy = y == lo ? arm : -arm;
      p.stroke(p.pt(x, y), p.pt(x + dx, y));
      p.stroke(p.pt(x, y), p.pt(x, y + dy));
    }
  }
}

void copy(const Pen& p) {
  p.img.outline_rounded_rect(p.box(0.34, 0.18, 0.48, 0.52), 2, p.th, p.col);
  const SDL_Rect front = p.box(0.18, 0.32, 0.48, 0.52);
  // Hides the part of the back sheet's outline that lies behind the front one, so it must come
  // between the two outlines.
  p.img.fill_rounded_rect(front, 2, WHITE);
  p.img.outline_rounded_rect(front, 2, p.th, p.col);
}

void timer(const Pen& p) {
  const int c = p.S / 2;
  p.ring(c, c, p.f(0.38));
  // The upright hand is the longer one, 0.24 of the side against 0.18 for the level one.
  p.stroke(p.px(c, c), p.px(c, p.f(0.26)));
  p.stroke(p.px(c, c), p.px(p.f(0.68), c));
}

void flag(const Pen& p) {
  p.stroke(p.pt(0.24, 0.18), p.pt(0.24, 0.84));
  p.polygon({p.pt(0.24, 0.2), p.pt(0.78, 0.36), p.pt(0.24, 0.52)});
}

void server(const Pen& p) {
  for (double y : {0.18, 0.43, 0.68}) {
    p.img.outline_rounded_rect(p.box(0.18, y, 0.64, 0.18), 2, p.th, p.col);
    // The lamp sits at half the unit's height (0.09 of 0.18), and the minimum radius keeps it
    // present when th is 1.
    p.disc(p.f(0.28), p.f(y + 0.09), std::max(1, p.th / 2));
  }
}

// The body that volume() and volume_x() share; both add their marks to the right of its edge at
// 0.54.
void speaker(const Pen& p) {
  p.polygon({p.pt(0.18, 0.38), p.pt(0.34, 0.38), p.pt(0.54, 0.22), p.pt(0.54, 0.78), p.pt(0.34, 0.62),
             p.pt(0.18, 0.62)});
}

void volume(const Pen& p) {
  speaker(p);
  // Sixty degrees: the arcs run from -a to a, opening around the rightward direction, away from
  // the speaker.
  const double a = std::numbers::pi / 3.0;
  p.img.arc(p.box(0.58, 0.34, 0.22, 0.32), -a, a, p.th, p.col);
  p.img.arc(p.box(0.68, 0.24, 0.24, 0.52), -a, a, p.th, p.col);
}

void volume_x(const Pen& p) {
  speaker(p);
  p.stroke(p.pt(0.66, 0.4), p.pt(0.84, 0.6));
  p.stroke(p.pt(0.84, 0.4), p.pt(0.66, 0.6));
}

void user(const Pen& p) {
  p.disc(p.S / 2, p.f(0.32), p.f(0.18));
  // The ellipse reaches down to 0.58 + 0.42 = 1, the image's lower edge.
  p.img.fill_ellipse(p.box(0.2, 0.58, 0.6, 0.42), p.col);
}

// Two people side by side, the one behind a little higher.
void users(const Pen& p) {
  // Both figures have one colour, so their bodies merge where they overlap, between 0.5 and 0.64
  // across.
  p.disc(p.f(0.66), p.f(0.3), p.f(0.14));
  p.img.fill_ellipse(p.box(0.5, 0.52, 0.42, 0.34), p.col);
  p.disc(p.f(0.38), p.f(0.38), p.f(0.16));
  p.img.fill_ellipse(p.box(0.12, 0.62, 0.52, 0.36), p.col);
}

void lock(const Pen& p) {
  // Angles run counter-clockwise on screen, so 0 to pi is the upper half of the ellipse.
  p.img.arc(p.box(0.32, 0.16, 0.36, 0.4), 0.0, std::numbers::pi, p.th, p.col);
  p.img.fill_rounded_rect(p.box(0.24, 0.44, 0.52, 0.42), 3, p.col);
  // The keyhole comes last, since the body would cover it.
  p.disc(p.S / 2, p.f(0.62), std::max(2, p.f(0.08)), WHITE);
}

void pencil(const Pen& p) {
  p.polygon({p.pt(0.7, 0.2), p.pt(0.8, 0.3), p.pt(0.35, 0.75), p.pt(0.22, 0.78), p.pt(0.25, 0.65)});
}

void music(const Pen& p) {
  p.disc(p.f(0.32), p.f(0.72), p.f(0.12));
  p.disc(p.f(0.72), p.f(0.62), p.f(0.12));
  // Each stem stands 0.08 right of its head's centre, within the head's radius of 0.12, so the two
  // join. The beam below hangs from the stem tops and slants with them.
  p.stroke(p.pt(0.4, 0.72), p.pt(0.4, 0.26));
  p.stroke(p.pt(0.8, 0.62), p.pt(0.8, 0.16));
  p.polygon({p.pt(0.4, 0.26), p.pt(0.8, 0.16), p.pt(0.8, 0.26), p.pt(0.4, 0.36)});
}

void log_out(const Pen& p) {
  const PointF door[] = {p.pt(0.48, 0.2), p.pt(0.2, 0.2), p.pt(0.2, 0.8), p.pt(0.48, 0.8)};
  p.img.polyline(door, p.th, p.col);
  p.stroke(p.px(p.f(0.4), p.S / 2), p.px(p.f(0.82), p.S / 2));
  // The tip at 0.85 lies past the shaft's end at 0.82, so the arrow ends in a point.
  p.polygon({p.pt(0.68, 0.36), p.px(p.f(0.85), p.S / 2), p.pt(0.68, 0.64)});
}

void share(const Pen& p) {
  const int r = std::max(2, p.f(0.12));
  const PointF left = p.px(p.f(0.25), p.S / 2);
  for (const PointF right : {p.pt(0.75, 0.25), p.pt(0.75, 0.75)}) p.stroke(left, right);
  p.disc(p.f(0.75), p.f(0.25), r);
  p.disc(p.f(0.25), p.S / 2, r);
  p.disc(p.f(0.75), p.f(0.75), r);
}

// A pad: its body, a cross on the left, two buttons on the right.
void gamepad(const Pen& p) {
  // The corner radius grows with the side, unlike the fixed 2 or 3 pixels of the other outlined
  // boxes.
  p.img.outline_rounded_rect(p.box(0.08, 0.28, 0.84, 0.46), std::max(2, p.f(0.14)), p.th, p.col);
  p.stroke(p.pt(0.22, 0.51), p.pt(0.42, 0.51));
  p.stroke(p.pt(0.32, 0.41), p.pt(0.32, 0.61));
  const int r = std::max(1, p.f(0.06));
  p.disc(p.f(0.64), p.f(0.56), r);
  p.disc(p.f(0.74), p.f(0.45), r);
}

// Drawn for a name that no group lists.
void unknown(const Pen& p) {
  p.img.outline_rounded_rect(p.box(0.2, 0.2, 0.6, 0.6), 3, p.th, p.col);
  p.disc(p.S / 2, p.S / 2, std::max(2, p.f(0.1)));
}

struct Group {
  // The list holds only a pointer to its names. The array behind it lives as long as GROUPS
  // because the entries are initialised in place; a Group copied from a temporary one would be
  // left dangling.
  std::initializer_list<std::string_view> names;
  void (*draw)(const Pen&);
};

// Names must be in lower case, because the lookup lowers the requested name and compares it whole.
// A new drawing needs an entry here to be reachable.
const Group GROUPS[] = {
    {{"skip-back", "prev", "previous", "rewind"}, skip_back},
    {{"skip-forward", "next", "forward", "fast-forward"}, skip_forward},
    {{"eye"}, eye},
    {{"eye-off"}, eye_off},
    {{"check", "tick"}, check},
    {{"x", "cross", "close"}, cross},
    {{"plus"}, plus},
    {{"minus"}, minus},
    {{"castle", "tower"}, castle},
    {{"swords"}, swords},
    {{"zap"}, zap},
    {{"trophy"}, trophy},
    {{"heart", "heart-filled"}, heart},
    {{"settings", "gear"}, gear},
    {{"trash-2", "trash"}, trash},
    {{"monitor"}, monitor},
    {{"maximize-2"}, maximize},
    {{"copy"}, copy},
    {{"timer", "clock"}, timer},
    {{"flag"}, flag},
    {{"server"}, server},
    {{"volume-2", "volume"}, volume},
    {{"volume-x"}, volume_x},
    {{"user"}, user},
    {{"users"}, users},
    {{"lock"}, lock},
    {{"pencil", "edit"}, pencil},
    {{"music"}, music},
    {{"log-out", "logout", "exit"}, log_out},
    {{"share-2"}, share},
    {{"gamepad-2", "gamepad"}, gamepad},
};

}  // namespace

// Picks the drawing by name without regard to ASCII case, runs it on a fresh image and hands that
// image's surface to the caller.
SurfacePtr LucideIcons::draw_fallback(std::string_view name, int size, Rgb color) {
  // Zero and negative sizes become 1, so the result can differ in size from the request.
  size = std::clamp(size, 1, 1024);
  ImageCanvas img(size, size);
  if (!img.valid()) return make_rgba_surface(size, size);
  std::string lower(name);
  // Going through unsigned char matters: tolower() is undefined for the negative values that bytes
  // of non-ASCII text can have as plain char.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const Pen pen{img, size, Color(color), stroke_width(size)};
  void (*draw)(const Pen&) = unknown;
  // The search does not stop at a match, so a name listed in two groups would get the later
  // drawing.
  for (const Group& g : GROUPS) {
    if (std::find(g.names.begin(), g.names.end(), lower) != g.names.end()) draw = g.draw;
  }
  draw(pen);
  // Gives the surface away, so this must stay after the last use of the pen.
  return img.take_surface();
}

}  // namespace wt
