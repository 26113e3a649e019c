// The card under every menu screen, the modal text prompt, the hold-to-confirm
// dialog and the uninstall action. Neither dialog advances the music playlist
// or the clouds: they stand still behind a dialog.
#include "audio/sound_manager.h"
#include "core/clock.h"
#include "core/translation.h"
#include "core/utf8.h"
#include "display/display_manager.h"
#include "render/frame_runner.h"
#include "render/icons.h"
#include "ui/focus.h"
#include "ui/hold_confirm.h"
#include "ui/menu.h"
#include "ui/uninstall.h"
#include "ui/widgets.h"

namespace wt {
namespace {

constexpr Rgb DANGER_ICON{210, 45, 45};
constexpr Color DANGER_TITLE{200, 40, 40};
constexpr Color DANGER_HINT{200, 50, 50};
constexpr Color HOLD_OVERLAY{235, 75, 75, 70};
constexpr Color HOLD_BAR{220, 40, 40};

bool is_key(const SDL_Event& e, SDL_Keycode key) { return e.type == SDL_KEYDOWN && e.key.keysym.sym == key; }

bool contains(const SDL_Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

// The pointer and the left mouse button as the events of each frame leave them,
// starting from SDL's state when the dialog opens. This is the state SDL itself
// polls (it is built from the same events), and scripted input moves it too.
struct PointerState {
  int x = 0, y = 0;
  bool left_down = false;

  PointerState() { left_down = (SDL_GetMouseState(&x, &y) & SDL_BUTTON_LMASK) != 0; }

  void follow(const SDL_Event& e) {
    if (e.type == SDL_MOUSEMOTION) {
      x = e.motion.x;
      y = e.motion.y;
    } else if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.button == SDL_BUTTON_LEFT) {
      x = e.button.x;
      y = e.button.y;
      left_down = e.type == SDL_MOUSEBUTTONDOWN;
    }
  }
};

}  // namespace

void MainMenu::_draw_modal_card(const SDL_Rect& rect) {
  const ModalCardStyle style = modal_card_style(display_mgr().get_ui_scale());
  const SDL_Rect shadow{rect.x + style.shadow_offset, rect.y + style.shadow_offset, rect.w, rect.h};
  screen.fill_rounded_rect(shadow, style.radius, MODAL_CARD_SHADOW);
  screen.fill_rounded_rect(rect, style.radius, PANEL_BG);
  screen.outline_rounded_rect(rect, style.radius, style.border, PANEL_BORDER);
}

std::optional<std::string> MainMenu::_prompt_input_dialog(const std::string& title, const std::string& default_text,
                                                          bool is_password) {
  TextInputField field(0, 0, 10, 10, "", default_text, is_password, 32);
  field.active = true;
  PastelButton ok(0, 0, 10, 10, "OK", "check");
  PastelButton cancel(0, 0, 10, 10, tr("Abbrechen"), "x");
  FocusRing focus;

  for (;;) {
    _check_scale();
    const InputDialogLayout l = input_dialog_layout(screen.width(), screen.height(), display_mgr().get_ui_scale());
    field.rect = l.field;
    ok.rect = l.ok;
    cancel.rect = l.cancel;
    const std::vector<FocusItem> focusable{focus_item(field), focus_item(ok), focus_item(cancel)};

    for (const SDL_Event& raw : frames::poll_events()) {
      for (const SDL_Event& event : focus.route(raw, focusable)) {
        if (event.type == SDL_QUIT || is_key(event, SDLK_ESCAPE)) return std::nullopt;
        follow_resize(event);
        // Return confirms before the field sees it (the field would only drop its focus).
        if (is_key(event, SDLK_RETURN)) return utf8::trim(field.value);
        field.handle_event(event);
        if (ok.handle_event(event)) return utf8::trim(field.value);
        if (cancel.handle_event(event)) return std::nullopt;
      }
    }

    draw_backdrop(/*advance_clouds=*/false);
    _draw_modal_card(l.card);
    screen.draw_text_centered(font_btn, title, ACCENT_COLOR, screen.width() / 2, l.title_y);
    field.draw(screen, font_small, font_main);
    ok.draw(screen, font_btn);
    cancel.draw(screen, font_btn);
    focus.draw(screen, focusable, l.c);
    frames::present(screen);
  }
}

bool MainMenu::_prompt_confirm_dialog(const std::string& title, const std::string& question) {
  PastelButton cancel(0, 0, 10, 10, tr("Abbrechen"), "x");
  cancel.radius = 10;
  PastelButton hold(0, 0, 10, 10, tr("Halten (2s)"), "trash-2", {255, 245, 245}, {255, 235, 235}, {195, 45, 45},
                    {245, 175, 175}, 10);
  HoldConfirm timing;
  PointerState pointer;
  FocusRing focus;
  std::uint64_t last_ms = clock::ticks_ms();

  for (;;) {
    // The frame runner waited for this frame's slot at the last present.
    const std::uint64_t now_ms = clock::ticks_ms();
    const double dt = static_cast<double>(now_ms - last_ms) / 1000.0;
    last_ms = now_ms;
    _check_scale();
    const ConfirmDialogLayout l = confirm_dialog_layout(screen.width(), screen.height(), display_mgr().get_ui_scale());
    cancel.rect = l.cancel;
    hold.rect = l.hold;
    const std::vector<FocusItem> focusable{focus_item(cancel), hold_item(hold)};

    for (const SDL_Event& raw : frames::poll_events()) {
      for (const SDL_Event& event : focus.route(raw, focusable)) {
        if (event.type == SDL_QUIT || is_key(event, SDLK_ESCAPE)) return false;
        follow_resize(event);
        pointer.follow(event);
        if (cancel.handle_event(event)) return false;
      }
    }

    // The hold button takes no events: its state is polled, with 5 pixels of slack.
    // With the keyboard or a gamepad it is held by the press key or A on its focus.
    const SDL_Rect slack{l.hold.x - 5, l.hold.y - 5, l.hold.w + 10, l.hold.h + 10};
    hold.is_hovered = contains(slack, pointer.x, pointer.y);
    const bool held = (hold.is_hovered && pointer.left_down) || focus.hold_down(&hold);
    const HoldConfirm::Step step = timing.step(held, dt);
    if (step.started) sound_mgr().play("click");
    if (step.confirmed) {
      sound_mgr().play("bling");
      return true;
    }
    hold.text = timing.caption();

    draw_backdrop(/*advance_clouds=*/false);
    _draw_modal_card(l.card);
    const int cx = screen.width() / 2;
    const TextSize title_size = font_modal_title.measure(title);
    const int left = cx - (l.icon_size + l.title_gap + title_size.w) / 2;
    LucideIcons::draw(screen, "trash-2", {left, l.icon_top, l.icon_size, l.icon_size}, DANGER_ICON);
    screen.draw_text(font_modal_title, title, DANGER_TITLE, left + l.icon_size + l.title_gap, l.title_top);
    screen.draw_text_centered(font_main, question, TEXT_COLOR, cx, l.question_y);
    screen.draw_text_centered(font_small, tr("Dein Account & Highscores bleiben sicher in der Cloud gespeichert."),
                              TEXT_MUTED, cx, l.note_y);
    if (timing.held()) {
      screen.draw_text_centered(font_small, tr("Gedrückt halten zum Bestätigen..."), DANGER_HINT, cx, l.hint_y);
    } else {
      screen.draw_text_centered(font_small, tr("Zum Bestätigen den roten Button 2 Sekunden gedrückt halten."),
                                TEXT_MUTED, cx, l.hint_y);
    }
    cancel.draw(screen, font_btn);
    hold.draw(screen, font_btn);
    focus.draw(screen, focusable, l.c);
    if (timing.held_seconds() > 0.0) {
      const int w = static_cast<int>(l.hold.w * timing.progress());
      screen.fill_rect({l.hold.x, l.hold.y, w, l.hold.h}, HOLD_OVERLAY);
      screen.fill_rounded_rect({l.hold.x, l.hold.y + l.hold.h - l.bar_h, w, l.bar_h}, 2, HOLD_BAR);
    }
    frames::present(screen);
  }
}

void MainMenu::_trigger_uninstaller() { (void)trigger_uninstaller(); }

}  // namespace wt
