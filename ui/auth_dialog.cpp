// The sign-in dialog: the gate to the game, in login and registration mode.
#include <array>
#include <string>

#include "audio/sound_manager.h"
#include "core/translation.h"
#include "display/display_manager.h"
#include "render/frame_runner.h"
#include "ui/auth.h"
#include "ui/focus.h"
#include "ui/menu.h"
#include "ui/widgets.h"

namespace wt {
namespace {

// Return or keypad Enter, pressed (not held, not Alt+Return, which switches fullscreen).
bool submits(const SDL_Event& e) {
  return e.type == SDL_KEYDOWN && e.key.repeat == 0 && (e.key.keysym.mod & KMOD_ALT) == 0 &&
         (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER);
}

}  // namespace

bool MainMenu::_show_auth_dialog(const std::string& remembered_name) {
  AuthMode mode = AuthMode::Login;
  TextInputField user(0, 0, 10, 10, tr("Benutzername:"), remembered_name, false, 32);
  TextInputField password(0, 0, 10, 10, tr("Passwort:"), "", true, 32);
  TextInputField confirm(0, 0, 10, 10, tr("Passwort wiederholen:"), "", true, 32);
  PastelButton submit(0, 0, 10, 10, "", "lock");
  PastelButton switch_mode(0, 0, 10, 10, "");
  switch_mode.bg_color = {245, 248, 254};
  switch_mode.border_color = {210, 222, 240};
  std::string status;
  Color status_color = TEXT_MUTED;
  // Why the game server is out of reach: on the status line whenever it has
  // nothing else to say, under the title that the game plays on locally.
  const std::string& notice = start_notice;
  const AccountService accounts = AccountService::of(services);
  FocusRing focus;
  // With a remembered name only the password is missing: typing starts there.
  if (!remembered_name.empty()) password.active = true;

  for (;;) {
    _check_scale();
    const bool registering = mode == AuthMode::Register;
    const AuthLayout l = auth_layout(registering, screen.width(), screen.height(), display_mgr().get_ui_scale());
    const AuthTexts texts = auth_texts(mode);
    user.rect = l.user;
    password.rect = l.password;
    confirm.rect = l.confirm;
    submit.rect = l.submit;
    submit.text = texts.submit;
    switch_mode.rect = l.switch_button;
    switch_mode.text = texts.switch_caption;
    std::vector<FocusItem> focusable{focus_item(user), focus_item(password)};
    if (registering) focusable.push_back(focus_item(confirm));
    focusable.push_back(focus_item(submit));
    focusable.push_back(focus_item(switch_mode));
    sound_mgr().update_music();

    for (const SDL_Event& raw : frames::poll_events()) {
      for (const SDL_Event& event : focus.route(raw, focusable)) {
        if (event.type == SDL_QUIT) return false;
        follow_resize(event);
        // Return submits from anywhere in the card (a field drops its typing
        // focus on it first); the focused field gets that focus back when the
        // submit fails, so the player can correct it at once.
        TextInputField* typing = user.active       ? &user
                                 : password.active ? &password
                                 : registering && confirm.active ? &confirm
                                                                 : nullptr;
        const std::array<std::string, 3> before{user.value, password.value, confirm.value};
        user.handle_event(event);
        password.handle_event(event);
        if (registering) confirm.handle_event(event);
        // A message about what was typed goes once the player types again.
        if (before != std::array<std::string, 3>{user.value, password.value, confirm.value}) status.clear();
        if (switch_mode.handle_event(event)) {
          mode = registering ? AuthMode::Login : AuthMode::Register;
          status.clear();
        }
        if (submit.handle_event(event) || submits(event)) {
          AuthOutcome outcome = submit_auth(mode, user.value, password.value, confirm.value, accounts);
          if (outcome.signed_in) {
            current_user = std::move(outcome.signed_in->account);
            player_name = outcome.signed_in->player_name;
            _save_session(player_name);
            return true;
          }
          status = std::move(outcome.message);
          status_color = DANGER_COLOR;
          if (typing != nullptr) typing->active = true;
        }
      }
    }

    draw_backdrop(/*advance_clouds=*/true);
    _draw_modal_card(l.card);
    const int cx = screen.width() / 2;
    screen.draw_text_centered(font_modal_title, texts.title, ACCENT_COLOR, cx, l.title_y);
    screen.draw_text_centered(font_small, tr(notice.empty() ? AUTH_SUBTITLE.data() : AUTH_LOCAL_ONLY.data()),
                              notice.empty() ? TEXT_MUTED : DANGER_COLOR, cx, l.subtitle_y);
    user.draw(screen, font_small, font_main);
    password.draw(screen, font_small, font_main);
    if (registering) confirm.draw(screen, font_small, font_main);
    submit.draw(screen, font_btn);
    switch_mode.draw(screen, font_small);
    focus.draw(screen, focusable, l.c);
    // A long message (a failed check of the server's certificate says why at
    // its end) takes a second line where the card has room for one.
    const std::string& message = status.empty() ? notice : status;
    const std::vector<std::string> lines =
        wrap_to_lines(font_small, message, l.status_room, l.status_second_y > 0 ? 2 : 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      screen.draw_text_centered(font_small, lines[i], status.empty() ? DANGER_COLOR : status_color, cx,
                                i == 0 ? l.status_y : l.status_second_y);
    }
    frames::present(screen);
  }
}

}  // namespace wt
