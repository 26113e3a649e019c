/*
 * Free functions hold the sizing, DPI and settings rules without needing a window, and
 * DisplayManager applies them to its one SDL window and renderer. Its constructor makes the
 * process DPI-aware, measures the desktop, settles the DPI ratio and loads the settings, in that
 * order; init_display then builds the window from the results. A resize only updates the
 * remembered size and marks it dirty, while presets and the fullscreen switch save at once, and
 * closing or abandoning the display writes what is still dirty. The UI scale is not stored: it is
 * worked out from window size, preset and DPI ratio on each request.
 */
#include "display/display_manager.h"

#include <SDL_image.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>
#include <nlohmann/json.hpp>

#include "core/json_file.h"
#include "core/process.h"
#include "core/translation.h"
#include "display/image_scale.h"

#ifdef _WIN32
#include <windows.h>

namespace {
// A function of a system library looked up at run time, so the program still
// starts on a Windows that lacks it; null when it is missing.
template <typename Function>
Function system_function(const char* library, const char* name, bool load = false) {
  // GetModuleHandleA finds only a library the process has already loaded, so load must be true for
  // one that may not be. The loaded library is not freed here, which keeps the returned pointer
  // valid.
  HMODULE module = load ? LoadLibraryA(library) : GetModuleHandleA(library);
  if (module == nullptr) return nullptr;
  // Through the generic function pointer type: FARPROC's own type differs.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}
}  // namespace
#endif

namespace wt {
namespace {

constexpr const char* SETTINGS_NAME = "display_settings.json";
constexpr int ICON_SIDE = 32;
// The query runs inside the DisplayManager constructor, where an xrdb that does not answer would
// otherwise hold up the start.
constexpr auto XRDB_TIMEOUT = std::chrono::milliseconds(600);

double round2(double v) { return std::round(v * 100.0) / 100.0; }

// A decimal number filling the whole text (blanks around allowed).
std::optional<double> parse_number(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // from_chars reads a minus sign but refuses a plus, so "+1.5" needs its sign removed to count as
  // 1.5.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end check refuses text with a tail such as "1.5x". from_chars also accepts "inf" and
  // "nan", which is why the value must be finite as well.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

std::string text_member(const nlohmann::json& obj, const char* key, const std::string& fallback) {
  auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  if (it->is_string()) return it->get<std::string>();
  // Numbers written by hand ("scale_mode": 1280) still name their preset.
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  // Fractions, booleans, null and nested values count as missing: 1280.0 does not name the preset
  // that 1280 does.
  return fallback;
}

// A window size within the desktop: 40 px narrower and 70 px lower at most
// (room for panels and the title bar), never below the window's minimum.
WindowSize held_to_desktop(WindowSize size, WindowSize desktop) {
  // A desktop of 100 px or less on either side counts as unknown and leaves the size alone. A 1280
  // x 720 window on a 1280 x 720 desktop becomes 1240 x 650; on 640 x 480 it becomes 600 x 450,
  // because the minimum beats the 410 px that would be left in height.
  if (desktop.w > 100 && desktop.h > 100) {
    size.w = std::min(size.w, std::max(MIN_WINDOW_WIDTH, desktop.w - 40));
    size.h = std::min(size.h, std::max(MIN_WINDOW_HEIGHT, desktop.h - 70));
  }
  return size;
}

// Both members are whole numbers within [lo, hi]; otherwise the pair is ignored.
std::optional<std::pair<int, int>> int_pair(const nlohmann::json& obj, const char* a, const char* b, int lo, int hi) {
  const auto ia = obj.find(a), ib = obj.find(b);
  if (ia == obj.end() || ib == obj.end() || !ia->is_number_integer() || !ib->is_number_integer()) return std::nullopt;
  // The range is checked in long long before narrowing to int, since 4294967396 would otherwise
  // turn into a believable 100.
  const long long va = ia->get<long long>(), vb = ib->get<long long>();
  if (va < lo || va > hi || vb < lo || vb > hi) return std::nullopt;
  return std::make_pair(static_cast<int>(va), static_cast<int>(vb));
}

// Far beyond any desktop, but small enough that sums stay well inside int.
constexpr int MAX_WINDOW_SIDE = 16384;   // window px
constexpr int MAX_WINDOW_OFFSET = 32768; // desktop px, either direction

}  // namespace

void init_dpi_awareness() {
#ifdef _WIN32
  using SetAwareness = HRESULT(WINAPI*)(int);
  // Per-monitor awareness is tried first, and the older system-wide call serves only where that
  // function cannot be found. The result is ignored because Windows takes this setting once per
  // process and refuses a later call.
  if (auto fn = system_function<SetAwareness>("shcore.dll", "SetProcessDpiAwareness", /*load=*/true)) {
    fn(2);  // PROCESS_PER_MONITOR_DPI_AWARE
    return;
  }
  using SetAware = BOOL(WINAPI*)();
  if (auto fn = system_function<SetAware>("user32.dll", "SetProcessDPIAware")) fn();
#endif
}

double ui_scale_multiplier(std::string_view preset, double detected_dpi_ratio) {
  if (preset == "100") return 1.0;
  if (preset == "125") return 1.25;
  if (preset == "150") return 1.5;
  if (preset == "175") return 1.75;
  if (preset == "200") return 2.0;
  return detected_dpi_ratio;
}

double max_ui_scale(WindowSize window) {
  // The settings card: 640 x 580 design px plus a 40 px margin. At this scale the
  // ghost piece above a settled tower (about 620 design px over the bottom edge)
  // is inside the window too.
  constexpr double CARD_W = 640.0, CARD_H = 580.0, MARGIN = 40.0;
  // The tighter direction decides: 1280 x 720 gives min(1240 / 640, 680 / 580), about 1.17. The
  // smallest window, 600 x 450, would give about 0.71 and is raised to 1.0.
  const double fits = std::min((window.w - MARGIN) / CARD_W, (window.h - MARGIN) / CARD_H);
  return std::max(1.0, fits);
}

double requested_ui_scale(WindowSize window, std::string_view preset, double detected_dpi_ratio) {
  const double mult = ui_scale_multiplier(preset, detected_dpi_ratio);
  // Only the exact text "auto" takes the window into account. An unknown preset keeps the detected
  // ratio that ui_scale_multiplier fell back to.
  if (preset != "auto") return mult;
  // With the 1280 x 860 design, a 1920 x 1080 window has shares of 1.5 and about 1.26, so the
  // height decides. A detected ratio of 1.0 then leaves 1.26, and a ratio of 2.0 wins over it.
  const double res_scale = std::min(window.w / static_cast<double>(SCREEN_WIDTH),
                                    window.h / static_cast<double>(SCREEN_HEIGHT));
  return std::max(res_scale, mult);
}

double compute_ui_scale(std::optional<WindowSize> window, std::string_view preset,
                        double detected_dpi_ratio) {
  if (!window || window->w <= 0 || window->h <= 0) return 1.0;
  // The "150" preset in a 1280 x 720 window asks for 1.5 but gets about 1.17, the most that window
  // holds.
  double scale = std::min(requested_ui_scale(*window, preset, detected_dpi_ratio), max_ui_scale(*window));
  // std::clamp passes a NaN through unchanged, so it has to be caught before the limits are
  // applied.
  if (!std::isfinite(scale)) scale = 1.0;
  // The lower limit matters when little is asked for: "auto" in a 600 x 450 window with a ratio of
  // 0.75 gives 0.75, raised here to 0.8.
  return std::clamp(scale, MIN_UI_SCALE, MAX_UI_SCALE);
}

WindowSize target_window_size(std::string_view scale_mode, WindowSize desktop) {
  WindowSize size;
  // The named presets come first; for "auto" or any unknown text the desktop height chooses.
  // Heights of 2160, 1440, 1080 and 768 lead to 2200 x 1240, 1600 x 900, 1280 x 720 and 1024 x
  // 600, before the size is held to the desktop.
  if (scale_mode == "1024") {
    size = {1024, 600};
  } else if (scale_mode == "1280") {
    size = {1280, 720};
  } else if (scale_mode == "1600") {
    size = {1600, 900};
  } else if (scale_mode == "1920") {
    size = {1920, 1080};
  } else if (desktop.h >= 2000) {
    size = {2200, 1240};
  } else if (desktop.h >= 1400) {
    size = {1600, 900};
  } else if (desktop.h >= 900) {
    size = {1280, 720};
  } else {
    size = {1024, 600};
  }
  return held_to_desktop(size, desktop);
}

WindowSize start_window_size(std::optional<WindowSize> remembered, std::string_view scale_mode, WindowSize desktop) {
  // A remembered size wins over scale_mode, which is why set_scale_mode has to clear it. It is
  // still held to the desktop, since that may have shrunk: 1800 x 1000 on a 1366 x 768 desktop
  // opens as 1326 x 698.
  if (!remembered) return target_window_size(scale_mode, desktop);
  return held_to_desktop(*remembered, desktop);
}

bool window_position_usable(WindowPosition pos, WindowSize size, std::span<const SDL_Rect> displays) {
  constexpr int TITLE_STRIP = 40, MIN_VISIBLE_WIDTH = 100;  // window px
  for (const SDL_Rect& d : displays) {
    // The overlap is negative when the window lies wholly beside this display. On a 1920 px wide
    // display at x = 0, a 1280 px window at x = 1800 shows 120 px and passes, while at x = 1900 it
    // shows 20 px and fails.
    const int left = std::max(pos.x, d.x), right = std::min(pos.x + size.w, d.x + d.w);
    const bool top_inside = pos.y >= d.y && pos.y + TITLE_STRIP <= d.y + d.h;
    // Displays are judged one at a time, so 60 px on each of two neighbours is not enough.
    if (top_inside && right - left >= std::min(MIN_VISIBLE_WIDTH, size.w)) return true;
  }
  return false;
}

std::optional<double> dpi_ratio_from_env(const EnvLookup& env) {
  // The first variable with a usable value wins. One that is unset, unreadable or outside 0.75 to
  // 3.5 passes the question on: GDK_SCALE=5 with QT_SCALE_FACTOR=1.25 gives 1.25.
  for (const char* name : {"GDK_SCALE", "QT_SCALE_FACTOR", "GDK_DPI_SCALE"}) {
    const auto value = env(name);
    if (!value || value->empty()) continue;
    const auto v = parse_number(*value);
    if (v && *v >= 0.75 && *v <= 3.5) return round2(*v);
  }
  return std::nullopt;
}

std::optional<double> dpi_ratio_from_xrdb_output(std::string_view output) {
  std::size_t pos = 0;
  while (pos < output.size()) {
    std::size_t end = output.find('\n', pos);
    if (end == std::string_view::npos) end = output.size();
    const std::string_view line = output.substr(pos, end - pos);
    // After a last line without a newline this lands one past the end, which also ends the loop.
    pos = end + 1;
    if (line.find("Xft.dpi:") == std::string_view::npos) continue;
    const std::size_t colon = line.find(':');
    std::string_view value = line.substr(colon + 1);
    value = value.substr(0, value.find(':'));  // the second piece of the split
    const auto v = parse_number(value);
    if (!v) return std::nullopt;  // an unreadable line ends this source
    // "Xft.dpi: 144" gives 1.5. A value below 120 is not taken as an answer, so after a plain 96
    // the search goes on, and detect_system_dpi may end up judging by the desktop size instead.
    if (*v >= 120.0) return round2(*v / 96.0);
  }
  return std::nullopt;
}

std::optional<double> dpi_ratio_from_xrdb() {
  ProcessOptions options;
  options.timeout = XRDB_TIMEOUT;
  options.max_output = 256 * 1024;
  const ProcessResult r = run_process({"xrdb", "-query"}, options);
  // The exit code is not consulted: output without a DPI line simply yields no value.
  if (!r.started || r.timed_out) return std::nullopt;
  return dpi_ratio_from_xrdb_output(r.output);
}

double dpi_ratio_from_desktop(WindowSize desktop) {
  // Either side is enough, so an ultra-wide 3440 x 1440 desktop counts as 2.0 by its width, while
  // 2560 x 1440 gets 1.35.
  if (desktop.h >= 2000 || desktop.w >= 3400) return 2.0;
  if (desktop.h >= 1350 || desktop.w >= 2400) return 1.35;
  return 1.0;
}

DisplaySettings read_display_settings(const std::string& primary, const std::string& alternative) {
  DisplaySettings s;
  std::error_code ec;
  std::string path;
  // Existence alone picks the file. When the primary one exists but cannot be parsed, the defaults
  // are returned and the alternative is not tried.
  if (std::filesystem::exists(primary, ec)) {
    path = primary;
  } else if (!alternative.empty() && std::filesystem::exists(alternative, ec)) {
    path = alternative;
  } else {
    return s;
  }
  const auto obj = read_json_object(path, 64 * 1024);
  if (!obj) return s;
  s.scale_mode = text_member(*obj, "scale_mode", s.scale_mode);
  s.ui_scale_preset = text_member(*obj, "ui_scale_preset", s.ui_scale_preset);
  const auto flag = [&obj](const char* key, bool& value) {
    // Only a real JSON boolean changes the flag; 1 or "true" leaves the default.
    if (auto it = obj->find(key); it != obj->end() && it->is_boolean()) value = it->get<bool>();
  };
  flag("is_fullscreen", s.is_fullscreen);
  flag("color_blind_mode", s.color_blind_mode);
  flag("reduce_motion", s.reduce_motion);
  if (const auto size = int_pair(*obj, "window_width", "window_height", 1, MAX_WINDOW_SIDE)) {
    // int_pair has one lower bound for both numbers, so the separate minimums are checked here. If
    // one side is too small the whole pair is dropped: 800 x 400 is ignored.
    if (size->first >= MIN_WINDOW_WIDTH && size->second >= MIN_WINDOW_HEIGHT) {
      s.window_size = WindowSize{size->first, size->second};
    }
  }
  if (const auto pos = int_pair(*obj, "window_x", "window_y", -MAX_WINDOW_OFFSET, MAX_WINDOW_OFFSET)) {
    s.window_position = WindowPosition{pos->first, pos->second};
  }
  if (const std::string language = text_member(*obj, "language", ""); language == "de" || language == "en") {
    s.language = language;
  }
  return s;
}

bool write_display_settings(const std::string& path, const DisplaySettings& settings) {
  // The ordered variant keeps members in the order they are added; plain nlohmann::json would sort
  // them by name.
  nlohmann::ordered_json obj;
  obj["scale_mode"] = settings.scale_mode;
  obj["is_fullscreen"] = settings.is_fullscreen;
  obj["ui_scale_preset"] = settings.ui_scale_preset;
  if (settings.window_size) {
    obj["window_width"] = settings.window_size->w;
    obj["window_height"] = settings.window_size->h;
  }
  if (settings.window_position) {
    obj["window_x"] = settings.window_position->x;
    obj["window_y"] = settings.window_position->y;
  }
  if (settings.color_blind_mode) obj["color_blind_mode"] = true;
  if (settings.reduce_motion) obj["reduce_motion"] = true;
  if (!settings.language.empty()) obj["language"] = settings.language;
  return write_json_file(path, obj, 2);
}

std::string window_title() { return std::string(GAME_TITLE) + " - " + tr(GAME_SUBTITLE.data()); }

std::string saved_language_choice() {
  // Reads the file directly instead of through display_mgr(), whose construction would also detect
  // the desktop and might run xrdb.
  return read_display_settings((std::filesystem::path(DATA_DIR()) / SETTINGS_NAME).string(),
                               (std::filesystem::path(BASE_DIR()) / SETTINGS_NAME).string())
      .language;
}

DisplayManager::DisplayManager()
    : DisplayManager((std::filesystem::path(DATA_DIR()) / SETTINGS_NAME).string(),
                     (std::filesystem::path(BASE_DIR()) / SETTINGS_NAME).string(), process_env) {}

DisplayManager::DisplayManager(std::string settings_file, std::string alternative_settings_file,
                               EnvLookup env)
    : settings_file_(std::move(settings_file)),
      alternative_settings_file_(std::move(alternative_settings_file)),
      env_(std::move(env)) {
  // Awareness must come before the measurements, because Windows reports scaled-down sizes to a
  // process that is not DPI-aware. The desktop size comes before the DPI ratio, which may have to
  // be estimated from it.
  init_dpi_awareness();
  detect_desktop_size();
  detect_system_dpi();
  load_settings();
}

// This matters for the static instance in display_mgr, which is destroyed after main returns and
// so possibly after SDL_Quit.
DisplayManager::~DisplayManager() {
  // After SDL_Quit the window and its renderer are gone already.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    (void)renderer_.release();
    (void)window_.release();
  }
}

void DisplayManager::close_display() {
  // The position can be read only while the window exists, and reading it may set window_dirty_,
  // so it comes before both the check and the teardown.
  remember_window_position();
  if (window_dirty_) save_settings();
  renderer_.reset();
  window_.reset();
}

void DisplayManager::abandon_display() {
  if (window_dirty_) save_settings();
  (void)renderer_.release();
  (void)window_.release();
}

void DisplayManager::remember_window_position() {
  // In fullscreen the position is that of the display, not one to reopen a window at. The same
  // goes for minimised and maximised windows below.
  if (!window_ || is_fullscreen) return;
  // Wayland gives windows no position a program can read or set.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::string_view(driver) == "wayland") return;
  if ((SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) != 0) return;
  WindowPosition pos;
  SDL_GetWindowPosition(window_.get(), &pos.x, &pos.y);
  // read_display_settings would ignore such a position at the next start, so the earlier one is
  // kept instead.
  if (pos.x < -MAX_WINDOW_OFFSET || pos.x > MAX_WINDOW_OFFSET || pos.y < -MAX_WINDOW_OFFSET ||
      pos.y > MAX_WINDOW_OFFSET) {
    return;
  }
  // An unmoved window causes no write. If nothing was remembered yet, any position counts as a
  // change.
  if (remembered_window_position != pos) {
    remembered_window_position = pos;
    window_dirty_ = true;
  }
}

WindowSize DisplayManager::detect_desktop_size() {
  // A size above 1000 x 600 is kept for the rest of the run, so later calls are cheap but do not
  // notice a changed resolution.
  if (desktop_width > 1000 && desktop_height > 600) return {desktop_width, desktop_height};
#ifdef _WIN32
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (sw > 800 && sh > 600) {
    desktop_width = sw;
    desktop_height = sh;
    return {sw, sh};
  }
#endif
  WindowSize size{1920, 1080};
  // Without SDL video the 1920 x 1080 default is stored below and then kept by the check above, so
  // outside Windows the first call belongs after SDL_Init.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    SDL_Rect bounds;
    if (SDL_GetNumVideoDisplays() > 0 && SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 &&
        bounds.h > 0) {
      size = {bounds.w, bounds.h};
    }
    SDL_DisplayMode mode;
    // The default doubles as the sign that the bounds gave no answer. A display that really is
    // 1920 x 1080 merely gets asked a second time.
    if (size == WindowSize{1920, 1080} && SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.w > 0 &&
        mode.h > 0) {
      size = {mode.w, mode.h};
    }
  }
  desktop_width = size.w;
  desktop_height = size.h;
  return size;
}

double DisplayManager::detect_system_dpi() {
  // The environment comes first, so a user's own setting overrides whatever the system reports.
  std::optional<double> ratio = dpi_ratio_from_env(env_);
#ifdef _WIN32
  if (!ratio) {
    using GetDpi = UINT(WINAPI*)();
    if (auto fn = system_function<GetDpi>("user32.dll", "GetDpiForSystem")) {
      if (const UINT dpi = fn(); dpi > 0) ratio = round2(dpi / 96.0);
    }
  }
#else
  if (!ratio) ratio = dpi_ratio_from_xrdb();
#endif
  if (!ratio) ratio = dpi_ratio_from_desktop(detect_desktop_size());
  detected_dpi_ratio = *ratio;
  return detected_dpi_ratio;
}

double DisplayManager::get_ui_scale_multiplier() const {
  return ui_scale_multiplier(ui_scale_preset, detected_dpi_ratio);
}

double DisplayManager::get_requested_ui_scale() const {
  const std::optional<WindowSize> size = window_size();
  if (!size || size->w <= 0 || size->h <= 0) return 1.0;
  return requested_ui_scale(*size, ui_scale_preset, detected_dpi_ratio);
}

double DisplayManager::get_auto_ui_scale() const {
  return compute_ui_scale(window_size(), "auto", detected_dpi_ratio);
}

void DisplayManager::set_ui_scale_preset(const std::string& preset) {
  // Nothing needs refreshing, since get_ui_scale reads the preset on every call.
  ui_scale_preset = preset;
  save_settings();
}

std::optional<WindowSize> DisplayManager::window_size() const {
  if (!window_) return std::nullopt;
  WindowSize s;
  // The renderer's output is the area actually drawn to, in pixels. Until there is a renderer, the
  // window's own size stands in.
  if (renderer_) {
    SDL_GetRendererOutputSize(renderer_.get(), &s.w, &s.h);
  } else {
    SDL_GetWindowSize(window_.get(), &s.w, &s.h);
  }
  return s;
}

double DisplayManager::get_ui_scale() const {
  return compute_ui_scale(window_size(), ui_scale_preset, detected_dpi_ratio);
}

void DisplayManager::load_settings() {
  const DisplaySettings s = read_display_settings(settings_file_, alternative_settings_file_);
  scale_mode = s.scale_mode;
  is_fullscreen = s.is_fullscreen;
  ui_scale_preset = s.ui_scale_preset;
  remembered_window_size = s.window_size;
  remembered_window_position = s.window_position;
  color_blind_mode = s.color_blind_mode;
  reduce_motion = s.reduce_motion;
  language = s.language;
}

// The braced list relies on the member order of DisplaySettings. Neighbours of the same type, such
// as the last two booleans, could be swapped without an error from the compiler.
void DisplayManager::save_settings() {
  (void)write_display_settings(settings_file_, {scale_mode, is_fullscreen, ui_scale_preset, remembered_window_size,
                                                remembered_window_position, color_blind_mode, reduce_motion, language});
  // Remembered size and position go out with every save, whatever caused it, so closing need not
  // write them again.
  window_dirty_ = false;
}

WindowSize DisplayManager::get_target_window_size() {
  return target_window_size(scale_mode, detect_desktop_size());
}

namespace {

// True for an OpenGL renderer whose rasteriser runs on the CPU (Mesa's llvmpipe
// or softpipe); its context is current right after the renderer was made.
bool is_software_gl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr || std::string_view(info.name) != "opengl") {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int GL_RENDERER_NAME = 0x1F01;  // GL_RENDERER
  // Looking the function up through SDL avoids linking against an OpenGL library.
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  const unsigned char* name = get_string(GL_RENDERER_NAME);
  if (name == nullptr) return false;
  const std::string_view text(reinterpret_cast<const char*>(name));
  return text.find("llvmpipe") != std::string_view::npos || text.find("softpipe") != std::string_view::npos;
}

}  // namespace

SDL_Renderer* DisplayManager::init_display() {
  if (renderer_) return renderer_.get();
  detect_desktop_size();
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  const WindowSize size = start_window_size(remembered_window_size, scale_mode, detect_desktop_size());
  // Leaving fullscreen returns to the size of the window the player last had.
  saved_window_size = size;
  if (is_fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (remembered_window_position && !is_fullscreen) {
    // SDL reports a failure as a negative count, which would become a huge vector size if it were
    // not held at 0. Usable bounds leave out areas such as task bars.
    std::vector<SDL_Rect> displays(static_cast<std::size_t>(std::max(0, SDL_GetNumVideoDisplays())));
    for (std::size_t i = 0; i < displays.size(); ++i) {
      // An empty rectangle has no room for the title strip, so window_position_usable cannot
      // accept it.
      if (SDL_GetDisplayUsableBounds(static_cast<int>(i), &displays[i]) != 0) displays[i] = {};
    }
    if (window_position_usable(*remembered_window_position, size, displays)) {
      x = remembered_window_position->x;
      y = remembered_window_position->y;
    }
  }
  window_.reset(SDL_CreateWindow(window_title().c_str(), x, y, size.w, size.h, flags));
  if (!window_) return nullptr;
  SDL_SetWindowMinimumSize(window_.get(), MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT);
  // Index -1 with no flags: the first renderer that works, accelerated where the
  // machine has one, the software renderer headless.
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  if (renderer_ && is_software_gl(renderer_.get()) && SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr) {
    // OpenGL drawn by the CPU (a machine without a GPU): SDL's own software
    // renderer draws the same frames in about half the time. A renderer the
    // player chose through SDL_RENDER_DRIVER is kept.
    renderer_.reset();
    // The old renderer has to be gone already, because SDL allows one per window and reset would
    // destroy it only after the new one had been requested. Should the software renderer fail, the
    // default choice is made again.
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  }
  // Dropping the window as well leaves the manager as before the call, so init_display can be
  // tried again.
  if (!renderer_) {
    window_.reset();
    return nullptr;
  }
  set_window_decorations();
  return renderer_.get();
}

SDL_Renderer* DisplayManager::handle_resize(int new_w, int new_h) {
  // Sizes reported in fullscreen are the display's and must not replace the size to return to.
  if (!window_ || is_fullscreen || new_w < MIN_WINDOW_WIDTH || new_h < MIN_WINDOW_HEIGHT) {
    return renderer_.get();
  }
  saved_window_size = {new_w, new_h};
  // A maximised window is the desktop's doing, not a size the player chose.
  const bool maximised = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_MAXIMIZED) != 0;
  if (!maximised && remembered_window_size != saved_window_size) {
    remembered_window_size = saved_window_size;
    // Dragging sends many resize events, so the write waits for the next save or for closing.
    window_dirty_ = true;
  }
  int w = 0, h = 0;
  SDL_GetWindowSize(window_.get(), &w, &h);
  // For an ordinary resize event the window already has this size and nothing is set, so handling
  // the event does not cause another one.
  if (w != new_w || h != new_h) SDL_SetWindowSize(window_.get(), new_w, new_h);
  return renderer_.get();
}

void DisplayManager::set_window_decorations() {
  if (!window_) return;
  SDL_SetWindowTitle(window_.get(), window_title().c_str());
  // The icon is loaded once and reused. After a failed load icon_ stays empty, and the next call
  // tries again.
  if (!icon_) {
    const std::filesystem::path file = std::filesystem::path(ASSETS_DIR()) / "standard_cube.png";
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
      SurfacePtr loaded(IMG_Load(file.string().c_str()));
      if (loaded) icon_ = smooth_scale(loaded.get(), ICON_SIDE, ICON_SIDE);
    }
  }
  if (icon_) SDL_SetWindowIcon(window_.get(), icon_.get());
}

void DisplayManager::center_window(int w, int h) {
  SDL_setenv("SDL_VIDEO_CENTERED", "1", 1);
  if (!window_) return;
#ifdef _WIN32
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo requires the version to be filled in beforehand and fails otherwise.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_.get(), &info) && info.info.win.window != nullptr) {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // A 1280 px window on a 1920 px screen starts at x = 320. The lower limit of 0 keeps the
    // top-left corner on the screen when the window is larger than it.
    SetWindowPos(info.info.win.window, nullptr, std::max(0, (sw - w) / 2), std::max(0, (sh - h) / 2),
                 w, h, SWP_NOZORDER | SWP_SHOWWINDOW);
    return;
  }
#else
  (void)w;
  (void)h;
#endif
  SDL_SetWindowPosition(window_.get(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void DisplayManager::apply_windowed_size(WindowSize size) {
  // The size is set first so that centring works from the new extent. Callers make sure that
  // window_ exists.
  SDL_SetWindowSize(window_.get(), size.w, size.h);
  center_window(size.w, size.h);
}

bool DisplayManager::toggle_fullscreen() {
  if (!window_) return is_fullscreen;
  if (is_fullscreen) {
    WindowSize size = saved_window_size;
    if (size.w <= 0 || size.h <= 0) size = get_target_window_size();
    SDL_setenv("SDL_VIDEO_CENTERED", "1", 1);
    if (SDL_SetWindowFullscreen(window_.get(), 0) != 0) return is_fullscreen;
    // The flag changes only after SDL has made the switch. On failure the early return leaves it
    // as it was and skips the save.
    is_fullscreen = false;
    apply_windowed_size(size);
  } else {
    // Must be read before the switch, since afterwards the window reports the fullscreen size.
    SDL_GetWindowSize(window_.get(), &saved_window_size.w, &saved_window_size.h);
    if (SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return is_fullscreen;
    is_fullscreen = true;
  }
  set_window_decorations();
  save_settings();
  return is_fullscreen;
}

void DisplayManager::set_scale_mode(const std::string& mode) {
  scale_mode = mode;
  // A preset replaces the dragged size and centres the window.
  remembered_window_size.reset();
  remembered_window_position.reset();
  const WindowSize size = get_target_window_size();
  saved_window_size = size;
  if (window_) {
    // Fullscreen is left first, so that the new size and the centring act on an ordinary window.
    if (is_fullscreen) SDL_SetWindowFullscreen(window_.get(), 0);
    apply_windowed_size(size);
  }
  // Cleared without a window too, so choosing a preset makes the next init_display open windowed.
  is_fullscreen = false;
  set_window_decorations();
  save_settings();
}

DisplayManager& display_mgr() {
  // The first call runs the whole constructor, including detection and reading the settings; later
  // calls only return the reference.
  static DisplayManager instance;
  return instance;
}

void set_window_decorations() { display_mgr().set_window_decorations(); }

}  // namespace wt
