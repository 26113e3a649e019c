// The settings screen without a window: what the profile tab shows, the captions
// and feedback texts of its controls, and what a click on a control does to the
// account, the sound manager and the display manager. The screen (ui/settings.h)
// is the frame loop, the dialogs and the drawing around these.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/config.h"
#include "core/translation.h"
#include "data/accounts.h"

namespace wt {

class PlayerServices;
class DisplayManager;
class SoundManager;

enum class SettingsTab { Profile, Sound, Display, Controls };

// A line of text under the tabs, in its colour; it stays until the next action.
struct Feedback {
  std::string text;
  Rgb color = SUCCESS_COLOR;
};

// ---- profile -------------------------------------------------------------------

// Shown as the password when the account has no readable copy of it.
inline constexpr std::string_view PASSWORD_PLACEHOLDER = "sqogxi";
inline constexpr std::size_t MAX_MASK_BULLETS = 16;

// What the profile tab shows: the account read once at opening. The password is
// the player's own; it is drawn on the tab (masked until asked for) and is never
// logged or printed.
struct ProfileView {
  std::string name;
  std::string password;
  double best_height = 0.0;  // blocks
  int total_score = 0;
  int games_played = 0;
  int wins = 0;
};

// From the account under the player's name; without one (or without a readable
// password copy) the player's name, the placeholder password and zero statistics.
ProfileView profile_view(const std::optional<AccountRecord>& account, std::string_view player_name);

// One "•" per character of the password, at most 16.
std::string masked_password(std::string_view password);

// "Passwort: " with the password in clear when visible, else masked.
std::string password_line(const ProfileView& view, bool visible);
// "Anzeigen" / "eye" while masked, "Verbergen" / "eye-off" while shown.
std::string_view visibility_caption(bool visible);
std::string_view visibility_icon(bool visible);

// "Rekord-Höhe: 12.3 Blöcke", "Gesamtpunkte: 4500",
// "Gespielte Runden: 7   |   Siege: 2".
std::string best_height_line(const ProfileView& view);
std::string total_score_line(const ProfileView& view);
std::string rounds_line(const ProfileView& view);

// Outcome of a name or password change for the screen: whether the account
// changed, and the feedback to show (none when nothing was asked of the account).
struct AccountChange {
  bool applied = false;
  std::optional<Feedback> feedback;
};

// The answer of the name dialog (nothing when cancelled). It is trimmed; an empty
// answer or the shown name itself asks nothing. On success the shown name becomes
// the new name; the caller then renames the player and saves the session.
AccountChange apply_new_name(PlayerServices& services, ProfileView& view, const std::optional<std::string>& answer);

// The answer of the password dialog, trimmed; an empty answer asks nothing. On
// success the shown password becomes the new one.
AccountChange apply_new_password(PlayerServices& services, ProfileView& view, const std::optional<std::string>& answer);

// ---- sound ---------------------------------------------------------------------

// One step of a volume button: ±0.1 within [0, 1], rounded to two decimals.
double volume_step(double volume, int direction);

// A fraction as a whole percentage, truncated (0.29 is 29 %, not 28 %: the
// product is nudged past binary rounding first). Non-finite values give 0.
int whole_percent(double fraction);

// The percentage a volume row shows: 0 while switched off.
int volume_percent(double volume, bool enabled);

// Width of a volume bar's filled part for a percentage, within the bar.
int bar_fill_width(int bar_width, int percent);

// "Lautstärke: 80%".
std::string volume_line(int percent);

// "Aktiv" / "Stumm".
std::string_view switch_caption(bool on);

// A track title for the pill: longer than 30 characters, its first 28 and "...".
std::string track_caption(std::string_view title);

enum class SoundAction {
  ToggleEffects,
  EffectsQuieter,
  EffectsLouder,
  TestJelly,
  TestBling,
  TestWhoosh,
  ToggleMusic,
  MusicQuieter,
  MusicLouder,
  PrevTrack,
  NextTrack,
};

// Acts on the sound manager at once (it saves its settings itself). Returns the
// effect that sounded, empty when none did.
std::string apply_sound_action(SoundManager& sound, SoundAction action);

// ---- display -------------------------------------------------------------------

struct ScalePreset {
  std::string_view key;      // for set_ui_scale_preset
  std::string_view caption;  // on the button ("auto" is rewritten every frame)
  std::string_view label;    // in the feedback
};
inline constexpr std::array<ScalePreset, 6> SCALE_PRESETS{{
    {"auto", "Auto", tr_noop("Automatisch")},
    {"100", tr_noop("100% Standard"), tr_noop("100% (Standard)")},
    {"125", tr_noop("125% Mittel"), tr_noop("125% (Mittel)")},
    {"150", tr_noop("150% Groß"), tr_noop("150% (Groß)")},
    {"175", tr_noop("175% Sehr Groß"), tr_noop("175% (Sehr Groß)")},
    {"200", tr_noop("200% Riesig"), tr_noop("200% (Riesig)")},
}};

struct WindowPreset {
  std::string_view key;  // for set_scale_mode
  std::string_view caption;
  std::string_view feedback;
};
inline constexpr std::array<WindowPreset, 5> WINDOW_PRESETS{{
    {"1024", "1024 × 600", tr_noop("Fenstergröße auf 1024 × 600 gesetzt!")},
    {"1280", "1280 × 720", tr_noop("Fenstergröße auf 1280 × 720 gesetzt!")},
    {"1600", "1600 × 900", tr_noop("Fenstergröße auf 1600 × 900 gesetzt!")},
    {"1920", "1920 × 1080", tr_noop("Fenstergröße auf 1920 × 1080 gesetzt!")},
    {"auto", tr_noop("Auto (Desktop)"), tr_noop("Automatische Fenstergröße gewählt!")},
}};

// "Auto (135%)" for an automatic scale of 1.35: what choosing it would apply.
std::string auto_scale_caption(double auto_scale);
// "Skalierung für Buttons & Text (Aktuell: 100%):" with the applied scale; when
// the window cannot hold the requested scale, it says so instead:
// "Aktuell: 117% (150% passt nicht ins Fenster):".
std::string current_scale_line(double ui_scale, double requested_scale);
// "Monitor: 1920 × 1080 Pixel (Nativ)" and "Basis-Auflösung (Aktuell: 1280 × 860 Pixel):".
std::string monitor_line(int w, int h);
std::string window_size_line(int w, int h);

// The fullscreen button: caption and icon follow the state the screen last set
// or saw set (clicks on it and window presets); the colours follow the display
// manager's actual state every frame, so F11 changes only those.
struct FullscreenLook {
  std::string_view caption, icon;
  Rgb fill, border, text;
};
FullscreenLook fullscreen_look(bool caption_state, bool actual_state);

// Each returns the feedback; `caption_state` is the fullscreen caption's state.
Feedback apply_fullscreen_toggle(DisplayManager& display, bool& caption_state);
Feedback apply_scale_preset(DisplayManager& display, const ScalePreset& preset);
Feedback apply_window_preset(DisplayManager& display, const WindowPreset& preset, bool& caption_state);

}  // namespace wt
