#include "render/icons.h"

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

namespace wt {
namespace {

constexpr int MAX_ICON_SIZE = 1024;
constexpr std::uintmax_t MAX_SVG_BYTES = 1 << 20;

// Names that share one file, matched exactly (letter case included).
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> ALIASES{{
    {"tower", "castle.svg"},         {"castle", "castle.svg"},
    {"cross", "x.svg"},              {"x", "x.svg"},
    {"close", "x.svg"},              {"gear", "settings.svg"},
    {"settings", "settings.svg"},    {"exit", "log-out.svg"},
    {"logout", "log-out.svg"},       {"log-out", "log-out.svg"},
    {"edit", "pencil.svg"},          {"pencil", "pencil.svg"},
    {"skip-back", "skip-back.svg"},  {"prev", "skip-back.svg"},
    {"previous", "skip-back.svg"},   {"rewind", "skip-back.svg"},
    {"skip-forward", "skip-forward.svg"}, {"next", "skip-forward.svg"},
    {"forward", "skip-forward.svg"}, {"fast-forward", "skip-forward.svg"},
}};

struct IconState {
  std::string icons_dir;
  // Tells a folder that was set, even to an empty path, from the default.
  bool dir_set = false;
  std::map<std::string, SurfacePtr> cache;           // "name|size|#rrggbb"
  std::unordered_map<std::string, std::string> svg;  // file path -> text
};

IconState& icon_state() {
  static IconState s;
  return s;
}

std::string cache_key(std::string_view name, int size, Rgb color) {
  std::string key(name);
  key += '|';
  key += std::to_string(size);
  key += '|';
  key += LucideIcons::color_text(color);
  return key;
}

// Icon names are ours, but a name never reaches outside the icons folder.
bool plain_name(std::string_view name) {
  return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text. At size 24 the replacement equals the pattern,
  // and resuming at pos would loop forever.
  for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

// The pointer refers into the cache, where later insertions do not move it. A missing or oversized
// file gives nullptr and is not remembered here.
const std::string* read_svg(const std::string& path) {
  auto& cache = icon_state().svg;
  if (auto it = cache.find(path); it != cache.end()) return &it->second;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > MAX_SVG_BYTES) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream text;
  text << in.rdbuf();
  return &cache.emplace(path, text.str()).first->second;
}

bool has_ink(SDL_Surface* s) {
  for (int y = 0; y < s->h; ++y) {
    // Pitch counts bytes, hence the step through Uint8. The test reads the top 8 bits as alpha, so
    // the surface must be 32-bit with alpha there.
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      if ((row[x] >> 24) != 0) return true;
    }
  }
  return false;
}

SurfacePtr decode_svg(const std::string& path, int size, Rgb color) {
  const std::string* original = read_svg(path);
  if (original == nullptr) return nullptr;
  // A copy, because the cached text serves every size and colour and must keep its placeholders.
  std::string text = *original;
  const std::string s = std::to_string(size);
  replace_all(text, "width=\"24\"", "width=\"" + s + "\"");
  replace_all(text, "height=\"24\"", "height=\"" + s + "\"");
  replace_all(text, "currentColor", LucideIcons::color_text(color));
  // The stream reads straight from text, which therefore has to stay alive and unchanged until the
  // close below.
  SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
  if (rw == nullptr) return nullptr;
  SurfacePtr decoded(IMG_LoadSizedSVG_RW(rw, size, size));
  // The SVG loader does not close the stream, so it is closed here on success and failure alike.
  SDL_RWclose(rw);
  if (!decoded) return nullptr;
  SurfacePtr rgba = to_rgba_surface(decoded.get());
  // A file the decoder reads as an empty picture counts as one it rejects.
  return rgba && has_ink(rgba.get()) ? std::move(rgba) : nullptr;
}

}  // namespace

std::string LucideIcons::icons_dir() {
  if (!icon_state().dir_set) return (std::filesystem::path(ASSETS_DIR()) / "icons").string();
  return icon_state().icons_dir;
}

// Call it before icons are requested: an icon already cached is returned without looking at the
// folder.
void LucideIcons::set_icons_dir(std::string dir) {
  icon_state().icons_dir = std::move(dir);
  icon_state().dir_set = true;
}

std::string LucideIcons::color_text(Rgb color) {
  // Room for '#', six hex digits and the terminator: (10, 20, 30) gives "#0a141e".
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", color.r, color.g, color.b);
  return buf;
}

// Two pixels up to size 37, then growing: 38 gives 3 and 64 gives 5.
int LucideIcons::stroke_width(int size) { return std::max(2, static_cast<int>(0.08 * size)); }

std::string LucideIcons::svg_file_for(std::string_view name) {
  if (!plain_name(name)) return {};
  const std::filesystem::path dir = icons_dir();
  std::error_code ec;
  // A file with the icon's own name wins over the shared one, so tower.svg would be used before
  // castle.svg. An empty result means neither exists.
  const auto own = dir / (std::string(name) + ".svg");
  if (std::filesystem::is_regular_file(own, ec)) return own.string();
  for (const auto& [alias, file] : ALIASES) {
    if (alias != name) continue;
    const auto shared = dir / std::string(file);
    if (std::filesystem::is_regular_file(shared, ec)) return shared.string();
  }
  return {};
}

// The cache owns the surface, so callers must not free it.
SDL_Surface* LucideIcons::get(std::string_view name, int size, Rgb color) {
  // Clamped before the key is made, so sizes 1024 and 5000 share one entry.
  size = std::clamp(size, 1, MAX_ICON_SIZE);
  const std::string key = cache_key(name, size, color);
  auto& cache = icon_state().cache;
  if (auto it = cache.find(key); it != cache.end()) return it->second.get();
  SurfacePtr image;
  if (const std::string file = svg_file_for(name); !file.empty()) image = decode_svg(file, size, color);
  if (!image) image = draw_fallback(name, size, color);
  return cache.emplace(key, std::move(image)).first->second.get();
}

SDL_Texture* LucideIcons::texture(Canvas& canvas, std::string_view name, int size, Rgb color) {
  size = std::clamp(size, 1, MAX_ICON_SIZE);
  const std::string key = "icon|" + cache_key(name, size, color);
  if (SDL_Texture* t = canvas.find_image(key)) return t;
  return canvas.keep_image(key, canvas.make_texture(get(name, size, color), true));
}

void LucideIcons::draw(Canvas& canvas, std::string_view name, const SDL_Rect& rect, Rgb color) {
  const int size = std::min(rect.w, rect.h);
  if (size <= 0) return;
  SDL_Texture* t = texture(canvas, name, size, color);
  if (t == nullptr) return;
  int w = 0, h = 0;
  // The real size is asked for because an icon is at most 1024 pixels and may be smaller than the
  // rectangle. It is then centred: in a 40 by 20 rectangle at (10, 10), a 20-pixel icon lands at
  // (20, 10).
  SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
  const int cx = rect.x + rect.w / 2, cy = rect.y + rect.h / 2;
  canvas.draw_image(t, cx - w / 2, cy - h / 2);
}

bool LucideIcons::cached(std::string_view name, int size, Rgb color) {
  return icon_state().cache.count(cache_key(name, size, color)) != 0;
}

std::size_t LucideIcons::cache_size() { return icon_state().cache.size(); }

}  // namespace wt
