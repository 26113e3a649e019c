/*
 * Sets up and maintains what the menu screens share: the player's records, the fonts for the
 * current scale, the remembered session and the hosted server. The public constructors all end in
 * one private constructor, which loads the fonts. After that, _check_scale keeps fonts and cube
 * sizes in step with the display, and the screens call it as they run.
 */
#include "ui/menu.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/config.h"
#include "display/controls.h"
#include "display/display_manager.h"
#include "net/computer_opponent.h"
#include "net/server.h"
#include "ui/menu_host.h"
#include "ui/session.h"

namespace wt {

MainMenu::MainMenu(Canvas& screen_) : MainMenu(screen_, db(), DATA_DIR(), BASE_DIR()) {}

MainMenu::MainMenu(Canvas& screen_, DatabaseManager& database_, std::string data_dir, std::string base_dir)
    : MainMenu(screen_, database_services(database_), nullptr, std::move(data_dir), std::move(base_dir)) {}

MainMenu::MainMenu(Canvas& screen_, PlayerServices& services_, std::string data_dir, std::string base_dir)
    : MainMenu(screen_, nullptr, &services_, std::move(data_dir), std::move(base_dir)) {}

// Exactly one of owned and services_ must be set, as there is no check for neither. The services
// reference binds to own_services_, so that member has to stay declared before it in the class.
MainMenu::MainMenu(Canvas& screen_, std::unique_ptr<PlayerServices> owned, PlayerServices* services_,
                   std::string data_dir, std::string base_dir)
    : screen(screen_),
      own_services_(std::move(owned)),
      services(services_ != nullptr ? *services_ : *own_services_),
      effects(screen_),
      cube_renderer(screen_),
      data_dir_(std::move(data_dir)),
      base_dir_(std::move(base_dir)) {
  _init_fonts();
  const EnvSettings& env = env_settings();
  if (!env.game_server_host.empty()) {
    // Host and port are captured by copy, so the function depends neither on the settings object
    // nor on this menu.
    ask_server = [host = env.game_server_host, port = env.game_server_port](const Message& request) {
      return ask_game_server(host, port, request, GAME_SERVER_TIMEOUT);
    };
  }
}

// Defined here because the header only forward-declares the server and computer opponent types,
// and destroying their unique_ptrs needs the full definitions included above.
MainMenu::~MainMenu() = default;

MenuFonts open_menu_fonts(double s) {
  // Sizes in pixels (TTF point sizes at 72 dpi), each with a floor for small scales.
  const auto make = [s](int floor_px, double design_px, bool bold) {
    // The floor wins at small scales: at 0.5 the button font would be about 9 pixels and is opened
    // at 12, while the logo's 25 is above its floor of 24.
    return Font::open(UI_FONT_FAMILIES, std::max(floor_px, scaled(design_px, s)), bold);
  };
  return {make(24, 50, true), make(18, 30, true),  make(13, 20, false),
          make(12, 19, true), make(11, 17, false), make(10, 15, false)};
}

void MainMenu::_init_fonts() {
  const double s = display_mgr().get_ui_scale();
  // Remembers the scale the fonts were made for, which _check_scale compares against.
  ui_scale = s;
  MenuFonts f = open_menu_fonts(s);
  font_logo = std::move(f.logo);
  font_modal_title = std::move(f.modal_title);
  font_sub = std::move(f.sub);
  font_btn = std::move(f.btn);
  font_main = std::move(f.main);
  font_small = std::move(f.small);
}

bool MainMenu::_check_scale() {
  const double s = display_mgr().get_ui_scale();
  // The comparison is with the scale last applied, not with the previous frame's, so small changes
  // add up: from 1.0, a step to 1.004 is ignored and a further one to 1.008 takes effect.
  if (std::abs(s - ui_scale) <= 0.005) return false;
  _init_fonts();
  cube_renderer.set_block_size(scaled(BLOCK_SIZE, s), std::max(16, scaled(22, s)));
  return true;
}

bool MainMenu::start_session() {
  // The user-name field holds 32 characters; a longer remembered name is cut to fit.
  return _show_auth_dialog(session::load_name(data_dir_, base_dir_, 32).value_or(""));
}

std::string MainMenu::controls_file() const {
  return (std::filesystem::path(data_dir_) / CONTROLS_SETTINGS_NAME).string();
}

std::string MainMenu::controls_fallback_file() const {
  return (std::filesystem::path(base_dir_) / CONTROLS_SETTINGS_NAME).string();
}

// The result is dropped on purpose: a failed save does not interrupt the sign-in.
void MainMenu::_save_session(const std::string& username) { (void)session::save_name(data_dir_, username); }

// The hosted server is stopped while the account is still signed in. The session files go before
// the dialog opens, and the dialog gets no remembered name.
bool MainMenu::_logout() {
  cleanup_server();
  current_user.reset();
  services.sign_out();
  player_name = "Gast";
  session::remove_files(data_dir_, base_dir_);
  return _show_auth_dialog();
}

// May be called with nothing running, or twice in a row, because empty pointers are skipped or
// reset without effect.
void MainMenu::cleanup_server() {
  if (active_server) active_server->stop();
  active_server.reset();
  active_computer.reset();  // its connection ended with the server; this joins its thread
}

void MainMenu::follow_resize(const SDL_Event& event) {
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    // The display manager must hear of the new size first, since _check_scale reads the scale from
    // it.
    display_mgr().handle_resize(event.window.data1, event.window.data2);
    _check_scale();
  }
}

void MainMenu::draw_backdrop(bool advance_clouds) {
  screen.clear(BG_COLOR);
  // With false the clouds are still drawn, but at the positions they had.
  if (advance_clouds) effects.update();
  effects.draw_background(screen);
}

}  // namespace wt
