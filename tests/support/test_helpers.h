// Small helpers the test files share: whole files, rectangle points, counted
// sounds and input events as the frame runner hands them on.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace wt::test {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// In text mode: on Windows a line ends in "\n" here, as the program wrote it.
inline std::string read_text_file(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

inline int bottom(const SDL_Rect& r) { return r.y + r.h; }
inline SDL_Point centre(const SDL_Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

// How often the rules asked for one sound in a frame.
inline int count(const std::vector<std::string_view>& sounds, std::string_view name) {
  return static_cast<int>(std::count(sounds.begin(), sounds.end(), name));
}

inline SDL_Event key(SDL_Keycode sym, Uint32 type = SDL_KEYDOWN, Uint8 repeat = 0, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  return e;
}

inline SDL_Event pad(Uint8 button, Uint32 type = SDL_CONTROLLERBUTTONDOWN) {
  SDL_Event e{};
  e.type = type;
  e.cbutton.button = button;
  return e;
}

}  // namespace wt::test
