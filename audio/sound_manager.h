// The process-wide owner of all audio: the mixer, the synthesized effects, the
// background-music playlist, the player's volumes and switches, and their
// settings file.
//
// sound_settings.json: one JSON object, two-space indentation, members in this
// order: sfx_volume (number, default 0.8), sfx_enabled (boolean, true),
// music_volume (number, 0.06), music_enabled (boolean, true). Read from the data
// folder, else from beside the program; always written to the data folder.
// Values are taken unclamped when read; the setters clamp volumes to [0, 1].
//
// Without an audio device everything stays silent: one German line on standard
// output, then every play and music call does nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <SDL_mixer.h>

#include "core/translation.h"

namespace wt {

struct Track {
  std::string path;   // full path of the file
  std::string title;  // file name without its extension, underscores as blanks
};

struct SoundPaths {
  std::string settings_file;      // written here, and looked for here first
  std::string alt_settings_file;  // looked for here when settings_file is missing
  std::string music_dir;          // ogg, mp3 and wav files, not searched recursively
};

// The game's folders: DATA_DIR and BASE_DIR for the settings, ASSETS_DIR/music.
SoundPaths default_sound_paths();

// The playlist of a music folder: its files ending in .mp3, .ogg or .wav (any
// letter case), sorted by name in plain character-code order (upper case first).
// Empty when the folder is missing or unreadable.
std::vector<Track> scan_music_folder(const std::string& music_dir);

class SoundManager {
 public:
  // The one instance of the process (`sound_mgr`), created on first use. Creating
  // it also connects the physics impacts of new engines to play_jelly_impact.
  static SoundManager& get_instance();

  // Loads the settings, opens the mixer (synthesizing the effects) and scans the
  // music folder. Tests make their own with temporary paths.
  explicit SoundManager(SoundPaths paths = default_sound_paths());
  ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  // Music.
  void start_music();
  void update_music();  // once per frame: the next track 2 s after a track ended
  void play_track(int idx);
  void next_track();
  void prev_track();

  // Settings.
  void load_settings();
  void save_settings() const;
  void set_sfx_volume(double vol);
  void set_sfx_enabled(bool on);
  void set_music_volume(double vol);
  void set_music_enabled(bool on);

  // Effects by name ("hover", "click", "jelly", "jelly_1".."jelly_4", "drop",
  // "rotate", "bling", "boing"). Both return the effect started, or empty when
  // the call stayed silent (switched off, rate limit, unknown name, no channel).
  // pan: from -1 (left only) over 0 (both sides alike) to +1 (right only); a
  // battle of two on one machine plays each tower's sounds on its side.
  std::string play(std::string_view name, double pan = 0.0);
  std::string play_jelly_impact(double impulse = 150.0, bool is_first_landing = false, double pan = 0.0);

  // True while the music stream is audibly playing (a paused stream is not busy).
  bool music_busy() const;

  // Frees the sounds and the music and closes the mixer; the program calls it
  // before shutting the media layer down. Everything is silent afterwards.
  void shutdown();

  bool enabled = true;  // effects can play at all; false without a mixer
  double sfx_volume = 0.8;
  bool sfx_enabled = true;
  double music_volume = 0.06;
  bool music_enabled = true;
  bool is_paused = false;               // music switched off while playing
  double last_track_switch_time = 0.0;  // wall-clock seconds
  std::string settings_file;
  std::string alt_settings_file;
  std::string music_dir;
  std::vector<Track> playlist;
  int current_track_idx = 0;
  std::string current_track_title = tr_noop("Keine Musik");
  std::uint64_t last_plop_time = 0;   // ms, last jelly sound (play and impacts)
  std::uint64_t last_hover_time = 0;  // ms, last hover sound

  struct ChunkFree {
    void operator()(Mix_Chunk* chunk) const;
  };
  struct MusicFree {
    void operator()(Mix_Music* music) const;
  };
  std::map<std::string, std::unique_ptr<Mix_Chunk, ChunkFree>, std::less<>> sounds;

 private:
  void open_mixer();
  void generate_all_sounds();
  void apply_sfx_volumes();
  void apply_music_volume() const;
  void scan_music();
  bool effects_allowed() const;
  std::string play_sound(const std::string& name, double pan);

  bool mixer_open_ = false;
  std::unique_ptr<Mix_Music, MusicFree> music_;
  std::mt19937 random_{std::random_device{}()};
};

// The process-wide instance: sound_mgr().play("click").
inline SoundManager& sound_mgr() { return SoundManager::get_instance(); }

}  // namespace wt
