// The main menu as the lobby screens see it (ui/menu_host.h).
#pragma once

#include "ui/menu.h"
#include "ui/menu_host.h"

namespace wt {

// Passes each call on to the one MainMenu and keeps no state of its own, so what the lobby screens
// change through it is still there in the menu after they close.
class MainMenuHost final : public MenuHost {
 public:
  // Only a reference is kept, so the menu must outlive this object; MainMenu::run makes one on its
  // stack for each lobby visit.
  explicit MainMenuHost(MainMenu& menu) : menu_(menu) {}

  Canvas& screen() override { return menu_.screen; }
  bool _check_scale() override { return menu_._check_scale(); }
  double ui_scale() const override { return menu_.ui_scale; }
  MenuFonts fonts() const override;
  EffectsManager& effects() override { return menu_.effects; }
  const std::string& player_name() const override { return menu_.player_name; }
  PlayerServices& services() override { return menu_.services; }
  void _draw_modal_card(const SDL_Rect& rect) override { menu_._draw_modal_card(rect); }
  std::optional<std::string> _prompt_input_dialog(const std::string& title, const std::string& default_text) override {
    return menu_._prompt_input_dialog(title, default_text);
  }
  // Hands out the owning pointer itself, so a server placed in it belongs to the menu and lives on
  // until cleanup_server.
  std::unique_ptr<WimzelServer>& active_server() override { return menu_.active_server; }
  std::unique_ptr<ComputerOpponent>& active_computer() override { return menu_.active_computer; }
  void cleanup_server() override { menu_.cleanup_server(); }
  ComputerTabChoices& computer_choices() override { return menu_.computer_choices; }
  CouchTabChoices& couch_choices() override { return menu_.couch_choices; }

 private:
  MainMenu& menu_;
};

}  // namespace wt
