// What the lobby menu and the waiting room use of the main menu object: its
// screen and fonts, its scale check, the background clouds, the modal card and
// input dialog, the player's name and the hosted match server. The main
// menu is one (ui/main_menu_host.h); the lobby screens take it by reference, so they
// run with any implementation (the battle driver's among them).
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "core/config.h"
#include "render/canvas.h"
#include "render/fonts.h"
#include "render/particles.h"
#include "ui/lobby_rules.h"
#include "ui/player_services.h"

namespace wt {

class ComputerOpponent;
class WimzelServer;

// The six fonts of the menu screens, for the current UI scale.
struct MenuFonts {
  Font logo, modal_title, sub, btn, main, small;
};
// The menu fonts for UI scale s (tests measure captions with them).
MenuFonts open_menu_fonts(double s);

class MenuHost {
 public:
  virtual ~MenuHost() = default;

  virtual Canvas& screen() = 0;
  // Follows a change of the UI scale (fonts); true when it changed.
  virtual bool _check_scale() = 0;
  virtual double ui_scale() const = 0;
  virtual MenuFonts fonts() const = 0;
  virtual EffectsManager& effects() = 0;
  virtual const std::string& player_name() const = 0;
  // The player's records: accounts, scores, battles and the room registry.
  virtual PlayerServices& services() = 0;

  // The card of every menu screen, drawn into rect.
  virtual void _draw_modal_card(const SDL_Rect& rect) = 0;
  // A modal text prompt: the trimmed answer, or nothing when cancelled.
  virtual std::optional<std::string> _prompt_input_dialog(const std::string& title,
                                                          const std::string& default_text) = 0;

  // The match server this game hosts, if any; cleanup_server stops and drops it.
  virtual std::unique_ptr<WimzelServer>& active_server() = 0;
  // The computer seated on that server for a battle against it, if any;
  // cleanup_server drops it as well.
  virtual std::unique_ptr<ComputerOpponent>& active_computer() = 0;
  virtual void cleanup_server() = 0;

  // The lobby's computer tab as the player last left it (ui/lobby_rules.h).
  virtual ComputerTabChoices& computer_choices() = 0;
  // Its tab for two players on this machine, likewise.
  virtual CouchTabChoices& couch_choices() = 0;
};

// What every menu card stands on: the background, the clouds (moving on unless
// `still`, the frame before a blocking step) and the card itself in `card`.
inline void draw_menu_card(MenuHost& menu, const SDL_Rect& card, bool still = false) {
  Canvas& c = menu.screen();
  c.clear(BG_COLOR);
  if (!still) menu.effects().update();
  menu.effects().draw_background(c);
  menu._draw_modal_card(card);
}

}  // namespace wt
