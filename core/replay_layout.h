// The replay screen's layout as pure functions: the game's scene and HUD as in
// solo play, a control bar where solo play has its help bar, the progress above
// it, and a card for a replay that cannot be shown.
#pragma once

#include <array>
#include <string>

#include "core/battle_layout.h"
#include "core/layout.h"

namespace wt::layout {

// The bar's buttons, left to right.
enum class ReplayControl {
  PlayPause, Slower, Normal, Faster, Fastest, Restart, ToEnd, Pin, CopyPath, Share, Close, COUNT
};
inline constexpr std::size_t REPLAY_CONTROLS = static_cast<std::size_t>(ReplayControl::COUNT);
// Playback speeds of the four speed buttons (steps per frame, halves at 0.5×).
inline constexpr std::array<double, 4> REPLAY_SPEEDS = {0.5, 1.0, 2.0, 4.0};

struct ReplayLayout {
  Rect bar;                                      // the control bar's panel
  int radius = 0;
  std::array<Rect, REPLAY_CONTROLS> buttons{};  // by ReplayControl
  Rect progress;                                 // the played part fills it from the left
  Point title_center;                            // who played when, at the top
  Point time_center;                             // "0:42 / 3:05" under the title
  Rect message_card;                             // a replay that cannot be shown
  Point message_centers[2];
  int max_text_width = 0;
};

// W x H window, UI scale s. The bar lies where the help bar of play lies, as
// wide (clear of the HUD's corner cards) and taller: min(740 s, W - 20) wide,
// max(44, 56 s) high, max(6, 10 s) above the bottom; eleven equal buttons with
// gaps of max(4, 6 s). Title and time stand at the top, between the HUD's cards.
inline ReplayLayout replay_layout(int width, int height, double s) {
  ReplayLayout l;
  const int w = std::min(scaled(740, s), width - 20);
  const int h = std::max(44, scaled(56, s));
  const int bottom_gap = std::max(6, scaled(10, s));
  l.bar = {floor_div(width - w, 2), height - bottom_gap - h, w, h};
  l.radius = std::max(6, scaled(10, s));
  const int gap = std::max(4, scaled(6, s));
  const int n = static_cast<int>(REPLAY_CONTROLS);
  const int bw = std::max(1, (w - (n + 1) * gap) / n);
  const int spare = w - (n + 1) * gap - n * bw;  // spread over the outer margins
  for (int i = 0; i < n; ++i) {
    l.buttons[static_cast<std::size_t>(i)] = {l.bar.x + spare / 2 + gap + i * (bw + gap), l.bar.y + gap, bw, h - 2 * gap};
  }
  const int ph = std::max(4, scaled(6, s));
  l.progress = {l.bar.x, l.bar.y - std::max(6, scaled(10, s)) - ph, w, ph};
  l.title_center = {floor_div(width, 2), std::max(14, scaled(22, s))};
  l.time_center = {l.title_center.x, l.title_center.y + std::max(16, scaled(24, s))};
  const int cw = std::min(scaled(660, s), width - 20);
  const int ch = std::max(90, scaled(130, s));
  l.message_card = {floor_div(width - cw, 2), floor_div(height - ch, 2), cw, ch};
  l.message_centers[0] = {l.message_card.center_x(), l.message_card.y + ch / 3};
  l.message_centers[1] = {l.message_card.center_x(), l.message_card.y + 2 * ch / 3};
  l.max_text_width = cw - scaled(40, s);
  return l;
}

// A battle's replay: its HUD fills the top centre with the match card, so title
// and time stand under that card (max(12, 18 s) below it), clear of the target
// lines' badges (from battle_labels_top down); the rest as replay_layout.
inline ReplayLayout battle_replay_layout(int width, int height, double s) {
  ReplayLayout l = replay_layout(width, height, s);
  l.title_center.y = battle_hud_layout(width, s).match_card.bottom() + std::max(12, scaled(18, s));
  l.time_center.y = l.title_center.y + std::max(16, scaled(24, s));
  return l;
}

// "m:ss" of a frame count at 60 frames per second.
inline std::string replay_time(std::uint32_t frames) {
  const std::uint32_t seconds = frames / FPS;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u:%02u", seconds / 60, seconds % 60);
  return buf;
}

}  // namespace wt::layout
