/*
 * Finds font files by family name, opens them with SDL_ttf, and measures, draws, shortens and
 * wraps UTF-8 text. Font::open goes from family to file through cached_match and on to open_file.
 * Font::layout then splits a text into runs by face, borrowing faces from FallbackFaces, and
 * measure, render, ellipsize and wrap_to_lines build on that layout, so measured and drawn widths
 * rest on the same runs. File searches are slow, so their answers are kept in process-wide maps
 * behind mutexes, while opened fallback faces belong to one font and its copies.
 */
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
#include <iterator>
#include <map>
#include <vector>
#include <mutex>

#include "core/config.h"
#include "core/utf8.h"
#include "display/image_scale.h"

namespace wt {
namespace {

// Where Debian's fonts-dejavu-core puts the default face, for a machine whose
// fontconfig cannot be asked.
constexpr const char* DEJAVU_REGULAR = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* DEJAVU_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// The default face shipped with the game where the system has none (Windows).
constexpr const char* SHIPPED_REGULAR = "fonts/DejaVuSans.ttf";
constexpr const char* SHIPPED_BOLD = "fonts/DejaVuSans-Bold.ttf";
// Upper bound of the clamp in open_file; the lower bound is 1, so a zero or negative size still
// opens a face.
constexpr int MAX_POINT_SIZE = 400;

// Atomic, so fonts opened on different threads still get different ids; the first id given out is
// 1.
std::atomic<std::uint64_t> g_next_font_id{1};

// Makes family names comparable whatever their case and separators: "DejaVu Sans", "dejavu-sans"
// and "DejaVu_Sans" all become "dejavusans".
std::string normalised(std::string_view name) {
  std::string out;
  for (char c : name) {
    // std::tolower is undefined for negative values other than EOF, and char may be signed, hence
    // the cast to unsigned char first.
    if (c != ' ' && c != '-' && c != '_') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// is_bold tells the weight of the file actually found, not the weight asked for. When bold was
// asked for and this is false, Font::open adds synthetic bold.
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

// The order of this list is the search order. The windows folder and the LOCALAPPDATA folder are
// left out when they cannot be determined; the assets folder is always added last.
std::vector<std::filesystem::path> windows_font_folders() {
  std::vector<std::filesystem::path> out;
  wchar_t windows[MAX_PATH];
  const UINT n = ::GetWindowsDirectoryW(windows, MAX_PATH);
  // On a buffer that is too small the call returns the needed length instead of 0, so n must also
  // be checked against MAX_PATH before the buffer is used.
  if (n > 0 && n < MAX_PATH) out.push_back(std::filesystem::path(std::wstring(windows, n)) / L"Fonts");
  if (const auto local = process_env("LOCALAPPDATA"); local && !local->empty()) {
    out.push_back(std::filesystem::path(utf8::to_wide(*local)) / L"Microsoft" / L"Windows" / L"Fonts");
  }
  out.push_back(std::filesystem::path(utf8::to_wide(ASSETS_DIR())) / L"fonts");
  return out;
}

// Only families in WINDOWS_FACES can match; another name gives nothing, even if such a font is
// installed.
std::optional<Match> system_match(std::string_view family, bool bold) {
  const auto face = std::find_if(std::begin(WINDOWS_FACES), std::end(WINDOWS_FACES),
                                 [&](const KnownFace& f) { return normalised(f.family) == normalised(family); });
  if (face == std::end(WINDOWS_FACES)) return std::nullopt;
  const auto folders = windows_font_folders();
  // The bold file is looked for in all folders before the regular one is considered, so a bold
  // file in the last folder wins over a regular file in the first. The result then says which
  // weight was found.
  for (const bool want_bold : {bold, false}) {
    for (const auto& folder : folders) {
      const auto file = folder / (want_bold ? face->bold : face->regular);
      // The error_code overload reports an unreadable or missing folder as "not a file" instead of
      // throwing.
      std::error_code ec;
      if (std::filesystem::is_regular_file(file, ec)) return Match{utf8::from_wide(file.native()), want_bold};
    }
    // When regular was asked for, the second pass would repeat the first.
    if (!bold) break;
  }
  return std::nullopt;
}


// Faces that cover what Segoe UI and Arial lack, from Windows 7 on: emoji in
// colour, symbols, then the large scripts.
constexpr const char* WINDOWS_FALLBACK_FILES[] = {
    "seguiemj.ttf", "seguisym.ttf", "segoeui.ttf", "msyh.ttc",   "YuGothM.ttc", "meiryo.ttc", "malgun.ttf",
    "Nirmala.ttf",  "ebrima.ttf",   "gadugi.ttf",  "mmrtext.ttf", "himalaya.ttf", "taile.ttf", "simsun.ttc",
    "arialuni.ttf", "DejaVuSans.ttf"};

// The one colour face among them.
constexpr std::string_view WINDOWS_COLOUR_FILE = "seguiemj.ttf";

// Folders are the outer loop, so a face late in the list but in the first folder wins over an
// earlier-listed face in a later folder. SDL_ttf must be initialised before the call, since faces
// are opened here; find_fallback_face sees to that.
std::optional<FaceFile> system_fallback(char32_t code, bool colour_only) {
  for (const auto& folder : windows_font_folders()) {
    for (const char* name : WINDOWS_FALLBACK_FILES) {
      // One side is a string_view, so this compares the characters and not the pointers.
      const bool colour = name == WINDOWS_COLOUR_FILE;
      if (colour_only && !colour) continue;
      const auto file = folder / name;
      std::error_code ec;
      if (!std::filesystem::is_regular_file(file, ec)) continue;
      const std::string path = utf8::from_wide(file.native());
      // The size is irrelevant to the question asked: the probe only tells whether the face has
      // the character, and is closed before the answer is used.
      TTF_Font* probe = TTF_OpenFontIndex(path.c_str(), 12, 0);
      if (probe == nullptr) continue;
      const bool has = TTF_GlyphIsProvided32(probe, code) != 0;
      TTF_CloseFont(probe);
      if (has) return FaceFile{path, 0, colour};
    }
  }
  return std::nullopt;
}

#else

struct FcPatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;

// Asks fontconfig for the nearest upright face and accepts it only if it really is the family
// asked for. The weight may still differ, which is reported through is_bold.
std::optional<Match> system_match(std::string_view family, bool bold) {
  if (!FcInit()) return std::nullopt;
  FcPatternPtr pattern(FcPatternCreate());
  if (!pattern) return std::nullopt;
  const std::string fam(family);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
  // fontconfig expects both substitutions, the configuration's rules first and then the defaults,
  // before FcFontMatch is called on a pattern.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  FcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match || result != FcResultMatch) return std::nullopt;
  FcChar8* got_family = nullptr;
  FcChar8* file = nullptr;
  // Both strings belong to the match pattern and die with it, so the file name is copied into the
  // returned Match while the pattern is still alive.
  if (FcPatternGetString(match.get(), FC_FAMILY, 0, &got_family) != FcResultMatch ||
      FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
    return std::nullopt;
  }
  // fontconfig substitutes freely; only the family asked for counts as installed.
  if (normalised(reinterpret_cast<const char*>(got_family)) != normalised(family)) return std::nullopt;
  int weight = FC_WEIGHT_REGULAR;
  FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
  // The threshold is demi-bold, so a semi-bold file also counts as bold and is not thickened
  // again. A pattern without a weight counts as regular.
  return Match{reinterpret_cast<const char*>(file), weight >= FC_WEIGHT_DEMIBOLD};
}


struct FcCharSetDeleter {
  void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
using FcCharSetPtr = std::unique_ptr<FcCharSet, FcCharSetDeleter>;

// A coarse range test that only decides whether system_fallback tries a colour face first. It also
// takes in symbols shown as text by default; has_emoji_presentation makes the exact distinction.
bool emoji_like(char32_t code) {
  return (code >= 0x1F000 && code <= 0x1FAFF) || (code >= 0x2600 && code <= 0x27BF);
}

std::optional<FaceFile> system_fallback(char32_t code, bool colour_only) {
  if (!FcInit()) return std::nullopt;
  // Emoji ask for a colour face first; fontconfig ranks colour above coverage,
  // so every answer is checked for the character itself (and, for the colour
  // question, for colour: without a colour face that has it, fontconfig offers
  // a black-and-white one).
  for (const bool colour : {true, false}) {
    // An ordinary character skips the colour pass, an emoji-like one gets both passes, and
    // colour_only gets the colour pass alone, whatever the character is.
    if (colour && !emoji_like(code) && !colour_only) continue;
    if (!colour && colour_only) break;
    FcPatternPtr pattern(FcPatternCreate());
    FcCharSetPtr wanted(FcCharSetCreate());
    if (!pattern || !wanted || !FcCharSetAddChar(wanted.get(), code)) return std::nullopt;
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    if (colour) FcPatternAddBool(pattern.get(), FC_COLOR, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match || result != FcResultMatch) continue;
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    // The nearest match may lack the character altogether; then the next pass, if there is one,
    // gets its turn.
    if (FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, code) ||
        FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
      continue;
    }
    FcBool is_colour = FcFalse;
    FcPatternGetBool(match.get(), FC_COLOR, 0, &is_colour);
    // Giving up here lets the caller keep an ordinary face, instead of taking a black-and-white
    // one for a colour face.
    if (colour_only && is_colour != FcTrue) return std::nullopt;
    // A collection file holds several faces; the index says which one has the character, and stays
    // 0 if fontconfig names none.
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
    return FaceFile{reinterpret_cast<const char*>(file), index, is_colour == FcTrue};
  }
  return std::nullopt;
}

#endif

// Remembers failures as well as hits, so a missing family is searched for once per weight. A font
// installed while the program runs is therefore not noticed for a family already asked for. The
// lock is held during the search, so two threads never search at once.
std::optional<Match> cached_match(std::string_view family, bool bold) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, bool>, std::optional<Match>> cache;
  std::lock_guard lock(mutex);
  const auto key = std::make_pair(std::string(family), bold);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, system_match(family, bold)).first;
  return it->second;
}

// Initialises SDL_ttf on first need; a failed attempt is repeated at the next call.
bool ttf_ready() { return TTF_WasInit() > 0 || TTF_Init() == 0; }

// Characters that belong to the one before them (joiners, variation selectors,
// skin tones, tags, keycaps): they stay in its run, so an emoji sequence is
// drawn by one face.
bool joins_previous(char32_t code) {
  return code == 0x200D || code == 0x20E3 || (code >= 0xFE00 && code <= 0xFE0F) ||
         (code >= 0x1F3FB && code <= 0x1F3FF) || (code >= 0xE0020 && code <= 0xE007F);
}

// Enough for every character of a long session; past it the memory starts over.
constexpr std::size_t MAX_REMEMBERED_CHARACTERS = 4096;

// Characters drawn as emoji unless a text presentation selector (U+FE0E)
// follows them: the Emoji_Presentation property of Unicode 15.0's emoji data.
struct CodeRange {
  char32_t first, last;
};
// Must stay sorted by first code and free of overlaps, because has_emoji_presentation searches it
// by halving.
constexpr CodeRange EMOJI_PRESENTATION[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A},
    {0x1F22F, 0x1F22F}, {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3},
    {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC},
    {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB},
    {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FA7C},
    {0x1FA80, 0x1FA88}, {0x1FA90, 0x1FABD}, {0x1FABF, 0x1FAC5}, {0x1FACE, 0x1FADB}, {0x1FAE0, 0x1FAE8},
    {0x1FAF0, 0x1FAF8},
};

constexpr char32_t TEXT_SELECTOR = 0xFE0E;
constexpr char32_t EMOJI_SELECTOR = 0xFE0F;

bool has_emoji_presentation(char32_t code) {
  const auto* end = std::end(EMOJI_PRESENTATION);
  // Finds the first range that starts after the code; only the range before it can contain the
  // code. For 0x231B that is 0x231A-0x231B, a hit; 0x231C lands on the same range but lies past
  // its end. A code below the first range has no range before it.
  const auto* it = std::upper_bound(std::begin(EMOJI_PRESENTATION), end, code,
                                    [](char32_t c, const CodeRange& r) { return c < r.first; });
  return it != std::begin(EMOJI_PRESENTATION) && code <= std::prev(it)->last;
}

}  // namespace

// The selector after a character overrides the table in both directions. U+231A alone is an emoji,
// but not before U+FE0E; the digit 1 alone is text, but counts as an emoji before U+FE0F, as in a
// keycap sequence.
bool shows_as_emoji(char32_t code, char32_t next) {
  if (next == EMOJI_SELECTOR) return true;
  return next != TEXT_SELECTOR && has_emoji_presentation(code);
}

// Shared by all fonts, so a character one font has looked up costs the next font no new system
// search. The colour question has its own entry, because its answer may differ from the ordinary
// one.
std::optional<FaceFile> find_fallback_face(char32_t code, bool colour_only) {
  static std::mutex mutex;
  static std::map<std::pair<char32_t, bool>, std::optional<FaceFile>> cache;
  std::lock_guard lock(mutex);
  const auto key = std::make_pair(code, colour_only);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  if (cache.size() >= MAX_REMEMBERED_CHARACTERS) cache.clear();
  // This failure is not remembered: it says nothing about the character, and SDL_ttf may start
  // later.
  if (!ttf_ready()) return std::nullopt;
  return cache.emplace(key, system_fallback(code, colour_only)).first->second;
}

// The fallback faces of one font, opened at its size as characters need them;
// they close with the last copy of the font.
class FallbackFaces {
 public:
  FallbackFaces(int size_pt, bool bold) : size_pt_(size_pt), bold_(bold) {}
  FallbackFaces(const FallbackFaces&) = delete;
  FallbackFaces& operator=(const FallbackFaces&) = delete;
  ~FallbackFaces() {
    // Once SDL_ttf has shut down, its fonts must no longer be closed, so a font that outlives it
    // just lets go of the pointers.
    if (TTF_WasInit() > 0) {
      for (auto& f : faces_) TTF_CloseFont(f.font);
    }
  }

  // A face with the character, or null when none is installed. colour_only:
  // only a colour face counts (an emoji), even where a face already open has
  // the character in black and white.
  TTF_Font* face_for(char32_t code, bool colour_only = false) {
    // Held for the whole lookup, including open(), which must therefore not lock it again.
    // find_fallback_face takes its own mutex inside this one, so nothing under that mutex may call
    // back into here.
    std::lock_guard lock(mutex_);
    const auto key = std::make_pair(code, colour_only);
    if (auto it = by_char_.find(key); it != by_char_.end()) return it->second;
    // Only the answers are dropped. The faces stay open, so pointers handed out earlier remain
    // valid.
    if (by_char_.size() >= MAX_REMEMBERED_CHARACTERS) by_char_.clear();
    TTF_Font* found = nullptr;
    // Faces already open are tried first, which avoids a system search and keeps neighbouring
    // characters in one face where possible.
    for (const auto& f : faces_) {
      if ((f.file.colour || !colour_only) && TTF_GlyphIsProvided32(f.font, code) != 0) {
        found = f.font;
        break;
      }
    }
    if (found == nullptr) {
      if (const auto file = find_fallback_face(code, colour_only)) found = open(*file, code);
    }
    // Null is stored too, so a character that no face has is not searched for again each time the
    // text is laid out.
    by_char_.emplace(key, found);
    return found;
  }

 private:
  struct Open {
    FaceFile file;
    TTF_Font* font;
  };

  TTF_Font* open(const FaceFile& file, char32_t code) {
    for (const auto& f : faces_) {
      // Without this check the same file would be opened again for each character it turns out to
      // lack.
      if (f.file.file == file.file && f.file.index == file.index) return nullptr;  // open, yet without it
    }
    TTF_Font* font = TTF_OpenFontIndex(file.file.c_str(), size_pt_, file.index);
    if (font == nullptr) return nullptr;
    if (bold_) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    // Stored before the final check: even if the face lacks this character it may serve others,
    // and the destructor closes it.
    faces_.push_back({file, font});
    return TTF_GlyphIsProvided32(font, code) != 0 ? font : nullptr;
  }

  std::mutex mutex_;
  int size_pt_;
  bool bold_;
  // Only grows while the object lives; by_char_ and the runs of a layout hold plain pointers to
  // the fonts owned here.
  std::vector<Open> faces_;
  std::map<std::pair<char32_t, bool>, TTF_Font*> by_char_;
};

// Answers from the system match only: the fixed default paths that Font::open tries last are not
// consulted, and the weight of the file found is not reported.
std::optional<std::string> find_font_file(std::string_view family, bool bold) {
  auto m = cached_match(family, bold);
  if (!m) return std::nullopt;
  return m->file;
}

// Failure gives a font without a handle rather than an exception; callers test it with valid().
// The id, size and file are set only after the face has opened, and the size stored is the clamped
// one.
Font Font::open_file(const std::string& path, int size_pt, bool synthetic_bold) {
  Font f;
  if (path.empty() || !ttf_ready()) return f;
  const int size = std::clamp(size_pt, 1, MAX_POINT_SIZE);
  TTF_Font* raw = TTF_OpenFont(path.c_str(), size);
  if (raw == nullptr) return f;
  if (synthetic_bold) TTF_SetFontStyle(raw, TTF_STYLE_BOLD);
  // The handle is shared and closed with its last owner, unless SDL_ttf has already shut down by
  // then.
  f.font_ = std::shared_ptr<TTF_Font>(raw, [](TTF_Font* p) {
    if (TTF_WasInit() > 0) TTF_CloseFont(p);
  });
  // Fallback faces follow the weight: a bold file draws them in synthetic bold.
  const char* style = TTF_FontFaceStyleName(raw);
  // The style name may be null. "Bold" is looked for anywhere in it, so "Bold Oblique" counts as
  // well.
  const bool heavy = synthetic_bold || (style != nullptr && std::string_view(style).find("Bold") != std::string_view::npos);
  f.fallbacks_ = std::make_shared<FallbackFaces>(size, heavy);
  f.id_ = g_next_font_id++;
  f.size_pt_ = size;
  f.file_ = path;
  return f;
}

// Tries the families in the given order, then the default family, then fixed files. A family whose
// file is found but cannot be opened does not end the search. If everything fails, the result is
// an invalid font, whose sizes are 0 and whose layout is empty.
Font Font::open(std::span<const std::string_view> families, int size_pt, bool bold) {
  for (std::string_view family : families) {
    if (auto m = cached_match(family, bold)) {
      // Synthetic bold is added only when the file found is not bold itself; otherwise the strokes
      // would be thickened twice.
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
    // The empty dir stands for the absolute system paths; the second round puts the assets folder
    // before the shipped names.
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

// Goes through the full layout, so fallback faces and their scaling are counted exactly as render
// will draw them.
TextSize Font::measure(std::string_view text) const { return layout(text).size; }

// Splits the text into the longest stretches that share a face, then places them from left to
// right. The runs hold plain face pointers, so a layout must not be used after the last copy of
// its font is gone.
TextLayout Font::layout(std::string_view text) const {
  TextLayout out;
  if (!font_ || text.empty()) return out;
  TTF_Font* own = font_.get();
  std::vector<std::pair<TTF_Font*, std::string>> pieces;
  // Plain ASCII, the common case, needs no decoding and no fallback lookup: it becomes a single
  // run in the font's own face.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii || !fallbacks_) {
    pieces.emplace_back(own, std::string(text));
  } else {
    std::vector<std::pair<char32_t, std::string_view>> characters;
    utf8::for_each_character(text, [&](char32_t code, std::string_view bytes) { characters.emplace_back(code, bytes); });
    for (std::size_t i = 0; i < characters.size(); ++i) {
      const auto [code, bytes] = characters[i];
      const char32_t next = i + 1 < characters.size() ? characters[i + 1].first : 0;
      TTF_Font* face = own;
      // A joining character at the very start has nothing to join, so it goes through the ordinary
      // choice below.
      if (!pieces.empty() && joins_previous(code)) {
        face = pieces.back().first;
      } else if (TTF_Font* colour = shows_as_emoji(code, next) ? fallbacks_->face_for(code, true) : nullptr) {
        // An emoji comes in colour whenever a colour face has it, even where
        // the game's face or a face opened earlier draws it in black and white.
        face = colour;
      } else if (code >= 0x80 && TTF_GlyphIsProvided32(own, code) == 0) {
        if (TTF_Font* other = fallbacks_->face_for(code)) face = other;
      }
      // A new run starts only where the face changes: two Latin letters, a Chinese one the font
      // lacks and another Latin letter give three runs.
      if (pieces.empty() || pieces.back().first != face) pieces.emplace_back(face, std::string());
      pieces.back().second.append(bytes);
    }
  }
  const int line_h = TTF_FontHeight(own);
  const int ascent = TTF_FontAscent(own);
  int x = 0;
  int bottom = 0;
  for (auto& [face, piece] : pieces) {
    TextRun run{face, face != own, std::move(piece)};
    // A run that cannot be measured is dropped and takes up no width; the rest of the text still
    // appears.
    if (TTF_SizeUTF8(face, run.text.c_str(), &run.w, &run.h) != 0) continue;
    if (run.fallback) {
      if (run.h > line_h && line_h > 0) {
        // A fallback face taller than the line is shrunk to the line height with its proportions
        // kept, the width rounded to nearest. A 136 x 128 run on a 20 pixel line becomes (2720 +
        // 64) / 128 = 21 wide. The width never falls to 0.
        run.w = std::max(1, (run.w * line_h + run.h / 2) / run.h);
        run.h = line_h;
      } else {
        // Lines up the baselines, but keeps the run inside the line. With ascents 19 and 16, a 24
        // pixel line and a run 20 high, y is 3, within 0 to 4. The inner max keeps the clamp's
        // bounds in order, as std::clamp requires.
        run.y = std::clamp(ascent - TTF_FontAscent(face), 0, std::max(0, line_h - run.h));
      }
    }
    run.x = x;
    x += run.w;
    bottom = std::max(bottom, run.y + run.h);
    out.runs.push_back(std::move(run));
  }
  out.size = {x, bottom};
  return out;
}

// Returns null for an empty text, an invalid font or a failed surface, so callers must be ready
// for it. A run that fails to draw leaves a gap of its measured width.
SurfacePtr Font::render(std::string_view text, SDL_Color color) const {
  const TextLayout l = layout(text);
  if (l.runs.empty()) return nullptr;
  // A single run in the font's own face needs no composing. A single fallback run does not
  // qualify, since it may have to be shrunk or moved down.
  if (l.runs.size() == 1 && !l.runs[0].fallback) {
    return SurfacePtr(TTF_RenderUTF8_Blended(l.runs[0].face, l.runs[0].text.c_str(), color));
  }
  SurfacePtr out = make_rgba_surface(l.size.w, l.size.h);
  if (!out) return nullptr;
  for (const auto& run : l.runs) {
    SurfacePtr piece(TTF_RenderUTF8_Blended(run.face, run.text.c_str(), color));
    if (!piece) continue;
    // The face draws at its natural size, so a run that layout shrank must be scaled here: the
    // blit below uses only the position of its target rectangle and never scales.
    if (run.fallback && piece->h > run.h) piece = smooth_scale(piece.get(), run.w, run.h);
    if (!piece) continue;
    // Runs never overlap: each is copied with its own alpha.
    SDL_SetSurfaceBlendMode(piece.get(), SDL_BLENDMODE_NONE);
    SDL_Rect at{run.x, run.y, run.w, run.h};
    SDL_BlitSurface(piece.get(), nullptr, out.get(), &at);
  }
  return out;
}

// Returns the text unchanged if it fits, otherwise its longest head with the mark that fits. If
// not even the mark fits, the result is empty.
std::string ellipsize(const Font& font, std::string_view text, int max_width) {
  if (font.measure(text).w <= max_width) return std::string(text);
  if (font.measure(ELLIPSIS).w > max_width) return {};
  // Ends of the characters; the widest head that fits beside the mark is found by
  // halving, since a longer head is never narrower.
  std::vector<std::size_t> ends;
  // Byte offsets just past each character, so a cut never splits a UTF-8 sequence: for "aéb" they
  // are 1, 3 and 4.
  utf8::for_each_character(text, [&](char32_t, std::string_view bytes) {
    ends.push_back(static_cast<std::size_t>(bytes.data() + bytes.size() - text.data()));
  });
  // Builds the candidate from the first count characters. Spaces before the mark are removed, so
  // it sits directly against the last word.
  const auto with_mark = [&](std::size_t count) {
    std::string head(text.substr(0, count == 0 ? 0 : ends[count - 1]));
    while (!head.empty() && head.back() == ' ') head.pop_back();
    return head + std::string(ELLIPSIS);
  };
  // The head of fits characters is known to fit and the one of too_long is not usable: 0 is the
  // mark alone, checked above, and the full length is the text that was too wide. With 5
  // characters of which 2 fit, the middle goes 2, then 3, and the search stops at 2.
  std::size_t fits = 0, too_long = ends.size();
  while (too_long - fits > 1) {
    const std::size_t mid = fits + (too_long - fits) / 2;
    if (font.measure(with_mark(mid)).w <= max_width) {
      fits = mid;
    } else {
      too_long = mid;
    }
  }
  return with_mark(fits);
}

// Fills each line with as many whole words as fit, and gives everything left over to the last
// line, cut by ellipsize. Leading spaces are dropped; a text of spaces only, or max_lines 0, gives
// no lines.
std::vector<std::string> wrap_to_lines(const Font& font, std::string_view text, int max_width,
                                       std::size_t max_lines) {
  std::vector<std::string> lines;
  std::size_t at = text.find_first_not_of(' ');
  // One line is held back for the remainder. Adding 1 on the left avoids max_lines - 1, which
  // would wrap around for 0.
  while (at != std::string_view::npos && lines.size() + 1 < max_lines) {
    // The longest run of whole words from `at` that fits.
    std::size_t end = text.find(' ', at);
    std::size_t fits = std::string_view::npos;
    for (;;) {
      const std::size_t stop = end == std::string_view::npos ? text.size() : end;
      // The whole stretch from the line's start is measured again for each added word, so the
      // width is that of the line as it will be drawn.
      if (font.measure(text.substr(at, stop - at)).w > max_width) break;
      fits = stop;
      if (end == std::string_view::npos) break;
      end = text.find(' ', end + 1);
    }
    if (fits == std::string_view::npos) break;  // not even one word: the last line cuts it
    lines.emplace_back(text.substr(at, fits - at));
    // The spaces at the break belong to neither line; when only spaces remain, this gives npos and
    // no further line is added.
    at = text.find_first_not_of(' ', fits);
  }
  // Reached with text left when the other lines are used up or when a word alone is too wide. In
  // the second case the result may have fewer than max_lines lines, because the remainder is not
  // wrapped further.
  if (at != std::string_view::npos && max_lines > 0) {
    std::string_view rest = text.substr(at);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    lines.push_back(ellipsize(font, rest, max_width));
  }
  return lines;
}

}  // namespace wt
