/*
 * Plays synthesized effects and a music playlist through SDL_mixer, with volumes and switches kept
 * in a JSON file. Construction loads the settings, opens the mixer, turns each effect recipe into
 * a chunk and scans the music folder. Effect requests pass the switch and rate-limit checks in
 * play or play_jelly_impact, then reach play_sound, which picks a channel and sets the panning.
 * Music runs through play_track, and update_music has to be called regularly for one track to
 * follow another. Each setter applies its change first and then rewrites the settings file. After
 * shutdown, requests for sound do nothing.
 */
#include "audio/sound_manager.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>

#include "audio/synth.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/log.h"
#include "core/json_file.h"
#include "core/physics_engine.h"
#include "core/utf8.h"

namespace wt {
namespace fs = std::filesystem;

namespace {

constexpr const char* SETTINGS_NAME = "sound_settings.json";
constexpr int MIXER_FREQUENCY = 44100;  // Hz
constexpr int MIXER_CHANNELS = 2;
constexpr int MIXER_BUFFER = 512;  // sample frames
// Least time between two automatic track switches, counted from the last play_track call.
constexpr double TRACK_GAP_SECONDS = 2.0;
constexpr std::int64_t HOVER_GAP_MS = 75;
constexpr std::int64_t JELLY_GAP_MS = 110;
constexpr std::int64_t LANDING_GAP_MS = 90;
constexpr std::int64_t IMPACT_GAP_MS = 115;

void report(std::string_view what, std::string_view error) { log_line(std::string(what) + ' ' + std::string(error)); }

// Mixer volume 0..128 of a 0..1 volume; values outside (possible from a
// hand-edited settings file) are held to the mixer's range.
int mixer_volume(double volume) {
  // The negated test also catches NaN, which fails every comparison and must not reach the integer
  // cast. The product is truncated: 0.06 * 128 = 7.68 gives 7.
  if (!(volume > 0.0)) return 0;
  return std::min(MIX_MAX_VOLUME, static_cast<int>(std::min(volume, 1.0) * MIX_MAX_VOLUME));
}

// std::clamp would hand NaN back unchanged, so it is turned into silence first.
double clamp_volume(double volume) { return std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0); }

// Both sides are made signed before subtracting, so a time stamp ahead of the clock gives a
// negative age instead of a huge one.
std::int64_t ms_since(std::uint64_t then) {
  return static_cast<std::int64_t>(clock::ticks_ms()) - static_cast<std::int64_t>(then);
}

bool file_exists(const std::string& path) {
  // The error_code overload keeps an inaccessible path from throwing; it simply counts as missing.
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

// A settings member as a real: numbers, booleans and numeric texts convert.
std::optional<double> as_real(const nlohmann::json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (!value.is_string()) return std::nullopt;
  const std::string text = utf8::trim(value.get<std::string>());
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  // The whole text must be consumed, so "0.5" converts and "0.5x" does not. Empty text needs its
  // own test, because there the end pointer equals the start and would pass. strtod also accepts
  // "inf" and "nan"; take_real turns those away.
  if (text.empty() || end != text.c_str() + text.size()) return std::nullopt;
  return parsed;
}

// A settings member as a switch: false, 0, null and empty values are off.
bool as_flag(const nlohmann::json& value) {
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0.0;
  // Only the length counts here, so the texts "0" and "false" are both on.
  if (value.is_string()) return !value.get_ref<const std::string&>().empty();
  return !value.empty();  // arrays and objects: on unless empty
}

bool has_music_extension(const std::string& name) {
  static constexpr std::array<std::string_view, 3> extensions{".mp3", ".ogg", ".wav"};
  // Guards the subtraction below, which would wrap around for names shorter than an extension.
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes of UTF-8 names can be where char is signed.
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::find(extensions.begin(), extensions.end(), tail) != extensions.end();
}

}  // namespace

void SoundManager::ChunkFree::operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
void SoundManager::MusicFree::operator()(Mix_Music* music) const { Mix_FreeMusic(music); }

SoundPaths default_sound_paths() {
  return {(fs::path(DATA_DIR()) / SETTINGS_NAME).string(), (fs::path(BASE_DIR()) / SETTINGS_NAME).string(),
          (fs::path(ASSETS_DIR()) / "music").string()};
}

std::vector<Track> scan_music_folder(const std::string& music_dir) {
  std::error_code ec;
  if (!fs::is_directory(music_dir, ec)) return {};
  std::vector<std::string> names;
  for (fs::directory_iterator it(music_dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_directory(ec)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());  // byte order of UTF-8 = character-code order
  std::vector<Track> tracks;
  for (const std::string& name : names) {
    if (!has_music_extension(name)) continue;
    // Only the title is prettified; the path keeps the real file name. "My_Song.MP3" is shown as
    // "My Song" but still opened with its underscore.
    std::string title = utf8::valid_only(fs::path(name).stem().string());
    std::replace(title.begin(), title.end(), '_', ' ');
    tracks.push_back({(fs::path(music_dir) / name).string(), std::move(title)});
  }
  return tracks;
}

SoundManager& SoundManager::get_instance() {
  static SoundManager instance;
  // A second static makes the hook register exactly once, after the instance exists. The lambda
  // captures nothing and looks the instance up at each impact.
  static const bool hooked = [] {
    set_default_jelly_impact_hook(
        [](double impulse, bool first_landing) { get_instance().play_jelly_impact(impulse, first_landing); });
    return true;
  }();
  (void)hooked;
  return instance;
}

SoundManager::SoundManager(SoundPaths paths)
    : settings_file(std::move(paths.settings_file)),
      alt_settings_file(std::move(paths.alt_settings_file)),
      music_dir(std::move(paths.music_dir)) {
  // Loading comes first because it sets enabled from the file, while open_mixer clears it again
  // when there is no device; the other way round a missing mixer would go unnoticed. The new
  // chunks also need the loaded volume.
  load_settings();
  open_mixer();
  scan_music();
}

SoundManager::~SoundManager() { shutdown(); }

void SoundManager::shutdown() {
  // Chunks and music are freed while the mixer is still open. mixer_open_ balances the one
  // successful opening, so the destructor may call this again after an explicit shutdown.
  sounds.clear();
  music_.reset();
  if (mixer_open_) {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mixer_open_ = false;
  }
  enabled = false;
}

// ---- settings -------------------------------------------------------------

void SoundManager::load_settings() {
  // The alternative is used only when the main file does not exist. A main file that yields no
  // object ends loading with the fields as they were.
  const std::string& path = file_exists(settings_file) ? settings_file : alt_settings_file;
  if (!file_exists(path)) return;
  const auto data = read_json_object(path);
  if (!data) return;
  // Members are taken in file order; the first one that does not convert ends
  // reading, and what was taken before it stays.
  const auto member = [&](const char* key) -> const nlohmann::json* {
    const auto it = data->find(key);
    return it == data->end() ? nullptr : &*it;
  };
  const auto take_real = [&](const char* key, double fallback, double& field) {
    const nlohmann::json* value = member(key);
    // A missing member takes the fallback and reading goes on; a member that is present but does
    // not convert returns false and stops it.
    const std::optional<double> real = value ? as_real(*value) : fallback;
    if (!real || !std::isfinite(*real)) return false;
    field = *real;
    return true;
  };
  const auto take_flag = [&](const char* key, bool fallback) {
    const nlohmann::json* value = member(key);
    return value ? as_flag(*value) : fallback;
  };
  // For example, sfx_volume "0.5", sfx_enabled 0 and music_volume "loud" give 0.5 and effects off,
  // while both music fields keep their previous values.
  if (take_real("sfx_volume", 0.8, sfx_volume)) {
    sfx_enabled = take_flag("sfx_enabled", true);
    if (take_real("music_volume", 0.06, music_volume)) music_enabled = take_flag("music_enabled", true);
  }
  enabled = sfx_enabled;
}

void SoundManager::save_settings() const {
  // The ordered type keeps members in insertion order; the plain json type would sort them by
  // name.
  nlohmann::ordered_json data;
  data["sfx_volume"] = sfx_volume;
  data["sfx_enabled"] = sfx_enabled;
  data["music_volume"] = music_volume;
  data["music_enabled"] = music_enabled;
  (void)write_json_file(settings_file, data, 2);
}

void SoundManager::set_sfx_volume(double vol) {
  sfx_volume = clamp_volume(vol);
  apply_sfx_volumes();
  save_settings();
}

void SoundManager::set_sfx_enabled(bool on) {
  sfx_enabled = on;
  enabled = on && mixer_open_;
  apply_sfx_volumes();
  save_settings();
}

void SoundManager::set_music_volume(double vol) {
  music_volume = clamp_volume(vol);
  apply_music_volume();
  // Volume 0 only mutes a running track, but it also keeps a new one from starting, so raising the
  // volume has to start the music here.
  if (music_enabled && !music_busy() && music_volume > 0.0) start_music();
  save_settings();
}

void SoundManager::set_music_enabled(bool on) {
  music_enabled = on;
  apply_music_volume();
  if (on) {
    is_paused = false;
    if (!music_busy()) {
      start_music();  // a paused track starts again from its beginning
    } else if (mixer_open_) {
      Mix_ResumeMusic();
    }
  } else {
    // A paused stream is not busy, so without this flag it would look like an ended track.
    is_paused = true;
    if (mixer_open_) Mix_PauseMusic();
  }
  save_settings();
}

// ---- mixer and effects ----------------------------------------------------

void SoundManager::open_mixer() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    report("Sound-System konnte nicht initialisiert werden:", SDL_GetError());
    enabled = false;
    return;
  }
  // Opening an already open mixer with the same format only counts it once more.
  if (Mix_OpenAudio(MIXER_FREQUENCY, AUDIO_S16SYS, MIXER_CHANNELS, MIXER_BUFFER) != 0) {
    report("Sound-System konnte nicht initialisiert werden:", Mix_GetError());
    // Undone here because mixer_open_ stays false and shutdown will therefore not release the
    // subsystem.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    enabled = false;
    return;
  }
  mixer_open_ = true;
  generate_all_sounds();
  apply_sfx_volumes();
}

void SoundManager::generate_all_sounds() {
  try {
    for (const synth::EffectRecipe& recipe : synth::effect_recipes()) {
      const std::vector<std::uint8_t> wav =
          synth::wav_image(synth::render(recipe.generator, recipe.duration, recipe.level));
      // The mixer converts the image into its own format, so the buffer may go.
      Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
      // The first failure ends the loop. Effects made so far stay usable, and play_sound answers
      // the absent names with an empty string.
      if (chunk == nullptr) {
        report("Fehler beim Erstellen der Soundeffekte:", Mix_GetError());
        return;
      }
      sounds.insert_or_assign(std::string(recipe.name), std::unique_ptr<Mix_Chunk, ChunkFree>(chunk));
    }
  } catch (const std::bad_alloc& e) {
    report("Fehler beim Erstellen der Soundeffekte:", e.what());
  }
}

void SoundManager::apply_sfx_volumes() {
  const int volume = sfx_enabled ? mixer_volume(sfx_volume) : 0;
  // The volume sits on the chunks, so playing needs no volume of its own, but newly made chunks
  // need this call.
  for (auto& [name, chunk] : sounds) Mix_VolumeChunk(chunk.get(), volume);
}

void SoundManager::apply_music_volume() const {
  if (mixer_open_) Mix_VolumeMusic(music_enabled ? mixer_volume(music_volume) : 0);
}

bool SoundManager::effects_allowed() const { return enabled && sfx_enabled && sfx_volume > 0.0; }

std::string SoundManager::play_sound(const std::string& name, double pan) {
  const auto it = sounds.find(name);
  if (it == sounds.end()) return {};
  // Every channel busy: this sound is skipped rather than cutting another off.
  const int channel = Mix_PlayChannel(-1, it->second.get(), 0);
  if (channel < 0) return {};
  // A channel keeps its panning: every sound sets its own (255 on both sides
  // takes the effect off the channel again).
  const auto side = [](double v) { return static_cast<Uint8>(std::lround(255.0 * std::clamp(v, 0.0, 1.0))); };
  // Only the far side is lowered: pan 0.5 gives left 128 and right 255, pan -1 gives left 255 and
  // right 0. A pan that is not finite counts as the middle.
  const double p = std::isfinite(pan) ? std::clamp(pan, -1.0, 1.0) : 0.0;
  (void)Mix_SetPanning(channel, side(1.0 - p), side(1.0 + p));
  return name;
}

std::string SoundManager::play(std::string_view name, double pan) {
  if (!effects_allowed()) return {};
  const std::uint64_t now = clock::ticks_ms();
  std::string chosen(name);
  if (name == "hover") {
    if (ms_since(last_hover_time) < HOVER_GAP_MS) return {};
    last_hover_time = now;
  } else if (name == "jelly") {
    if (ms_since(last_plop_time) < JELLY_GAP_MS) return {};
    last_plop_time = now;
    // "jelly" is no stored effect but stands for a random one of four, and the caller gets the
    // chosen name back. Asking for "jelly_2" directly skips the rate limit.
    chosen = "jelly_" + std::to_string(std::uniform_int_distribution<int>(1, 4)(random_));
  }
  return play_sound(chosen, pan);
}

std::string SoundManager::play_jelly_impact(double impulse, bool is_first_landing, double pan) {
  if (!effects_allowed()) return {};
  // Shares its time stamp with play("jelly"). 100 ms after the last jelly sound a first landing
  // (90) passes, while an ordinary impact (115) stays silent.
  if (ms_since(last_plop_time) < (is_first_landing ? LANDING_GAP_MS : IMPACT_GAP_MS)) return {};
  last_plop_time = clock::ticks_ms();
  // The impulse chooses the sound only; the volume is always the effect volume.
  const auto pick = [this](std::initializer_list<const char*> names) {
    // Both bounds are inclusive, hence the size minus one; the list must not be empty.
    std::uniform_int_distribution<std::size_t> index(0, names.size() - 1);
    return std::string(names.begin()[index(random_)]);
  };
  std::string name;
  // A first landing at 50 picks jelly_1 or jelly_2, as does a later impact at 350; either kind at
  // 450 gives jelly_3. A later impact at 60 gives jelly_4.
  if (is_first_landing || impulse > 320.0) {
    name = impulse > 400.0 ? "jelly_3" : pick({"jelly_1", "jelly_2"});
  } else if (impulse < 90.0) {
    name = "jelly_4";
  } else {
    name = pick({"jelly_1", "jelly_2", "jelly_4"});
  }
  return play_sound(name, pan);
}

// ---- music ----------------------------------------------------------------

bool SoundManager::music_busy() const { return mixer_open_ && Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0; }

void SoundManager::scan_music() {
  playlist = scan_music_folder(music_dir);
  if (current_track_idx >= 0 && current_track_idx < static_cast<int>(playlist.size())) {
    current_track_title = playlist[static_cast<std::size_t>(current_track_idx)].title;
  }
}

void SoundManager::start_music() {
  // An empty playlist is scanned again, so files added since the last scan are found.
  if (playlist.empty()) scan_music();
  if (playlist.empty() || !mixer_open_ || !music_enabled || music_busy()) return;
  play_track(current_track_idx);
}

void SoundManager::play_track(int idx) {
  if (playlist.empty()) return;
  // Stamped before loading, so after a file that fails to load update_music waits out the gap
  // instead of trying another file every frame.
  last_track_switch_time = clock::wall_seconds();
  const int n = static_cast<int>(playlist.size());
  // Wraps in both directions; the added n is needed because % keeps the sign in C++. With 3
  // tracks, -1 becomes 2 and 3 becomes 0.
  current_track_idx = ((idx % n) + n) % n;
  const Track& track = playlist[static_cast<std::size_t>(current_track_idx)];
  current_track_title = track.title;
  if (!mixer_open_) return;
  // Loaded before the old track is released, so a failure leaves the previous music object in
  // place.
  Mix_Music* loaded = Mix_LoadMUS(track.path.c_str());
  if (loaded == nullptr) {
    report("Fehler beim Abspielen von Musik:", Mix_GetError());
    return;
  }
  music_.reset(loaded);  // frees (and so stops) the previous track
  apply_music_volume();
  if (Mix_PlayMusic(loaded, 1) != 0) report("Fehler beim Abspielen von Musik:", Mix_GetError());
  is_paused = false;
}

void SoundManager::next_track() {
  if (!playlist.empty()) play_track(current_track_idx + 1);
}

void SoundManager::prev_track() {
  if (!playlist.empty()) play_track(current_track_idx - 1);
}

void SoundManager::update_music() {
  if (!music_enabled || playlist.empty() || is_paused || !mixer_open_) return;
  // The gap runs from the start of the last switch. A track longer than two seconds is thus
  // followed on the first call after it ends.
  if (clock::wall_seconds() - last_track_switch_time < TRACK_GAP_SECONDS) return;
  if (!music_busy()) next_track();
}

}  // namespace wt
