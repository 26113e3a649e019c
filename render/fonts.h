// Fonts of the game: family names resolved to files with fontconfig, in the
// caller's order of preference; DejaVu Sans is the built-in default face.
// Characters a face lacks (emoji, many scripts) come from a fallback face that
// has them, glyph by glyph, so names in any script read as typed.
#pragma once

#include <SDL_ttf.h>

#include "display/sdl_handles.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wt {

// The face every screen uses when none of its preferred families is installed.
inline constexpr std::string_view DEFAULT_FONT_FAMILY = "DejaVu Sans";

// The families of the play screens and menus, in order of preference.
inline constexpr std::array<std::string_view, 4> UI_FONT_FAMILIES = {
    "Segoe UI", "DejaVu Sans", "Arial", "Helvetica"};

// The font file of an installed family, or nullopt when fontconfig has no face
// of exactly that family (it always matches *something*; that does not count).
// Results are remembered for the run.
std::optional<std::string> find_font_file(std::string_view family, bool bold);

// Width and height of a rendered text, pixels.
struct TextSize {
  int w = 0;
  int h = 0;
};

// A piece of a line drawn with one face, at its place in the line. A fallback
// face taller than the line (colour emoji come as large bitmaps) is scaled down
// to the line's height; a shorter one sits on the line's baseline.
struct TextRun {
  TTF_Font* face = nullptr;
  bool fallback = false;
  std::string text;
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

struct TextLayout {
  std::vector<TextRun> runs;
  TextSize size;
};

// The installed face with the character, for characters the game's faces lack:
// asked of fontconfig (a colour face first for emoji), or on Windows looked up
// among its fonts. Remembered for the run; nullopt when no face has it.
// colour_only: a colour face or nothing.
struct FaceFile {
  std::string file;
  int index = 0;        // the face within a collection file
  bool colour = false;  // colour glyphs (emoji)
};
std::optional<FaceFile> find_fallback_face(char32_t code, bool colour_only = false);

// Whether the character, followed by `next` (0 at the end), is drawn as an
// emoji: its default presentation is emoji and no text selector (U+FE0E)
// follows, or an emoji selector (U+FE0F) follows. Such characters come from a
// colour face whenever one has them.
bool shows_as_emoji(char32_t code, char32_t next);

class FallbackFaces;

// An open font at one point size. Cheap to copy (the face is shared). A default
// constructed or failed font is "empty": it measures every text as 0 x 0 and
// draws nothing, so a missing font never stops a frame.
class Font {
 public:
  Font() = default;

  // The first installed family of the list, else DejaVu Sans. Bold uses the
  // family's bold face when it has one, else SDL_ttf's synthetic bold.
  static Font open(std::span<const std::string_view> families, int size_pt, bool bold);
  static Font open(std::initializer_list<std::string_view> families, int size_pt, bool bold) {
    return open(std::span<const std::string_view>(families.begin(), families.size()), size_pt, bold);
  }
  // A font from a known file (tests, tools).
  static Font open_file(const std::string& path, int size_pt, bool synthetic_bold = false);

  bool valid() const { return font_ != nullptr; }
  TTF_Font* get() const { return font_.get(); }
  // Unique for every opened font of the run; text caches key on it.
  std::uint64_t id() const { return id_; }
  int size_pt() const { return size_pt_; }
  const std::string& file() const { return file_; }

  int height() const;     // pixels from the highest ascender to the lowest descender
  int line_skip() const;  // recommended distance between baselines
  // Size of the rendered text; 0 x 0 for an empty text or an empty font.
  TextSize measure(std::string_view text) const;
  // The text split into runs of this face and of fallback faces.
  TextLayout layout(std::string_view text) const;
  // The text drawn antialiased in one colour (colour emoji keep their own);
  // null for an empty text or an empty font.
  SurfacePtr render(std::string_view text, SDL_Color color) const;

 private:
  std::shared_ptr<TTF_Font> font_;
  std::shared_ptr<FallbackFaces> fallbacks_;
  std::uint64_t id_ = 0;
  int size_pt_ = 0;
  std::string file_;
};

// The mark that ends a text cut to fit its room.
inline constexpr std::string_view ELLIPSIS = "…";

// The text at most max_width pixels wide in this font: unchanged when it fits,
// else its longest head of whole characters (blanks at the cut dropped) followed
// by "…"; only "…" when no character fits beside it, and empty when not even
// that fits. Every card, badge and label of the game cuts its texts with this.
std::string ellipsize(const Font& font, std::string_view text, int max_width);

// The text broken at blanks into at most max_lines lines, each at most
// max_width pixels wide: as many words on a line as fit, and what is left for
// the last line cut with ellipsize(). No lines for an empty text.
std::vector<std::string> wrap_to_lines(const Font& font, std::string_view text, int max_width,
                                       std::size_t max_lines);

}  // namespace wt
