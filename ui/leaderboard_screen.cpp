// The leaderboard screen: the ten best solo towers on a card, and beside them
// the tab of the battle ratings a game server keeps.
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
  // Runs parallel to entries: the same index means the same row, and rows without a replay keep an
  // empty string. Without a show_replay callback all stay empty, so no play icon appears.
  std::vector<std::string> out(entries.size());
  if (!show_replay) return out;
  const std::string folder = replay_folder.empty() ? default_replay_folder() : replay_folder;
  // The table draws ten rows, so further entries are not looked up.
  for (std::size_t i = 0; i < entries.size() && i < 10; ++i) {
    // A replay is looked up by the name, score and height shown in the row, as an entry holds no
    // path to it.
    out[i] = find_replay(folder, entries[i].player_name, entries[i].score, entries[i].height_blocks);
  }
  return out;
}

// Expects one button per replay entry. The rectangles are set here while drawing, and the event
// loop of the next frame tests clicks against them. Buttons of rows without a replay are left at
// their placeholder position.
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
  // The hint explains the icons, so it is left out when no row has one.
  if (any) screen.draw_text_centered(font_small, LEADERBOARD_REPLAY_HINT, TEXT_MUTED, screen.width() / 2, l.replay_hint_y);
}

namespace {

constexpr Rgb TAB_ON_FILL{235, 243, 255};

// Called for both tabs each frame with opposite flags, so exactly one of them looks selected.
void mark_tab(PastelButton& tab, bool on) {
  tab.bg_color = on ? TAB_ON_FILL : PANEL_BG;
  tab.border_color = on ? ACCENT_COLOR : PANEL_BORDER;
}

}  // namespace

// Draws the header row even when there are no entries. The text in unread matters only for an
// empty list: it replaces the usual invitation to play with the reason why nothing could be read.
void MainMenu::draw_solo_board(const LeaderboardLayout& l, const std::vector<HighscoreEntry>& entries,
                               const std::string& unread) {
  static constexpr std::array<const char*, 6> headers{tr_noop("Platz"), tr_noop("Spieler"), tr_noop("Modus"),
                                                      tr_noop("Höhe"),  tr_noop("Punkte"),  tr_noop("Datum")};
  for (std::size_t i = 0; i < headers.size(); ++i) {
    screen.draw_text(font_btn, tr(headers[i]), TEXT_COLOR, l.column_x[i], l.header_top);
  }
  screen.fill_rect({l.divider_left, l.divider_y, l.divider_right - l.divider_left, l.divider_w}, PANEL_BORDER);
  if (entries.empty()) {
    const std::vector<std::string> lines = wrap_to_lines(font_main, unread.empty() ? tr(LEADERBOARD_EMPTY) : unread,
                                                         l.divider_right - l.divider_left, 2);
    // Each further line is moved down by its own measured height, starting from empty_text_y.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      screen.draw_text_centered(font_main, lines[i], TEXT_MUTED, screen.width() / 2,
                                l.empty_text_y + static_cast<int>(i) * font_main.measure(lines[i]).h);
    }
  }
  for (std::size_t i = 0; i < entries.size() && i < 10; ++i) {
    const LeaderboardCells row = leaderboard_row(static_cast<int>(i) + 1, entries[i]);
    const int y = l.row_top(static_cast<int>(i));
    // The small font gets a lower top edge so that it sits better beside the main font in the same
    // row.
    const int low = y + l.small_drop;
    screen.draw_text(font_main, row.place, row.podium ? ACCENT_COLOR : TEXT_COLOR, l.column_x[0], y);
    screen.draw_text(font_main, row.name, TEXT_COLOR, l.column_x[1], y);
    screen.draw_text(font_small, row.mode, TEXT_MUTED, l.column_x[2], low);
    screen.draw_text(font_main, row.height, SUCCESS_COLOR, l.column_x[3], y);
    screen.draw_text(font_main, row.score, ACCENT_COLOR, l.column_x[4], y);
    screen.draw_text(font_small, row.date, TEXT_MUTED, l.column_x[5], low);
  }
}

// The ratings in the solo table's columns: place, player, rating, its spread,
// rated battles, and "vorläufig" for a rating that is still a guess.
void MainMenu::draw_rating_board(const LeaderboardLayout& l, const RatingsFetch& fetch) {
  // Five headers for six columns: the last column has no title and holds only the provisional
  // mark.
  static constexpr std::array<const char*, 5> headers{tr_noop("Platz"), tr_noop("Spieler"), tr_noop("Wertung"),
                                                      tr_noop("Spanne"), tr_noop("Duelle")};
  for (std::size_t i = 0; i < headers.size(); ++i) {
    screen.draw_text(font_btn, tr(headers[i]), TEXT_COLOR, l.column_x[i], l.header_top);
  }
  screen.fill_rect({l.divider_left, l.divider_y, l.divider_right - l.divider_left, l.divider_w}, PANEL_BORDER);
  // Taken once per frame, so the checks and the rows below work on the same result even if the
  // fetch finishes meanwhile.
  const std::optional<RatingsFetch::Result> result = fetch.result();
  const int cx = screen.width() / 2;
  if (!result || !result->error.empty() || result->rows.empty()) {
    // The order matters: without a result there is no error to read, and an error must win over
    // the text for an empty board, since a failed fetch may have no rows either.
    const std::string line = !result ? tr(RATINGS_LOADING) : !result->error.empty() ? result->error : tr(RATINGS_EMPTY);
    screen.draw_text_centered(font_main, line, TEXT_MUTED, cx, l.empty_text_y);
    return;
  }
  for (std::size_t i = 0; i < result->rows.size() && i < RATING_BOARD_ROWS; ++i) {
    const RatingBoardRow row = rating_board_row(static_cast<int>(i) + 1, result->rows[i]);
    const int y = l.row_top(static_cast<int>(i));
    const int low = y + l.small_drop;
    screen.draw_text(font_main, row.place, row.podium ? ACCENT_COLOR : TEXT_COLOR, l.column_x[0], y);
    screen.draw_text(font_main, row.name, TEXT_COLOR, l.column_x[1], y);
    // A provisional rating is muted here and also marked in the last column, so it does not look
    // as firm as the others.
    screen.draw_text(font_main, row.rating, row.provisional ? TEXT_MUTED : ACCENT_COLOR, l.column_x[2], y);
    screen.draw_text(font_small, row.spread, TEXT_MUTED, l.column_x[3], low);
    screen.draw_text(font_main, row.games, SUCCESS_COLOR, l.column_x[4], y);
    if (row.provisional) screen.draw_text(font_small, tr("vorläufig"), TEXT_MUTED, l.column_x[5], low);
  }
}

// Runs its own frame loop and returns when the player closes the screen. The scores are asked for
// before the first frame, and the error is read after them because it belongs to the latest query.
// The ratings wait until their tab is pressed.
void MainMenu::_show_leaderboard() {
  // Asked once; the list is not refreshed while the screen is open.
  const std::vector<HighscoreEntry> entries = services.get_top_highscores(10);
  // A list that could not be read is not an empty one: the player reads why.
  const std::string unread = services.highscores_error();
  const std::vector<std::string> replays = leaderboard_replays(entries);
  // Sized like replays so that one index serves both. The position and size are placeholders until
  // draw_replay_buttons() sets them.
  std::vector<PastelButton> replay_buttons(replays.size(), PastelButton(0, 0, 10, 10, "", "play"));
  PastelButton close(0, 0, 10, 10, tr("Schließen"), "x");
  close.radius = 12;
  PastelButton solo_tab(0, 0, 10, 10, tr("Solo"), "user");
  PastelButton ratings_tab(0, 0, 10, 10, tr("Duell-Wertung"), "users");
  solo_tab.radius = ratings_tab.radius = 12;
  bool ratings_shown = false;
  // Asked anew on each visit when the tab is first opened; one still on its way
  // from the last visit is waited for instead.
  if (!ratings_fetch_ || ratings_fetch_->result()) ratings_fetch_ = std::make_unique<RatingsFetch>();
  // The fetch belongs to the menu, not to this call, so one still running survives leaving the
  // screen. Nothing in the loop replaces it, which keeps this reference valid.
  RatingsFetch& ratings = *ratings_fetch_;
  FocusRing focus;

  for (;;) {
    _check_scale();
    // Computed anew each frame after the scale check, and before the events, so that clicks on
    // close and tabs are tested against the current window size.
    const LeaderboardLayout l = leaderboard_layout(screen.width(), screen.height(), display_mgr().get_ui_scale());
    close.rect = l.close;
    solo_tab.rect = l.solo_tab;
    ratings_tab.rect = l.ratings_tab;
    mark_tab(solo_tab, !ratings_shown);
    mark_tab(ratings_tab, ratings_shown);
    // Listed from left to right as they stand on the card. The play icons are not part of the
    // focus ring.
    const std::vector<FocusItem> focusable{focus_item(solo_tab), focus_item(close), focus_item(ratings_tab)};
    sound_mgr().update_music();

    for (const SDL_Event& raw : frames::poll_events()) {
      // The focus ring may replace an input event, so the handlers below look at what it hands
      // back and not at the raw event.
      for (const SDL_Event& event : focus.route(raw, focusable)) {
        // Closing the window here only leaves the leaderboard.
        if (event.type == SDL_QUIT) return;
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) return;
        follow_resize(event);
        if (close.handle_event(event)) return;
        if (solo_tab.handle_event(event)) ratings_shown = false;
        if (ratings_tab.handle_event(event)) {
          ratings_shown = true;
          // Runs on each press of the tab, also when the ratings are already shown, so start() has
          // to cope with repeated calls on one fetch.
          ratings.start(ask_server);
        }
        // The icons are hidden behind the ratings tab and must not react there; a tab press
        // handled just above already counts for this event. Rows without a replay are skipped,
        // because their buttons still have the placeholder rectangle in the window's corner. A
        // path that is not empty also implies that show_replay is set.
        for (std::size_t i = 0; i < replays.size() && !ratings_shown; ++i) {
          if (!replays[i].empty() && replay_buttons[i].handle_event(event)) show_replay(replays[i]);
        }
      }
    }

    // From back to front: backdrop, card, board, buttons, and the focus mark last so that nothing
    // covers it.
    draw_backdrop(/*advance_clouds=*/true);
    _draw_modal_card(l.card);
    screen.draw_text_centered(font_logo, tr("Bestenliste"), ACCENT_COLOR, screen.width() / 2, l.title_y);
    if (ratings_shown) {
      draw_rating_board(l, ratings);
    } else {
      draw_solo_board(l, entries, unread);
      draw_replay_buttons(l, replays, replay_buttons);
    }
    // These three stay visible on both boards, so the player can switch or close from either one.
    for (PastelButton* button : {&solo_tab, &close, &ratings_tab}) button->draw(screen, font_btn);
    focus.draw(screen, focusable, l.c);
    frames::present(screen);
  }
}

}  // namespace wt
