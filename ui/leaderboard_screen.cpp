// The leaderboard screen: the ten best solo towers on a card.
#include <array>

#include "audio/sound_manager.h"
#include "core/replay_store.h"
#include "core/translation.h"
#include "display/display_manager.h"
#include "render/frame_runner.h"
#include "ui/focus.h"
#include "ui/layout.h"
#include "ui/leaderboard.h"
#include "ui/menu.h"
#include "ui/widgets.h"

namespace wt {

// Per row the path of its replay on this machine (empty: none).
std::vector<std::string> MainMenu::leaderboard_replays(const std::vector<HighscoreEntry>& entries) const {
  std::vector<std::string> out(entries.size());
  if (!show_replay) return out;
  const std::string folder = replay_folder.empty() ? default_replay_folder() : replay_folder;
  for (std::size_t i = 0; i < entries.size() && i < 10; ++i) {
    out[i] = find_replay(folder, entries[i].player_name, entries[i].score, entries[i].height_blocks);
  }
  return out;
}

void MainMenu::draw_replay_buttons(const LeaderboardLayout& l, const std::vector<std::string>& replays,
                                   std::vector<PastelButton>& buttons) {
  bool any = false;
  for (std::size_t i = 0; i < replays.size(); ++i) {
    if (replays[i].empty()) continue;
    buttons[i].rect = l.replay_button(static_cast<int>(i));
    buttons[i].radius = std::max(4, static_cast<int>(8 * l.c));
    buttons[i].draw(screen, font_small);
    any = true;
  }
  if (any) screen.draw_text_centered(font_small, LEADERBOARD_REPLAY_HINT, TEXT_MUTED, screen.width() / 2, l.replay_hint_y);
}

void MainMenu::_show_leaderboard() {
  // Asked once; the list is not refreshed while the screen is open.
  const std::vector<HighscoreEntry> entries = services.get_top_highscores(10);
  // A list that could not be read is not an empty one: the player reads why.
  const std::string unread = services.highscores_error();
  const std::vector<std::string> replays = leaderboard_replays(entries);
  std::vector<PastelButton> replay_buttons(replays.size(), PastelButton(0, 0, 10, 10, "", "play"));
  PastelButton close(0, 0, 10, 10, tr("Schließen"), "x");
  close.radius = 12;
  FocusRing focus;

  for (;;) {
    _check_scale();
    const LeaderboardLayout l = leaderboard_layout(screen.width(), screen.height(), display_mgr().get_ui_scale());
    close.rect = l.close;
    const std::vector<FocusItem> focusable{focus_item(close)};
    sound_mgr().update_music();

    for (const SDL_Event& raw : frames::poll_events()) {
      for (const SDL_Event& event : focus.route(raw, focusable)) {
        // Closing the window here only leaves the leaderboard.
        if (event.type == SDL_QUIT) return;
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) return;
        follow_resize(event);
        if (close.handle_event(event)) return;
        for (std::size_t i = 0; i < replays.size(); ++i) {
          if (!replays[i].empty() && replay_buttons[i].handle_event(event)) show_replay(replays[i]);
        }
      }
    }

    draw_backdrop(/*advance_clouds=*/true);
    _draw_modal_card(l.card);
    const int cx = screen.width() / 2;
    screen.draw_text_centered(font_logo, tr("Bestenliste"), ACCENT_COLOR, cx, l.title_y);
    static constexpr std::array<const char*, 6> headers{tr_noop("Platz"), tr_noop("Spieler"), tr_noop("Modus"),
                                                        tr_noop("Höhe"),  tr_noop("Punkte"),  tr_noop("Datum")};
    for (std::size_t i = 0; i < headers.size(); ++i) {
      screen.draw_text(font_btn, tr(headers[i]), TEXT_COLOR, l.column_x[i], l.header_top);
    }
    screen.fill_rect({l.divider_left, l.divider_y, l.divider_right - l.divider_left, l.divider_w}, PANEL_BORDER);

    if (entries.empty()) {
      const std::vector<std::string> lines = wrap_to_lines(font_main, unread.empty() ? tr(LEADERBOARD_EMPTY) : unread,
                                                           l.divider_right - l.divider_left, 2);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        screen.draw_text_centered(font_main, lines[i], TEXT_MUTED, cx,
                                  l.empty_text_y + static_cast<int>(i) * font_main.measure(lines[i]).h);
      }
    }
    for (std::size_t i = 0; i < entries.size() && i < 10; ++i) {
      const LeaderboardCells row = leaderboard_row(static_cast<int>(i) + 1, entries[i]);
      const int y = l.row_top(static_cast<int>(i));
      const int low = y + l.small_drop;
      screen.draw_text(font_main, row.place, row.podium ? ACCENT_COLOR : TEXT_COLOR, l.column_x[0], y);
      screen.draw_text(font_main, row.name, TEXT_COLOR, l.column_x[1], y);
      screen.draw_text(font_small, row.mode, TEXT_MUTED, l.column_x[2], low);
      screen.draw_text(font_main, row.height, SUCCESS_COLOR, l.column_x[3], y);
      screen.draw_text(font_main, row.score, ACCENT_COLOR, l.column_x[4], y);
      screen.draw_text(font_small, row.date, TEXT_MUTED, l.column_x[5], low);
    }
    draw_replay_buttons(l, replays, replay_buttons);
    close.draw(screen, font_btn);
    focus.draw(screen, focusable, l.c);
    frames::present(screen);
  }
}

}  // namespace wt
