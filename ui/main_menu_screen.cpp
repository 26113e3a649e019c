// The main menu screen: five buttons under the title, decorative cubes, clouds.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/translation.h"
#include "core/version.h"
#include "display/display_manager.h"
#include "render/frame_runner.h"
#include "render/icons.h"
#include "ui/focus.h"
#include "ui/lobby.h"
#include "ui/main_menu_host.h"
#include "ui/menu.h"
#include "ui/widgets.h"

namespace wt {
namespace {

// Says what a click does; run() switches on it, so behaviour does not hang on a caption or a
// position.
enum class MenuButton { Solo, MultiLobby, Leaderboard, Settings, Exit };

struct MenuEntry {
  MenuButton key;
  const char* caption;
  const char* icon;
};

// The index ties everything together: entry i supplies the caption, icon and action of buttons[i],
// and the layout's rectangle i is its place. A new entry therefore needs a rectangle in the layout
// and a case in run(). tr_noop leaves the captions untranslated here; run() translates them.
constexpr std::array<MenuEntry, 5> MENU_ENTRIES{{
    {MenuButton::Solo, tr_noop("Solo Turmbau"), "castle"},
    {MenuButton::MultiLobby, tr_noop("Online Multiplayer"), "swords"},
    {MenuButton::Leaderboard, tr_noop("Bestenliste"), "trophy"},
    {MenuButton::Settings, tr_noop("Profil & Einstellungen"), "settings"},
    {MenuButton::Exit, tr_noop("Spiel Beenden"), "log-out"},
}};

constexpr Color TITLE_SHADOW{210, 222, 238};

}  // namespace

// Each pass lays out the buttons, handles the waiting events and draws one frame. The loop ends
// only from inside the event handling: solo, exit, a closed window, a lobby that delivers a match,
// or settings that ask for the end. The leaderboard, and a lobby left without a match, lead back
// into the loop.
MenuResult MainMenu::run() {
  std::vector<PastelButton> buttons;
  for (const MenuEntry& e : MENU_ENTRIES) {
    // The position and size are placeholders; the first pass sets the real rectangle before any
    // event is handled or anything is drawn.
    PastelButton b(0, 0, 10, 10, e.caption, e.icon);
    b.radius = 14;
    buttons.push_back(std::move(b));
  }
  FocusRing focus;
  std::vector<FocusItem> focusable;
  // The build's version as major.minor ("v2.0").
  const std::string version = short_version(game_version());

  for (;;) {
    // Comes before the layout and drawing so that both use the current UI scale, also when it
    // changed without a resize event.
    _check_scale();
    const MainMenuLayout l = main_menu_layout(screen.width(), screen.height(), display_mgr().get_ui_scale());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      buttons[i].text = tr(MENU_ENTRIES[i].caption);  // the language may change in the settings
      buttons[i].rect = l.buttons[i];
      buttons[i].radius = l.radius;
    }
    focusable.clear();
    // Built anew once the rectangles are set, because both the routing of events and the focus
    // drawing below use this list.
    for (PastelButton& b : buttons) focusable.push_back(focus_item(b));
    sound_mgr().update_music();

    for (const SDL_Event& raw : frames::poll_events()) {
      // The focus ring may turn one raw event into others, so the buttons see only what it passes
      // on.
      for (const SDL_Event& event : focus.route(raw, focusable)) {
        if (event.type == SDL_QUIT) return {MenuAction::Exit, {}, {}};
        // The layout l stays as computed at the top of the pass; the buttons move to their new
        // places in the next one.
        follow_resize(event);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
          if (!buttons[i].handle_event(event)) continue;
          switch (MENU_ENTRIES[i].key) {
            case MenuButton::Solo:
              return {MenuAction::Solo, player_name, {}};
            case MenuButton::MultiLobby: {
              MainMenuHost host(*this);
              // The lobby runs its own loop and returns here when it is left. An empty result
              // means that no battle starts and the menu stays open.
              if (auto start = _run_multiplayer_lobby_menu(host)) {
                return {MenuAction::MultiGame, player_name, std::move(start)};
              }
              break;
            }
            case MenuButton::Leaderboard:
              _show_leaderboard();
              break;
            case MenuButton::Settings:
              if (!_show_settings()) return {MenuAction::Exit, {}, {}};
              break;
            case MenuButton::Exit:
              return {MenuAction::Exit, {}, {}};
          }
        }
      }
    }

    // The decoration follows the player's look: their palette, and under calmer
    // motion cubes and title that stand still.
    const DisplayManager& display = display_mgr();
    // Set in every frame because the settings screen, opened from this loop, can change the
    // option.
    cube_renderer.set_color_blind(display.color_blind_mode);
    if (!display.reduce_motion) {
      // The step is per frame, not per second: at 0.4 degrees a cube needs 900 frames for a full
      // turn. Under calmer motion the angles stay where they were.
      for (DecorCube& cube : decor_cubes) cube.angle += cube.rot_speed;
    }
    // Must come before the cubes, since it clears the whole canvas.
    draw_backdrop(/*advance_clouds=*/true);
    // A constant 0 stops both sine waves below: the title rests at offset 0, and each cube at a
    // fixed offset that depends on its x.
    const double t = display.reduce_motion ? 0.0 : static_cast<double>(clock::ticks_ms());
    const int sw = screen.width();
    const int sh = screen.height();
    for (const DecorCube& cube : decor_cubes) {
      const double x = cube.x_rel * sw;
      // Adding x shifts the phase, so cubes in different columns do not bob in step. With t in
      // milliseconds, one swing takes 2 * pi / 0.002, about 3.1 seconds, and reaches 12 * l.m
      // pixels up and down.
      const double y = cube.y_rel * sh + std::sin(t * 0.002 + x) * 12.0 * l.m;
      cube_renderer.draw_cube(screen, cube.shape, {static_cast<int>(x), static_cast<int>(y)}, cube.angle);
    }
    draw_main_menu_header(l, std::sin(t * 0.003) * 4.0 * l.m);
    // Drawn after the cubes, so that a cube drifting into a button's area stays behind it; the
    // focus mark then goes on top of the buttons.
    for (PastelButton& b : buttons) b.draw(screen, font_btn);
    focus.draw(screen, focusable, l.m);
    const std::string footer =
        trf("{title} v{version}  -  Echter 3D-Standard-Cube  -  Pastell Edition", {GAME_TITLE, version});
    screen.draw_text_centered(font_small, footer, TEXT_MUTED, l.center_x, l.footer_y);
    effects.draw_foreground(screen);
    frames::present(screen);
  }
}

// The wave moves the title, its shadow and the subtitle by the same whole number of pixels, so
// they keep their distances. The badge does not use it and stands still.
void MainMenu::draw_main_menu_header(const MainMenuLayout& l, double wave) {
  const double m = l.m;
  const int w = static_cast<int>(wave);
  // At least 2 pixels, so the shadow still shows at small scales. It is drawn first, and the title
  // covers most of it.
  const int shadow = std::max(2, scaled(3, m));
  screen.draw_text_centered(font_logo, GAME_TITLE, TITLE_SHADOW, l.center_x + shadow, l.title_y + w + shadow);
  screen.draw_text_centered(font_logo, GAME_TITLE, ACCENT_COLOR, l.center_x, l.title_y + w);
  screen.draw_text_centered(font_sub, tr("Das bunte Physik-Tower Battle mit 3D-Cubes!"), TEXT_MUTED, l.center_x,
                            l.subtitle_y + w);

  // The badge: user icon and "Eingeloggt: {name}" on a fully rounded white pill.
  const std::string text = trf("Eingeloggt: {name}", {player_name});
  const TextSize size = font_btn.measure(text);
  const int icon = std::max(16, scaled(22, m));
  const int gap = std::max(6, scaled(10, m));
  const int margin = scaled(18, m);
  // The width follows the name: with margin 18, icon 22, gap 10 and a text 150 wide it is 36 + 22
  // + 10 + 150 = 218, so the badge starts 109 pixels left of the centre.
  const SDL_Rect badge{l.center_x - (2 * margin + icon + gap + size.w) / 2, l.badge_top,
                       2 * margin + icon + gap + size.w, l.badge_h};
  screen.fill_rounded_rect(badge, badge.h / 2, PANEL_BG);
  screen.outline_rounded_rect(badge, badge.h / 2, 1, PANEL_BORDER);
  const int mid_y = badge.y + badge.h / 2;
  LucideIcons::draw(screen, "user", {badge.x + margin, mid_y - icon / 2, icon, icon}, ACCENT_COLOR);
  screen.draw_text(font_btn, text, TEXT_COLOR, badge.x + margin + icon + gap, mid_y - size.h / 2);
}

}  // namespace wt
