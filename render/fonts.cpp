#include "render/fonts.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <map>
#include <vector>
#include <mutex>

#include "core/config.h"
#include "core/utf8.h"

namespace wt {
namespace {

// Where Debian's fonts-dejavu-core puts the default face, for a machine whose
// fontconfig cannot be asked.
constexpr const char* DEJAVU_REGULAR = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* DEJAVU_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// The default face shipped with the game where the system has none (Windows).
constexpr const char* SHIPPED_REGULAR = "fonts/DejaVuSans.ttf";
constexpr const char* SHIPPED_BOLD = "fonts/DejaVuSans-Bold.ttf";
constexpr int MAX_POINT_SIZE = 400;

std::atomic<std::uint64_t> g_next_font_id{1};

std::string normalised(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c != ' ' && c != '-' && c != '_') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

struct Match {
  std::string file;
  bool is_bold = false;
};

#ifdef _WIN32

// Windows has no fontconfig: the families the game asks for, by their file
// names in the fonts folders (the system's, the player's own, then the game's).
struct KnownFace {
  std::string_view family;
  const char* regular;
  const char* bold;
};
constexpr KnownFace WINDOWS_FACES[] = {
    {"Segoe UI", "segoeui.ttf", "segoeuib.ttf"},     {"DejaVu Sans", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"},
    {"Arial", "arial.ttf", "arialbd.ttf"},           {"Tahoma", "tahoma.ttf", "tahomabd.ttf"},
    {"Verdana", "verdana.ttf", "verdanab.ttf"},      {"Calibri", "calibri.ttf", "calibrib.ttf"},
};

std::vector<std::filesystem::path> windows_font_folders() {
  std::vector<std::filesystem::path> out;
  wchar_t windows[MAX_PATH];
  const UINT n = ::GetWindowsDirectoryW(windows, MAX_PATH);
  if (n > 0 && n < MAX_PATH) out.push_back(std::filesystem::path(std::wstring(windows, n)) / L"Fonts");
  if (const auto local = process_env("LOCALAPPDATA"); local && !local->empty()) {
    out.push_back(std::filesystem::path(utf8::to_wide(*local)) / L"Microsoft" / L"Windows" / L"Fonts");
  }
  out.push_back(std::filesystem::path(utf8::to_wide(ASSETS_DIR())) / L"fonts");
  return out;
}

std::optional<Match> system_match(std::string_view family, bool bold) {
  const auto face = std::find_if(std::begin(WINDOWS_FACES), std::end(WINDOWS_FACES),
                                 [&](const KnownFace& f) { return normalised(f.family) == normalised(family); });
  if (face == std::end(WINDOWS_FACES)) return std::nullopt;
  const auto folders = windows_font_folders();
  for (const bool want_bold : {bold, false}) {
    for (const auto& folder : folders) {
      const auto file = folder / (want_bold ? face->bold : face->regular);
      std::error_code ec;
      if (std::filesystem::is_regular_file(file, ec)) return Match{utf8::from_wide(file.native()), want_bold};
    }
    if (!bold) break;
  }
  return std::nullopt;
}

#else

struct FcPatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;

std::optional<Match> system_match(std::string_view family, bool bold) {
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

#endif

std::optional<Match> cached_match(std::string_view family, bool bold) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, bool>, std::optional<Match>> cache;
  std::lock_guard lock(mutex);
  const auto key = std::make_pair(std::string(family), bold);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, system_match(family, bold)).first;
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
  // Last: the default face's files where Debian puts them, then the copy the
  // game ships, regular with synthetic bold when the bold file is missing.
  for (const std::string& dir : {std::string(), ASSETS_DIR() + "/"}) {
    const std::string regular = dir + (dir.empty() ? DEJAVU_REGULAR : SHIPPED_REGULAR);
    const std::string heavy = dir + (dir.empty() ? DEJAVU_BOLD : SHIPPED_BOLD);
    std::error_code ec;
    if (bold && std::filesystem::exists(heavy, ec)) {
      if (Font f = open_file(heavy, size_pt); f.valid()) return f;
    }
    if (Font f = open_file(regular, size_pt, bold); f.valid()) return f;
  }
  return {};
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
