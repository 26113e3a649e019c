// What every fuzz target shares: the input as text, cut into fields, and the
// check that stops a run when a property of the code under test does not hold
// (libFuzzer then saves the input and prints how to replay it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "core/utf8.h"

namespace wt::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The first N - 1 fields each end at a line feed; the last one is the rest of
// the input, line feeds and all. Fields the input does not reach are empty.
template <std::size_t N>
std::array<std::string_view, N> fields(std::string_view text) {
  std::array<std::string_view, N> out{};
  for (std::size_t i = 0; i + 1 < N; ++i) {
    const std::size_t end = text.find('\n');
    out[i] = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  out[N - 1] = text;
  return out;
}

inline void check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", property);
  std::abort();
}

// A name or title after the readers cleaned it: well-formed UTF-8 without
// control characters, at most `max_code_points` long.
inline void check_clean_text(std::string_view text, std::size_t max_code_points) {
  check(utf8::valid_only(text) == text, "cleaned text is well-formed UTF-8");
  check(utf8::length(text) <= max_code_points, "cleaned text is within its length");
  for (char c : text) check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "cleaned text has no control bytes");
}

// Replaces a file's content; a file the target cannot write stops the run.
inline void write_file(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  check(static_cast<bool>(out), "the file is written");
}

// A private folder for a target's files, in memory where the system offers it.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view name) {
    namespace fs = std::filesystem;
    std::string pattern = fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    pattern.append("/wt-fuzz-").append(name).append("-XXXXXX");
    check(::mkdtemp(pattern.data()) != nullptr, "a temporary folder");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return (std::filesystem::path(path_) / name).string(); }

 private:
  std::string path_;
};

}  // namespace wt::fuzz
