// The settings screen's frame loop: its controls, their effects and the drawing
// of the three tabs. What the controls do and say is in ui/settings_model.h,
// where they sit in ui/settings_layout.h.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "core/play_settings.h"
#include "core/translation.h"
#include "display/display_manager.h"
#include "render/frame_runner.h"
#include "render/icons.h"
#include "ui/controls_tab.h"
#include "ui/focus.h"
#include "ui/layout.h"
#include "ui/menu.h"
#include "ui/settings.h"
#include "ui/settings_layout.h"
#include "ui/settings_model.h"
#include "ui/widgets.h"

namespace wt {
namespace {

constexpr Rgb TAB_ACTIVE_FILL{235, 243, 255};
constexpr Rgb PRESET_ACTIVE_FILL{230, 242, 255};
constexpr Rgb BOX_FILL{246, 250, 255};
constexpr Rgb BAR_TRACK{225, 235, 245};
constexpr Rgb TRACK_PILL_FILL{240, 246, 254};
// Both radii are plain pixels, handed to the drawing calls without going through scaled().
constexpr int BAR_RADIUS = 5;
constexpr int TRACK_PILL_RADIUS = 8;

// Where a text in a box must end: 8·c left of a button beside it, or 16·c
// inside the box's right edge.
int before(const SettingsLayout& l, const SDL_Rect& button) { return button.x - scaled(8, l.c); }
// At c = 1.0 a box at x = 100 with width 400 lets its text run to x = 484.
int inside(const SettingsLayout& l, const SDL_Rect& box) { return box.x + box.w - scaled(16, l.c); }

// The buttons of the sound tab, in the order of SoundAction.
struct ButtonDef {
  // Goes to the button without tr(). The two "Aktiv" entries are only a start value, since place()
  // overwrites them with the translated switch caption.
  const char* caption;
  const char* icon;
};
// The index ties several places together: handle_sound casts it to SoundAction, place() pairs it
// with sound_rects, and draw_sound uses 3 to 5, 9 and 10 directly. An entry added or moved here
// has to be added or moved in all of them.
constexpr std::array<ButtonDef, 11> SOUND_BUTTONS{{
    {"Aktiv", "volume-2"},
    {"", "minus"},
    {"", "plus"},
    {"Jelly Plop", ""},
    {"Bling Chime", ""},
    {"Whoosh", ""},
    {"Aktiv", "music"},
    {"", "minus"},
    {"", "plus"},
    {"", "skip-back"},
    {"", "skip-forward"},
}};
// First button of each volume row. draw_volume_row expects the quieter button at +1 and the louder
// one at +2.
constexpr std::size_t SFX_TOGGLE = 0, MUSIC_TOGGLE = 6;

// The 10 × 10 rectangle at the origin is a start value; place() sets the real one before the first
// event or drawing.
PastelButton button(std::string caption, std::string icon, int radius) {
  PastelButton b(0, 0, 10, 10, std::move(caption), std::move(icon));
  b.radius = radius;
  return b;
}

// Marks the current choice of a group (active tab, selected preset).
void highlight(PastelButton& b, bool on, Rgb active_fill) {
  // Both colours are written in either case, so a button that loses the choice gets its plain look
  // back at the next place().
  b.bg_color = on ? active_fill : PANEL_BG;
  b.border_color = on ? ACCENT_COLOR : PANEL_BORDER;
}

// SDL sends SIZE_CHANGED for size changes made by the program as well as by the user, whereas
// RESIZED comes only for those from outside.
bool is_resize(const SDL_Event& e) {
  return e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
}

// Stay keeps the frame loop running and the other values end run(). Relaunch is consumed by
// run_settings_screen, which turns the remaining two into its bool.
enum class Next { Stay, BackToMenu, EndProgram, Relaunch };

// The language buttons name each language in itself, in the order of Language.
constexpr std::array<const char*, 2> LANGUAGE_NAMES{"Deutsch", "English"};

// One opening of the settings in one language. The buttons of the tabs live as long as the screen,
// but only those of tab_ receive events and are drawn. Buttons store their rectangles, so whatever
// changes the window size, the scale or the tab must be followed by place() before the next event
// is tested or a frame is drawn. A frame goes: place, handle the events, place again, draw.
class SettingsScreen {
 public:
  SettingsScreen(MainMenu& menu, SoundManager& sound, DisplayManager& display);
  // Next::BackToMenu or Next::EndProgram; Next::Relaunch after a language change,
  // for a screen made anew in that language.
  Next run();
  // A screen made after a language change: its message, and the focus ring on
  // the language chosen when the ring was showing.
  void after_language_change(bool ring_visible);
  // Asked after run() has returned, to carry the ring over to the screen that follows a language
  // change.
  bool ring_visible() const { return focus_.visible(); }

 private:
  SettingsLayout layout() const;
  void place(const SettingsLayout& l);
  std::vector<FocusItem> focusable();
  Next handle(const SDL_Event& e);
  Next handle_profile(const SDL_Event& e);
  Next choose_language(Language language);
  void handle_sound(const SDL_Event& e);
  void handle_display(const SDL_Event& e);
  void change_name();
  void change_password();
  void after_display_change(Feedback feedback);

  void draw(const SettingsLayout& l);
  void draw_box(const SettingsLayout& l, const SDL_Rect& box);
  void draw_icon(std::string_view name, BoxPoint at, int size, Rgb color);
  // A text from `at` that must end left of x = right; a longer one ends in "…".
  void draw_text(const Font& font, const std::string& text, Rgb color, BoxPoint at, int right);
  void draw_profile(const SettingsLayout& l);
  void draw_sound(const SettingsLayout& l);
  void draw_volume_row(const SettingsLayout& l, const VolumeRowLayout& row, std::size_t first_button,
                       std::string_view icon, Rgb accent, const std::string& title, int percent);
  void draw_display(const SettingsLayout& l);

  // These four refer to objects owned elsewhere, which must outlive the screen; screen_ is the
  // menu's own canvas.
  MainMenu& menu_;
  SoundManager& sound_;
  DisplayManager& display_;
  Canvas& screen_;

  ProfileView view_;  // read once at opening
  SettingsTab tab_ = SettingsTab::Profile;
  bool password_visible_ = false;
  Feedback feedback_;
  bool fullscreen_caption_;  // what the fullscreen button says (see fullscreen_look)
  // Measured once at construction, for the monitor line of the display tab.
  WindowSize desktop_;

  std::vector<PastelButton> tabs_;
  PastelButton close_;
  PastelButton edit_name_, visibility_, edit_password_, sign_out_, uninstall_;
  // Loaded from the data directory at construction and written back on each click on the ghost
  // button.
  PlaySettings play_;  // "Geist anzeigen"
  PastelButton ghost_;
  std::vector<PastelButton> sound_buttons_;
  PastelButton fullscreen_;
  std::vector<PastelButton> scale_presets_, window_presets_;
  ControlsTab controls_;
  std::vector<PastelButton> languages_;
  FocusRing focus_;
};

// Takes the account, the fullscreen state, the desktop size and the play settings once. Captions
// are translated here and most are not touched again, which is why another language needs a new
// screen rather than another place().
SettingsScreen::SettingsScreen(MainMenu& menu, SoundManager& sound, DisplayManager& display)
    : menu_(menu),
      sound_(sound),
      display_(display),
      screen_(menu.screen),
      view_(profile_view(menu.services.get_account(menu.player_name), menu.player_name)),
      fullscreen_caption_(display.is_fullscreen),
      desktop_(display.detect_desktop_size()),
      close_(button(tr("Schließen"), "check", 12)),
      edit_name_(button(tr("Ändern"), "pencil", 8)),
      visibility_(button("", "", 8)),
      edit_password_(button(tr("Ändern"), "pencil", 8)),
      sign_out_(PastelButton(0, 0, 10, 10, tr("Account wechseln / abmelden"), "log-out", {255, 245, 247},
                             {255, 235, 238}, TEXT_COLOR, {255, 215, 222}, 10)),
      uninstall_(PastelButton(0, 0, 10, 10, tr("Spiel deinstallieren..."), "trash-2", {255, 250, 250}, {255, 235, 235},
                              {190, 80, 80}, {245, 220, 220}, 8)),
      play_(read_play_settings(menu.data_dir())),
      ghost_(button("", "", 8)),
      fullscreen_(button("", "", 10)),
      controls_(menu, display) {
  // The order must be that of SettingsTab, because place() and handle() convert between index and
  // enum value.
  tabs_ = {button(tr("Profil"), "user", 10), button(tr("Sound"), "volume-2", 10),
           button(tr("Anzeige"), "settings", 10), button(tr("Steuerung"), "gamepad-2", 10)};
  for (const ButtonDef& def : SOUND_BUTTONS) sound_buttons_.push_back(button(def.caption, def.icon, 8));
  for (std::size_t i = 0; i < SCALE_PRESETS.size(); ++i) {
    // Index 0 is the automatic preset, the one with an icon; its caption is replaced by place()
    // with the current percentage.
    scale_presets_.push_back(button(tr(SCALE_PRESETS[i].caption.data()), i == 0 ? "maximize-2" : "", 8));
  }
  for (const WindowPreset& preset : WINDOW_PRESETS)
    window_presets_.push_back(button(tr(preset.caption.data()), "monitor", 8));
  // After the constructor no button vector grows, so pointers to its elements, like the one
  // after_language_change hands to the focus ring, stay valid.
  for (const char* name : LANGUAGE_NAMES) languages_.push_back(button(name, "", 8));
}

SettingsLayout SettingsScreen::layout() const {
  // Computed from the current canvas size and scale on each call and not kept. The buttons move
  // only when the result is passed to place().
  return settings_layout(screen_.width(), screen_.height(), display_.get_ui_scale());
}

// Rectangles, captions and looks for this frame.
void SettingsScreen::place(const SettingsLayout& l) {
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    tabs_[i].rect = l.tabs[i];
    highlight(tabs_[i], static_cast<std::size_t>(tab_) == i, TAB_ACTIVE_FILL);
  }
  close_.rect = l.close;

  const ProfileTabLayout& p = l.profile;
  edit_name_.rect = p.edit_name;
  visibility_.rect = p.password_visibility;
  visibility_.text = visibility_caption(password_visible_);
  visibility_.icon_name = visibility_icon(password_visible_);
  edit_password_.rect = p.edit_password;
  sign_out_.rect = p.sign_out;
  uninstall_.rect = p.uninstall;
  ghost_.rect = p.ghost;
  // Caption, icon and colours all derive from play_.show_ghost, so a click needs to change only
  // that flag.
  ghost_.text = play_.show_ghost ? trf("✓ {caption}", {tr("Geist anzeigen")}) : std::string(tr("Geist anzeigen"));
  ghost_.icon_name = play_.show_ghost ? "check" : "eye";
  highlight(ghost_, play_.show_ghost, PRESET_ACTIVE_FILL);
  for (std::size_t i = 0; i < languages_.size(); ++i) {
    languages_[i].rect = p.languages[i];
    // Relies on LANGUAGE_NAMES having the order of Language; choose_language gets its value from
    // the same index.
    highlight(languages_[i], static_cast<std::size_t>(current_language()) == i, PRESET_ACTIVE_FILL);
  }

  const SoundTabLayout& s = l.sound;
  // Must list the rectangles in the order of SOUND_BUTTONS. The test buttons stand between the
  // effects row and the music row, as they do in SoundAction.
  const std::array<SDL_Rect, 11> sound_rects{s.effects.toggle, s.effects.quieter, s.effects.louder,
                                              s.test_buttons[0], s.test_buttons[1], s.test_buttons[2],
                                              s.music.toggle, s.music.quieter, s.music.louder,
                                              s.prev_track, s.next_track};
  for (std::size_t i = 0; i < sound_buttons_.size(); ++i) sound_buttons_[i].rect = sound_rects[i];
  sound_buttons_[SFX_TOGGLE].text = switch_caption(sound_.sfx_enabled);
  sound_buttons_[SFX_TOGGLE].icon_name = sound_.sfx_enabled ? "volume-2" : "volume-x";
  // Only the caption changes with the state; unlike the effects switch, this one keeps its icon.
  sound_buttons_[MUSIC_TOGGLE].text = switch_caption(sound_.music_enabled);

  const DisplayTabLayout& d = l.display;
  const FullscreenLook look = fullscreen_look(fullscreen_caption_, display_.is_fullscreen);
  fullscreen_.rect = d.fullscreen;
  fullscreen_.text = look.caption;
  fullscreen_.icon_name = look.icon;
  fullscreen_.bg_color = look.fill;
  fullscreen_.border_color = look.border;
  fullscreen_.text_color = look.text;
  for (std::size_t i = 0; i < scale_presets_.size(); ++i) {
    scale_presets_[i].rect = d.scale_presets[i];
    // Compared by key, so a setting that matches no entry highlights no button. The window presets
    // work the same way.
    highlight(scale_presets_[i], display_.ui_scale_preset == SCALE_PRESETS[i].key, PRESET_ACTIVE_FILL);
  }
  // Asked anew at each place(), so the button shows what the automatic choice would give now, also
  // while another preset is active.
  scale_presets_[0].text = auto_scale_caption(display_.get_auto_ui_scale());
  for (std::size_t i = 0; i < window_presets_.size(); ++i) {
    window_presets_[i].rect = d.window_presets[i];
    highlight(window_presets_[i], display_.scale_mode == WINDOW_PRESETS[i].key, PRESET_ACTIVE_FILL);
  }
  controls_.place(l);
}

Next SettingsScreen::run() {
  for (;;) {
    // The scale is checked before the rectangles are set, because the events polled below are
    // tested against them.
    menu_._check_scale();
    place(layout());
    // This loop holds the caller until the screen closes, so the music has to be updated from
    // here.
    sound_.update_music();

    for (const SDL_Event& raw : frames::poll_events()) {
      // A slot waiting for its key takes the key before the focus can.
      if (controls_.waiting() && controls_.take_waiting(raw, feedback_)) continue;
      // Routing turns one raw event into a list of events for the controls. focusable() is called
      // for each raw event because an earlier one in the same batch may have switched the tab.
      for (const SDL_Event& event : focus_.route(raw, focusable())) {
        const Next next = handle(event);
        // Leaves in the middle of the batch; the events after this one are not handled by this
        // screen.
        if (next != Next::Stay) return next;
      }
    }

    // The events may have changed the window, the scale or a caption.
    const SettingsLayout l = layout();
    place(l);
    draw(l);
    frames::present(screen_);
  }
}

// ---- events ----------------------------------------------------------------------

// The tabs, the controls of the tab on show and the close button, in screen order.
std::vector<FocusItem> SettingsScreen::focusable() {
  // The same list serves the routing of events and the drawing of the ring, so a control left out
  // here cannot get the focus. It has to match what handle() and draw() do for tab_.
  std::vector<FocusItem> items;
  for (PastelButton& tab : tabs_) items.push_back(focus_item(tab));
  switch (tab_) {
    case SettingsTab::Profile:
      for (PastelButton* b : {&edit_name_, &visibility_, &edit_password_, &ghost_}) items.push_back(focus_item(*b));
      for (PastelButton& b : languages_) items.push_back(focus_item(b));
      for (PastelButton* b : {&sign_out_, &uninstall_}) items.push_back(focus_item(*b));
      break;
    case SettingsTab::Sound:
      for (PastelButton& b : sound_buttons_) items.push_back(focus_item(b));
      break;
    case SettingsTab::Display:
      items.push_back(focus_item(fullscreen_));
      for (PastelButton& b : scale_presets_) items.push_back(focus_item(b));
      for (PastelButton& b : window_presets_) items.push_back(focus_item(b));
      break;
    case SettingsTab::Controls:
      // The controls tab owns its buttons and appends them itself, between the tabs and the close
      // button.
      controls_.add_focusable(items);
      break;
  }
  items.push_back(focus_item(close_));
  return items;
}

Next SettingsScreen::handle(const SDL_Event& e) {
  // Closing the window here only leaves the settings.
  if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)) return Next::BackToMenu;
  if (is_resize(e)) {
    // data1 and data2 are the new width and height. Placing the controls right away means that
    // later events in the batch meet them where they now are.
    display_.handle_resize(e.window.data1, e.window.data2);
    menu_._check_scale();
    place(layout());
  }
  // Close button and tabs come before the tab's own controls, as they work on every tab.
  if (close_.handle_event(e)) return Next::BackToMenu;
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    if (tabs_[i].handle_event(e)) {
      // Returning right after the switch keeps this click from also reaching a control of the new
      // tab.
      tab_ = static_cast<SettingsTab>(i);
      place(layout());
      return Next::Stay;
    }
  }
  switch (tab_) {
    case SettingsTab::Profile:
      return handle_profile(e);
    case SettingsTab::Sound:
      handle_sound(e);
      break;
    case SettingsTab::Display:
      handle_display(e);
      break;
    case SettingsTab::Controls:
      // An empty result leaves feedback_ as it was, so the last message stays until there is a new
      // one.
      if (std::optional<Feedback> said = controls_.handle(e)) feedback_ = std::move(*said);
      break;
  }
  return Next::Stay;
}

Next SettingsScreen::handle_profile(const SDL_Event& e) {
  // The result of _logout() decides where to go: true leads back to the menu, false ends the
  // program.
  if (sign_out_.handle_event(e)) return menu_._logout() ? Next::BackToMenu : Next::EndProgram;
  // The && opens the question only once the button has taken the event. Declining falls through to
  // the tests below.
  if (uninstall_.handle_event(e) && menu_._prompt_confirm_dialog(tr("Wimzel Towers deinstallieren"),
                                                                 tr("Möchtest du Wimzel Towers komplett entfernen?"))) {
    // Started before leaving; EndProgram then makes run_settings_screen return false.
    menu_._trigger_uninstaller();
    return Next::EndProgram;
  }
  for (std::size_t i = 0; i < languages_.size(); ++i) {
    if (languages_[i].handle_event(e)) return choose_language(static_cast<Language>(i));
  }
  if (ghost_.handle_event(e)) {
    // The flag flips before the write and keeps its new value if the write fails; the outcome
    // shows in the message and its colour.
    play_.show_ghost = !play_.show_ghost;
    const bool saved = write_play_settings(menu_.data_dir(), play_);
    const char* said = play_.show_ghost ? tr("Dein bester Turm baut ab dem nächsten Spiel als Geist mit.")
                                        : tr("Kein Geist mehr.");
    feedback_ = {saved ? said : tr("Die Einstellung konnte nicht gespeichert werden."),
                 saved ? SUCCESS_COLOR : DANGER_COLOR};
  } else if (visibility_.handle_event(e)) {
    // Only the flag changes here. Caption and icon follow at the next place(), the password line
    // at the next drawing.
    password_visible_ = !password_visible_;
  } else if (edit_name_.handle_event(e)) {
    change_name();
  } else if (edit_password_.handle_event(e)) {
    change_password();
  }
  return Next::Stay;
}

// Applies at once: the choice is remembered in the display settings, and the
// screen is made anew so that every caption is in the new language.
Next SettingsScreen::choose_language(Language language) {
  // Also sounds when the current language is picked again, which has no other effect.
  sound_.play("click");
  if (language == current_language()) return Next::Stay;
  // Comes first, so that the window decorations and the captions of the next screen are made with
  // the new language in effect.
  use_language(language);
  // Has to be set before save_settings(), which is given no argument and so can store only what
  // the manager holds.
  display_.language = std::string(language_code(language));
  display_.save_settings();
  display_.set_window_decorations();
  return Next::Relaunch;
}

void SettingsScreen::after_language_change(bool ring_visible) {
  feedback_ = {tr("Sprache: Deutsch"), SUCCESS_COLOR};
  // The buttons of a fresh screen still have their 10 × 10 start rectangles; they need real ones
  // before the ring is shown on one.
  place(layout());
  if (ring_visible) focus_.show(focusable(), &languages_[static_cast<std::size_t>(current_language())]);
}

void SettingsScreen::change_name() {
  // The dialog starts with the current name, so confirming it untouched comes back as an unchanged
  // name and asks nothing.
  const auto answer = menu_._prompt_input_dialog(tr("Neuen Benutzernamen eingeben:"), view_.name);
  const AccountChange change = apply_new_name(menu_.services, view_, answer);
  if (change.applied) {
    sound_.play("bling");
    // view_.name now holds the accepted, trimmed name. Player name, user record and session must
    // all take it over: the constructor looks up the account by menu.player_name, so with the old
    // name the next opening would not ask for the renamed account.
    menu_.player_name = view_.name;
    // current_user can be empty; then there is no record to update.
    if (menu_.current_user) menu_.current_user->username = view_.name;
    menu_._save_session(view_.name);
  }
  // Without feedback, for example after a cancelled dialog, the previous message stays.
  if (change.feedback) feedback_ = *change.feedback;
}

void SettingsScreen::change_password() {
  // Starts empty, unlike the name dialog, and is_password marks the input as a password.
  const auto answer = menu_._prompt_input_dialog(tr("Neues Passwort eingeben:"), "", /*is_password=*/true);
  const AccountChange change = apply_new_password(menu_.services, view_, answer);
  if (change.applied) {
    sound_.play("bling");
    // Keeps the record in memory in step with the shown password. The session is saved under the
    // name, which has not changed, so it needs no saving here.
    if (menu_.current_user) menu_.current_user->password_plain = view_.password;
  }
  if (change.feedback) feedback_ = *change.feedback;
}

void SettingsScreen::handle_sound(const SDL_Event& e) {
  for (std::size_t i = 0; i < sound_buttons_.size(); ++i) {
    // The first button that takes the event ends the search, so one press triggers at most one
    // action. Captions and bars need no update here, as they are read from the sound manager at
    // the next place() and drawing.
    if (sound_buttons_[i].handle_event(e)) {
      (void)apply_sound_action(sound_, static_cast<SoundAction>(i));
      return;
    }
  }
}

// A change moves the controls (new window size or scale), so the press that
// made it goes to no other control.
void SettingsScreen::handle_display(const SDL_Event& e) {
  if (fullscreen_.handle_event(e)) {
    // fullscreen_caption_ goes in by reference and is updated along with the mode. The window
    // presets do the same, while a scale preset leaves it alone.
    after_display_change(apply_fullscreen_toggle(display_, fullscreen_caption_));
    return;
  }
  for (std::size_t i = 0; i < scale_presets_.size(); ++i) {
    if (scale_presets_[i].handle_event(e)) {
      // scale_presets_ was filled from SCALE_PRESETS in order, so one index fits both;
      // window_presets_ and WINDOW_PRESETS match in the same way.
      after_display_change(apply_scale_preset(display_, SCALE_PRESETS[i]));
      return;
    }
  }
  for (std::size_t i = 0; i < window_presets_.size(); ++i) {
    if (window_presets_[i].handle_event(e)) {
      after_display_change(apply_window_preset(display_, WINDOW_PRESETS[i], fullscreen_caption_));
      return;
    }
  }
}

// Every display change rebuilds the menu fonts for the scale it leads to.
void SettingsScreen::after_display_change(Feedback feedback) {
  feedback_ = std::move(feedback);
  menu_._init_fonts();
  // Later events of the same batch are then tested against the moved rectangles.
  place(layout());
}

// ---- drawing ---------------------------------------------------------------------

void SettingsScreen::draw(const SettingsLayout& l) {
  // Painted from back to front: backdrop, card, tabs, the content of the tab on show, feedback,
  // close button and last the focus ring, so that nothing covers it.
  menu_.draw_backdrop(/*advance_clouds=*/true);
  menu_._draw_modal_card(l.card);
  for (PastelButton& tab : tabs_) tab.draw(screen_, menu_.font_btn);
  switch (tab_) {
    case SettingsTab::Profile:
      draw_profile(l);
      break;
    case SettingsTab::Sound:
      draw_sound(l);
      break;
    case SettingsTab::Display:
      draw_display(l);
      break;
    case SettingsTab::Controls:
      controls_.draw(l, screen_);
      break;
  }
  if (!feedback_.text.empty()) {
    screen_.draw_text_centered(menu_.font_small, feedback_.text, feedback_.color, l.center_x, l.feedback_y);
  }
  close_.draw(screen_, menu_.font_btn);
  // Uses a fresh list, because the tab may have changed since the events were routed.
  focus_.draw(screen_, focusable(), l.c);
}

void SettingsScreen::draw_box(const SettingsLayout& l, const SDL_Rect& box) {
  // The fill goes first; the other way round it would paint over the one pixel outline.
  screen_.fill_rounded_rect(box, l.box_radius, BOX_FILL);
  screen_.outline_rounded_rect(box, l.box_radius, 1, PANEL_BORDER);
}

void SettingsScreen::draw_icon(std::string_view name, BoxPoint at, int size, Rgb color) {
  LucideIcons::draw(screen_, name, {at.x, at.y, size, size}, color);
}

void SettingsScreen::draw_text(const Font& font, const std::string& text, Rgb color, BoxPoint at, int right) {
  // `right` is an x coordinate but the call wants a width: a text from x = 148 that must end at
  // 392 gets 244 pixels.
  screen_.draw_text_within(font, text, color, at.x, at.y, right - at.x);
}

void SettingsScreen::draw_profile(const SettingsLayout& l) {
  const ProfileTabLayout& p = l.profile;
  const SDL_Rect& a = p.account_box;
  draw_box(l, a);
  draw_icon("user", l.in_box(a, 16, 14), l.box_icon, ACCENT_COLOR);
  draw_text(menu_.font_btn, trf("Name: {name}", {view_.name}), TEXT_COLOR, l.in_box(a, 48, 14), before(l, p.edit_name));
  const int inset = scaled(16, l.c);
  // A line one pixel high between the name and the password, kept 16·c away from both sides of the
  // box. Only the y of in_box is used.
  screen_.fill_rect({a.x + inset, l.in_box(a, 0, 56).y, a.w - 2 * inset, 1}, PANEL_BORDER);
  draw_icon("lock", l.in_box(a, 16, 70), l.box_icon, ACCENT_PINK);
  // May run to the inner edge of the box, while the name above has to stop at its edit button.
  draw_text(menu_.font_btn, password_line(view_, password_visible_), TEXT_COLOR, l.in_box(a, 48, 70),
            inside(l, a));
  edit_name_.draw(screen_, menu_.font_small);
  visibility_.draw(screen_, menu_.font_small);
  edit_password_.draw(screen_, menu_.font_small);

  const SDL_Rect& s = p.stats_box;
  draw_box(l, s);
  // The left edge of the first language button limits all three statistics lines, so a long number
  // is shortened instead of running under the buttons.
  const int stats_end = before(l, p.languages[0]);
  draw_text(menu_.font_main, best_height_line(view_), SUCCESS_COLOR, l.in_box(s, 20, 16), stats_end);
  draw_text(menu_.font_main, total_score_line(view_), ACCENT_COLOR, l.in_box(s, 20, 48), stats_end);
  draw_text(menu_.font_small, rounds_line(view_), TEXT_MUTED, l.in_box(s, 20, 82), stats_end);
  draw_text(menu_.font_small, tr("Sprache"), TEXT_MUTED, p.language_caption, inside(l, s));
  for (PastelButton& b : languages_) b.draw(screen_, menu_.font_small);
  ghost_.draw(screen_, menu_.font_small);

  sign_out_.draw(screen_, menu_.font_btn);
  uninstall_.draw(screen_, menu_.font_small);
}

// Draws one box with the three buttons that start at first_button. The percentage comes in ready
// made, already 0 for a row that is switched off, so text and bar agree.
void SettingsScreen::draw_volume_row(const SettingsLayout& l, const VolumeRowLayout& row, std::size_t first_button,
                                     std::string_view icon, Rgb accent, const std::string& title, int percent) {
  draw_box(l, row.box);
  draw_icon(icon, l.in_box(row.box, 16, 14), l.box_icon, accent);
  draw_text(menu_.font_btn, title, TEXT_COLOR, l.in_box(row.box, 46, 14),
            before(l, sound_buttons_[first_button].rect));
  sound_buttons_[first_button].draw(screen_, menu_.font_small);
  draw_text(menu_.font_small, volume_line(percent), TEXT_MUTED, l.in_box(row.box, 20, 56),
            inside(l, row.box));
  screen_.fill_rounded_rect(row.bar, BAR_RADIUS, BAR_TRACK);
  const int filled = bar_fill_width(row.bar.w, percent);
  // A bar 200 pixels wide at 80 % is filled for 160. At 0 nothing is drawn over the track, since a
  // rounded rectangle needs some width.
  if (filled > 0) screen_.fill_rounded_rect({row.bar.x, row.bar.y, filled, row.bar.h}, BAR_RADIUS, accent);
  sound_buttons_[first_button + 1].draw(screen_, menu_.font_btn);
  sound_buttons_[first_button + 2].draw(screen_, menu_.font_btn);
}

void SettingsScreen::draw_sound(const SettingsLayout& l) {
  const SoundTabLayout& s = l.sound;
  draw_volume_row(l, s.effects, SFX_TOGGLE, "volume-2", ACCENT_COLOR, tr("Sound-Effekte (SFX)"),
                  volume_percent(sound_.sfx_volume, sound_.sfx_enabled));

  draw_box(l, s.tests_box);
  draw_text(menu_.font_small, tr("Effekte Probehören:"), TEXT_MUTED, l.in_box(s.tests_box, 20, 12),
            inside(l, s.tests_box));
  // TestJelly, TestBling and TestWhoosh, by their SoundAction values.
  for (std::size_t i = 3; i < 6; ++i) sound_buttons_[i].draw(screen_, menu_.font_small);

  draw_volume_row(l, s.music, MUSIC_TOGGLE, "music", ACCENT_PINK, tr("Hintergrundmusik"),
                  volume_percent(sound_.music_volume, sound_.music_enabled));
  // PrevTrack; its counterpart NextTrack is number 10, drawn after the pill that sits with them.
  sound_buttons_[9].draw(screen_, menu_.font_small);
  screen_.fill_rounded_rect(s.track_pill, TRACK_PILL_RADIUS, TRACK_PILL_FILL);
  screen_.outline_rounded_rect(s.track_pill, TRACK_PILL_RADIUS, 1, PANEL_BORDER);
  // Translated first and shortened afterwards, so the limit of 30 characters applies to the text
  // that is shown.
  screen_.draw_text_centered(menu_.font_small, track_caption(translate(sound_.current_track_title)), ACCENT_COLOR,
                             s.track_pill.x + s.track_pill.w / 2, s.track_pill.y + s.track_pill.h / 2);
  sound_buttons_[10].draw(screen_, menu_.font_small);
}

void SettingsScreen::draw_display(const SettingsLayout& l) {
  const DisplayTabLayout& d = l.display;
  const SDL_Rect& f = d.fullscreen_box;
  draw_box(l, f);
  draw_icon("eye", l.in_box(f, 18, 14), l.box_icon, ACCENT_COLOR);
  draw_text(menu_.font_btn, tr("Vollbildmodus (F11)"), TEXT_COLOR, l.in_box(f, 48, 14), before(l, d.fullscreen));
  draw_text(menu_.font_small, monitor_line(desktop_.w, desktop_.h), TEXT_MUTED, l.in_box(f, 20, 44),
            before(l, d.fullscreen));
  fullscreen_.draw(screen_, menu_.font_small);

  const SDL_Rect& s = d.scale_box;
  draw_box(l, s);
  draw_icon("maximize-2", l.in_box(s, 18, 14), l.box_icon, ACCENT_COLOR);
  draw_text(menu_.font_btn, tr("GUI- & Elementgröße (Skalierung)"), TEXT_COLOR, l.in_box(s, 48, 14), inside(l, s));
  // Gets both the applied and the requested scale, so that the line can say when the window is too
  // small for the choice.
  draw_text(menu_.font_small, current_scale_line(display_.get_ui_scale(), display_.get_requested_ui_scale()),
            TEXT_MUTED, l.in_box(s, 20, 42), inside(l, s));
  for (PastelButton& b : scale_presets_) b.draw(screen_, menu_.font_small);

  const SDL_Rect& w = d.window_box;
  draw_box(l, w);
  // Sized apart from box_icon: 20·c but at least 14 pixels, a limit reached at about the smallest
  // card scale of 0.7.
  draw_icon("monitor", l.in_box(w, 18, 12), std::max(14, scaled(20, l.c)), ACCENT_COLOR);
  draw_text(menu_.font_btn, tr("Fenstergröße (Fenstermodus)"), TEXT_COLOR, l.in_box(w, 46, 12), inside(l, w));
  // Takes the size from the canvas at each drawing, so the numbers follow a resize, unlike the
  // monitor size above.
  draw_text(menu_.font_small, window_size_line(screen_.width(), screen_.height()), TEXT_MUTED, l.in_box(w, 20, 36),
            inside(l, w));
  for (PastelButton& b : window_presets_) b.draw(screen_, menu_.font_small);
}

}  // namespace

// Runs one SettingsScreen after another until one ends with something other than Relaunch. Returns
// true to go back to the menu and false when the program is to end.
bool run_settings_screen(MainMenu& menu, SoundManager& sound, DisplayManager& display) {
  bool relaunched = false;
  bool ring_visible = false;
  for (;;) {
    // Built inside the loop, so each pass destroys the old screen and reads everything again. The
    // new one opens on the profile tab, where the language buttons are, with the password masked.
    SettingsScreen screen(menu, sound, display);
    if (relaunched) screen.after_language_change(ring_visible);
    const Next next = screen.run();
    if (next != Next::Relaunch) return next == Next::BackToMenu;
    relaunched = true;
    // Must be read here, before the screen goes out of scope at the end of the pass.
    ring_visible = screen.ring_visible();
  }
}

bool MainMenu::_show_settings() { return run_settings_screen(*this, sound_mgr(), display_mgr()); }

}  // namespace wt
