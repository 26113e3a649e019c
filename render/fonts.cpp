#include "render/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>

namespace wt {
namespace {

// Where Debian's fonts-dejavu-core puts the default face, for a machine whose
// fontconfig cannot be asked.
constexpr const char* DEJAVU_REGULAR = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* DEJAVU_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int MAX_POINT_SIZE = 400;

std::atomic<std::uint64_t> g_next_font_id{1};

std::string normalised(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c != ' ' && c != '-' && c != '_') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

struct FcPatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;

struct Match {
  std::string file;
  bool is_bold = false;
};

std::optional<Match> fontconfig_match(std::string_view family, bool bold) {
  if (!FcInit()) return std::nullopt;
  FcPatternPtr pattern(FcPatternCreate());
  if (!pattern) return std::nullopt;
  const std::string fam(family);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  FcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match || result != FcResultMatch) return std::nullopt;
  FcChar8* got_family = nullptr;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FAMILY, 0, &got_family) != FcResultMatch ||
      FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
    return std::nullopt;
  }
  // fontconfig substitutes freely; only the family asked for counts as installed.
  if (normalised(reinterpret_cast<const char*>(got_family)) != normalised(family)) return std::nullopt;
  int weight = FC_WEIGHT_REGULAR;
  FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
  return Match{reinterpret_cast<const char*>(file), weight >= FC_WEIGHT_DEMIBOLD};
}

std::optional<Match> cached_match(std::string_view family, bool bold) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, bool>, std::optional<Match>> cache;
  std::lock_guard lock(mutex);
  const auto key = std::make_pair(std::string(family), bold);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, fontconfig_match(family, bold)).first;
  return it->second;
}

bool ttf_ready() { return TTF_WasInit() > 0 || TTF_Init() == 0; }

}  // namespace

std::optional<std::string> find_font_file(std::string_view family, bool bold) {
  auto m = cached_match(family, bold);
  if (!m) return std::nullopt;
  return m->file;
}

Font Font::open_file(const std::string& path, int size_pt, bool synthetic_bold) {
  Font f;
  if (path.empty() || !ttf_ready()) return f;
  const int size = std::clamp(size_pt, 1, MAX_POINT_SIZE);
  TTF_Font* raw = TTF_OpenFont(path.c_str(), size);
  if (raw == nullptr) return f;
  if (synthetic_bold) TTF_SetFontStyle(raw, TTF_STYLE_BOLD);
  f.font_ = std::shared_ptr<TTF_Font>(raw, [](TTF_Font* p) {
    if (TTF_WasInit() > 0) TTF_CloseFont(p);
  });
  f.id_ = g_next_font_id++;
  f.size_pt_ = size;
  f.file_ = path;
  return f;
}

Font Font::open(std::span<const std::string_view> families, int size_pt, bool bold) {
  for (std::string_view family : families) {
    if (auto m = cached_match(family, bold)) {
      Font f = open_file(m->file, size_pt, bold && !m->is_bold);
      if (f.valid()) return f;
    }
  }
  if (auto m = cached_match(DEFAULT_FONT_FAMILY, bold)) {
    Font f = open_file(m->file, size_pt, bold && !m->is_bold);
    if (f.valid()) return f;
  }
  std::error_code ec;
  const char* path = bold ? DEJAVU_BOLD : DEJAVU_REGULAR;
  if (std::filesystem::exists(path, ec)) return open_file(path, size_pt);
  return open_file(DEJAVU_REGULAR, size_pt, bold);
}

int Font::height() const { return font_ ? TTF_FontHeight(font_.get()) : 0; }

int Font::line_skip() const { return font_ ? TTF_FontLineSkip(font_.get()) : 0; }

TextSize Font::measure(std::string_view text) const {
  TextSize s;
  if (!font_ || text.empty()) return s;
  const std::string owned(text);
  if (TTF_SizeUTF8(font_.get(), owned.c_str(), &s.w, &s.h) != 0) return {};
  return s;
}

}  // namespace wt
