/*
 * Turns account, sound and display state into the texts and looks of the settings screen, and
 * turns a click into calls on the account services, the sound manager or the display manager. The
 * caption functions only read their arguments and the current translation; changes happen in the
 * apply_ functions, through the references passed in. A new name or password reaches the
 * ProfileView only after the service reports success, so a refused change leaves the shown values
 * alone. The fullscreen caption state belongs to the caller and is written back by reference.
 */
#include "ui/settings_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/sound_manager.h"
#include "core/translation.h"
#include "core/utf8.h"
#include "ui/player_services.h"
#include "display/display_manager.h"

namespace wt {
namespace {

constexpr std::string_view BULLET = "•";
constexpr std::size_t TRACK_TITLE_MAX = 30;  // characters shown whole
constexpr std::size_t TRACK_TITLE_CUT = 28;  // characters kept of a longer title

constexpr Rgb FULLSCREEN_ON_FILL{235, 250, 242};
constexpr Rgb FULLSCREEN_ON_TEXT{30, 115, 60};

Feedback result_feedback(const AccountResult& r) { return {r.message, r.ok ? SUCCESS_COLOR : DANGER_COLOR}; }

}  // namespace

// ---- profile -------------------------------------------------------------------

ProfileView profile_view(const std::optional<AccountRecord>& account, std::string_view player_name) {
  ProfileView v;
  // An account with an empty username falls back to the player's name as well. The test for an
  // account must come first, because the fields can be read only when there is one.
  v.name = account && !account->username.empty() ? account->username : std::string(player_name);
  v.password = account && !account->password_plain.empty() ? account->password_plain
                                                            : std::string(PASSWORD_PLACEHOLDER);
  if (account) {
    // A NaN or infinite record would otherwise be printed as "nan" or "inf" by best_height_line.
    v.best_height = std::isfinite(account->best_height) ? account->best_height : 0.0;
    v.total_score = account->total_score;
    v.games_played = account->games_played;
    v.wins = account->wins;
  }
  return v;
}

std::string masked_password(std::string_view password) {
  // Counts characters, not bytes: "größe" is five characters in seven bytes and gives five
  // bullets. Above the cap the length no longer shows, so 17 and 40 characters look alike.
  const std::size_t n = std::min(utf8::length(password), MAX_MASK_BULLETS);
  std::string out;
  out.reserve(n * BULLET.size());
  for (std::size_t i = 0; i < n; ++i) out += BULLET;
  return out;
}

std::string password_line(const ProfileView& view, bool visible) {
  return trf("Passwort: {password}", {visible ? view.password : masked_password(view.password)});
}

std::string_view visibility_caption(bool visible) { return visible ? tr("Verbergen") : tr("Anzeigen"); }
std::string_view visibility_icon(bool visible) { return visible ? "eye-off" : "eye"; }

std::string best_height_line(const ProfileView& view) {
  char number[32];
  // A number too long for the buffer is cut by snprintf, which still ends the text with a zero
  // byte.
  std::snprintf(number, sizeof number, "%.1f", view.best_height);
  return trf("Rekord-Höhe: {height} Blöcke", {number});
}

std::string total_score_line(const ProfileView& view) {
  return trf("Gesamtpunkte: {score}", {std::to_string(view.total_score)});
}

std::string rounds_line(const ProfileView& view) {
  return trf("Gespielte Runden: {games}   |   Siege: {wins}",
             {std::to_string(view.games_played), std::to_string(view.wins)});
}

AccountChange apply_new_name(PlayerServices& services, ProfileView& view, const std::optional<std::string>& answer) {
  if (!answer) return {};
  // Trimmed before the comparison, so " Anna " typed for "Anna" counts as unchanged.
  const std::string name = utf8::trim(*answer);
  if (name.empty() || name == view.name) return {};
  // The call needs the old name too, so view.name may be overwritten only after it.
  const AccountResult r = services.change_username(view.name, name);
  if (r.ok) view.name = name;
  return {r.ok, result_feedback(r)};
}

AccountChange apply_new_password(PlayerServices& services, ProfileView& view, const std::optional<std::string>& answer) {
  if (!answer) return {};
  const std::string password = utf8::trim(*answer);
  if (password.empty()) return {};
  // The answer is not compared with the shown password, which may be just the placeholder; an
  // unchanged one goes to the service too.
  const AccountResult r = services.change_password(view.name, password);
  if (r.ok) view.password = password;
  return {r.ok, result_feedback(r)};
}

// ---- sound ---------------------------------------------------------------------

double volume_step(double volume, int direction) {
  const double next = std::clamp(volume + 0.1 * direction, 0.0, 1.0);
  // Rounding stops the binary error of 0.1 from piling up over many clicks: 0.2 + 0.1 =
  // 0.30000000000000004 becomes 0.3 again.
  return std::round(next * 100.0) / 100.0;
}

int whole_percent(double fraction) {
  // std::clamp does not stop a NaN, and converting one to int is undefined behaviour, so such
  // values leave here.
  if (!std::isfinite(fraction)) return 0;
  // Bounded well inside int; the nudge keeps 0.29 · 100 = 28.999... at 29.
  return static_cast<int>(std::trunc(std::clamp(fraction, -1e6, 1e6) * 100.0 + 1e-9));
}

int volume_percent(double volume, bool enabled) { return enabled ? whole_percent(volume) : 0; }

int bar_fill_width(int bar_width, int percent) {
  // Multiplies in long long so that a wide bar cannot overflow, and before dividing so that
  // nothing is lost: 250 pixels at 33 % are 8250 / 100 = 82, while 33 / 100 alone would be 0.
  return static_cast<int>(static_cast<long long>(bar_width) * std::clamp(percent, 0, 100) / 100);
}

std::string volume_line(int percent) { return trf("Lautstärke: {percent}%", {std::to_string(percent)}); }

std::string_view switch_caption(bool on) { return on ? tr("Aktiv") : tr("Stumm"); }

std::string track_caption(std::string_view title) {
  const std::string valid = utf8::valid_only(title);
  if (utf8::length(valid) <= TRACK_TITLE_MAX) return valid;
  // A title of 31 characters becomes 28 plus three dots, so a cut caption is 31 characters long,
  // while one of 30 stays whole.
  return std::string(utf8::prefix(valid, TRACK_TITLE_CUT)) + "...";
}

std::string apply_sound_action(SoundManager& sound, SoundAction action) {
  switch (action) {
    case SoundAction::ToggleEffects:
      sound.set_sfx_enabled(!sound.sfx_enabled);
      // The flag is read again after the setter: the click confirms switching on, and switching
      // off stays silent.
      return sound.sfx_enabled ? sound.play("click") : std::string();
    case SoundAction::EffectsQuieter:
    case SoundAction::EffectsLouder:
      sound.set_sfx_volume(volume_step(sound.sfx_volume, action == SoundAction::EffectsLouder ? 1 : -1));
      // Played after the setter, so that the click can be heard at the new volume.
      return sound.play("click");
    case SoundAction::TestJelly:
      return sound.play("jelly");
    case SoundAction::TestBling:
      return sound.play("bling");
    case SoundAction::TestWhoosh:
      return sound.play("drop");
    case SoundAction::ToggleMusic:
      sound.set_music_enabled(!sound.music_enabled);
      return {};
    case SoundAction::MusicQuieter:
    case SoundAction::MusicLouder:
      sound.set_music_volume(volume_step(sound.music_volume, action == SoundAction::MusicLouder ? 1 : -1));
      return {};
    case SoundAction::PrevTrack:
      sound.prev_track();
      return {};
    case SoundAction::NextTrack:
      sound.next_track();
      return {};
  }
  // Each enumerator returns above; this is for a value outside the enum and satisfies the return
  // type.
  return {};
}

// ---- display -------------------------------------------------------------------

std::string auto_scale_caption(double auto_scale) {
  return trf("Auto ({percent}%)", {std::to_string(whole_percent(auto_scale))});
}

std::string current_scale_line(double ui_scale, double requested_scale) {
  const std::string now = std::to_string(whole_percent(ui_scale)) + "%";
  // Compares the whole percentages that the line would print, so 1.504 requested against 1.5
  // applied, both 150, is no misfit.
  if (whole_percent(requested_scale) > whole_percent(ui_scale)) {
    return trf("Aktuell: {now} ({requested}% passt nicht ins Fenster):",
               {now, std::to_string(whole_percent(requested_scale))});
  }
  return trf("Skalierung für Buttons & Text (Aktuell: {now}):", {now});
}

std::string monitor_line(int w, int h) {
  return trf("Monitor: {w} × {h} Pixel (Nativ)", {std::to_string(w), std::to_string(h)});
}

std::string window_size_line(int w, int h) {
  return trf("Basis-Auflösung (Aktuell: {w} × {h} Pixel):", {std::to_string(w), std::to_string(h)});
}

FullscreenLook fullscreen_look(bool caption_state, bool actual_state) {
  FullscreenLook look{caption_state ? tr("✓ Vollbild: AN") : tr("Vollbild: AUS"), caption_state ? "check" : "eye",
                      PANEL_BG, PANEL_BORDER, TEXT_COLOR};
  if (actual_state) {
    look.fill = FULLSCREEN_ON_FILL;
    look.border = SUCCESS_COLOR;
    look.text = FULLSCREEN_ON_TEXT;
  }
  return look;
}

Feedback apply_fullscreen_toggle(DisplayManager& display, bool& caption_state) {
  // The state reported by the toggle drives both caption and message, so the two cannot disagree.
  caption_state = display.toggle_fullscreen();
  return {caption_state ? tr("Vollbildmodus aktiviert!") : tr("Fenstermodus aktiviert!"), SUCCESS_COLOR};
}

Feedback apply_scale_preset(DisplayManager& display, const ScalePreset& preset) {
  display.set_ui_scale_preset(std::string(preset.key));
  // tr() takes a C string, so data() needs a zero byte at the end of the view. The presets have
  // one because their views come from string literals.
  return {trf("GUI-Skalierung auf {label} gesetzt!", {tr(preset.label.data())}), SUCCESS_COLOR};
}

Feedback apply_window_preset(DisplayManager& display, const WindowPreset& preset, bool& caption_state) {
  display.set_scale_mode(std::string(preset.key));
  caption_state = display.is_fullscreen;  // a preset always leaves fullscreen
  return {tr(preset.feedback.data()), SUCCESS_COLOR};
}

}  // namespace wt
