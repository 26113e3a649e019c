// The readers of the player's own files and of what the desktop reports: the
// remembered session (session.json), the display settings
// (display_settings.json), the sound settings (sound_settings.json, read by a
// real SoundManager on the dummy audio driver), the key bindings
// (controls_settings.json), the X resources' DPI line, the scale variables of
// the environment and the message catalogue (po/en.po). A hand-edited or
// damaged file can hold anything.
// Input: the file's content (also used as the xrdb output and the variables' value).
// Properties: a remembered name is non-empty, well-formed and at most 32
// characters; the UI scale stays within its bounds whatever the settings and
// the DPI text say; read volumes are finite; no key or button is bound to two
// actions, and none of the fixed ones to any; a remembered language is "de",
// "en" or none; a catalogue read whole has no empty text, and filling its
// placeholders ends.
#include <cmath>
#include <memory>
#include <string>

#include "audio/sound_manager.h"
#include "display/controls.h"
#include "core/translation.h"
#include "display/display_manager.h"
#include "fuzz/fuzz_support.h"
#include "ui/session.h"

namespace {

using wt::fuzz::check;

struct Fixture {
  wt::fuzz::ScratchFolder folder{"settings"};
  std::unique_ptr<wt::SoundManager> sound;
  Fixture() {
    sound = std::make_unique<wt::SoundManager>(wt::SoundPaths{folder.file("sound_settings.json"), "", ""});
  }
};

void check_ui_scale(const wt::DisplaySettings& settings, double dpi_ratio) {
  for (const wt::WindowSize window : {wt::WindowSize{1280, 720}, wt::WindowSize{600, 450}, wt::WindowSize{7680, 4320}}) {
    const double scale = wt::compute_ui_scale(window, settings.ui_scale_preset, dpi_ratio);
    check(scale >= wt::MIN_UI_SCALE && scale <= wt::MAX_UI_SCALE, "the UI scale stays within its bounds");
  }
  const wt::WindowSize size = wt::target_window_size(settings.scale_mode, {1920, 1080});
  check(size.w >= wt::MIN_WINDOW_WIDTH && size.h >= wt::MIN_WINDOW_HEIGHT, "the window is at least the minimum");
  const wt::WindowSize start = wt::start_window_size(settings.window_size, settings.scale_mode, {1920, 1080});
  check(start.w >= wt::MIN_WINDOW_WIDTH && start.h >= wt::MIN_WINDOW_HEIGHT && start.w <= 1880 && start.h <= 1010,
        "a remembered window size opens within the desktop");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  const std::string_view content = wt::fuzz::as_text(data, size);
  const wt::fuzz::ScratchFolder& folder = fixture.folder;

  wt::fuzz::write_file(folder.file(wt::session::FILE_NAME), content);
  if (const std::optional<std::string> name = wt::session::load_name(folder.path(), folder.path())) {
    check(!name->empty(), "a remembered name is not empty");
    check(wt::utf8::valid_only(*name) == *name, "a remembered name is well-formed");
    check(wt::utf8::length(*name) <= 32, "a remembered name is within its length");
  }

  wt::fuzz::write_file(folder.file("display_settings.json"), content);
  const wt::DisplaySettings display = wt::read_display_settings(folder.file("display_settings.json"), "");
  check_ui_scale(display, 1.0);
  check(display.language.empty() || display.language == "de" || display.language == "en",
        "a remembered language is de, en or none");
  const auto env = [&](const char*) { return std::optional<std::string>(content); };
  for (const std::optional<double> ratio : {wt::dpi_ratio_from_xrdb_output(content), wt::dpi_ratio_from_env(env)}) {
    if (ratio) check_ui_scale(display, *ratio);
  }

  wt::fuzz::write_file(folder.file("controls_settings.json"), content);
  const wt::KeyBindings keys = wt::read_key_bindings(folder.file("controls_settings.json"), "");
  for (const wt::InputDevice device : {wt::InputDevice::Keyboard, wt::InputDevice::Gamepad}) {
    for (const wt::PlayAction action : wt::PLAY_ACTIONS) {
      for (const int code : keys.slots(device, action)) {
        if (code == wt::NO_BINDING) continue;
        check(keys.action_for(device, code) == action, "a key is bound to one action only");
        check(!wt::fixed_binding(device, code), "no fixed key is bound");
      }
    }
  }

  wt::fuzz::write_file(fixture.sound->settings_file, content);
  fixture.sound->load_settings();
  check(std::isfinite(fixture.sound->sfx_volume) && std::isfinite(fixture.sound->music_volume),
        "read volumes are finite");

  const wt::CatalogueParse catalogue = wt::parse_po(content);
  if (catalogue.error.empty()) {
    for (const auto& [german, english] : catalogue.entries) {
      check(!german.empty() && !english.empty(), "a catalogue entry has both texts");
      (void)wt::fill_placeholders(german, english, {content, "1"});
    }
  }
  return 0;
}
