#include "net/clipboard/clipboard.h"

#include <SDL.h>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "core/process.h"
#include "core/utf8.h"

#ifdef _WIN32
#include <SDL_syswm.h>
#include <windows.h>

#include <cstring>
#endif

namespace wt {
namespace {

constexpr std::chrono::milliseconds TOOL_TIMEOUT{500};
constexpr std::size_t MAX_PASTE_BYTES = 1 << 20;

struct Tool {
  const char* program;
  std::vector<std::string> args;
  std::vector<std::string> argv() const {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
};

const std::array<Tool, 3>& copy_tools() {
  static const std::array<Tool, 3> tools{{
      {"wl-copy", {}},
      {"xclip", {"-selection", "clipboard"}},
      {"xsel", {"-b", "-i"}},
  }};
  return tools;
}

const std::array<Tool, 3>& paste_tools() {
  static const std::array<Tool, 3> tools{{
      {"wl-paste", {}},
      {"xclip", {"-selection", "clipboard", "-o"}},
      {"xsel", {"-b", "-o"}},
  }};
  return tools;
}

// The media layer's clipboard needs its video part; the game has it running,
// a tool or test may not.
bool media_layer_ready() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }

bool copy_with_media_layer(std::string_view text) {
  return media_layer_ready() && SDL_SetClipboardText(std::string(text).c_str()) == 0;
}

// nullopt when the media layer has no text (or no clipboard).
std::optional<std::string> paste_from_media_layer() {
  if (!media_layer_ready()) return std::nullopt;
  const std::unique_ptr<char, decltype(&SDL_free)> text(SDL_GetClipboardText(), SDL_free);
  if (text == nullptr || *text == '\0') return std::nullopt;
  return utf8::trim(text.get());
}

#ifdef _WIN32
// The game window owns what it puts on the clipboard: with no owner,
// SetClipboardData fails after EmptyClipboard has already wiped the clipboard.
HWND game_window() {
  SDL_Window* window = SDL_GetKeyboardFocus();
  if (window == nullptr) window = SDL_GetMouseFocus();
  if (window == nullptr) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) ? info.info.win.window : nullptr;
}

// Global memory handed to the clipboard; freed unless the clipboard took it.
class GlobalMemory {
 public:
  explicit GlobalMemory(std::size_t bytes) : handle_(GlobalAlloc(GMEM_MOVEABLE, bytes)) {}
  ~GlobalMemory() {
    if (handle_ != nullptr) GlobalFree(handle_);
  }
  GlobalMemory(const GlobalMemory&) = delete;
  GlobalMemory& operator=(const GlobalMemory&) = delete;
  HGLOBAL get() const { return handle_; }
  void release() { handle_ = nullptr; }

 private:
  HGLOBAL handle_;
};

bool copy_with_windows(std::string_view text) {
  HWND owner = game_window();
  if (owner == nullptr) return false;
  std::string bytes = utf8::to_utf16le(text);
  bytes.append(2, '\0');
  GlobalMemory memory(bytes.size());
  if (memory.get() == nullptr) return false;
  void* target = GlobalLock(memory.get());
  if (target == nullptr) return false;
  std::memcpy(target, bytes.data(), bytes.size());
  GlobalUnlock(memory.get());
  if (!OpenClipboard(owner)) return false;
  const bool taken = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory.get()) != nullptr;
  CloseClipboard();
  if (taken) memory.release();  // the clipboard owns it now
  return taken;
}

std::optional<std::string> paste_with_windows() {
  if (!OpenClipboard(nullptr)) return std::nullopt;
  std::optional<std::string> text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT); data != nullptr) {
    if (const auto* units = static_cast<const char*>(GlobalLock(data)); units != nullptr) {
      // Zero-terminated UTF-16, but never read past the block.
      const std::size_t limit = GlobalSize(data) & ~static_cast<SIZE_T>(1);
      std::size_t length = 0;
      while (length + 1 < limit && (units[length] != 0 || units[length + 1] != 0)) length += 2;
      text = utf8::trim(utf8::from_utf16le(std::string_view(units, length)));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}
#endif

}  // namespace

bool copy_with_tools(std::string_view text) {
  ProcessOptions options;
  options.input = std::string(text);
  options.timeout = TOOL_TIMEOUT;
  // wl-copy and xclip leave a server running that holds the text and their
  // output; the tool itself exiting is success.
  options.capture_output = false;
  for (const Tool& tool : copy_tools()) {
    const ProcessResult result = run_process(tool.argv(), options);
    if (result.started && !result.timed_out) return true;
  }
  return false;
}

std::optional<std::string> paste_with_tools() {
  ProcessOptions options;
  options.timeout = TOOL_TIMEOUT;
  options.max_output = MAX_PASTE_BYTES;
  for (const Tool& tool : paste_tools()) {
    const ProcessResult result = run_process(tool.argv(), options);
    if (result.ok()) return utf8::trim(result.output);
  }
  return std::nullopt;
}

bool copy_to_clipboard(std::string_view text) {
  if (copy_with_media_layer(text)) return true;
#ifdef _WIN32
  if (copy_with_windows(text)) return true;
#endif
  return copy_with_tools(text);
}

std::string get_from_clipboard() {
  if (auto text = paste_from_media_layer()) return *text;
#ifdef _WIN32
  if (auto text = paste_with_windows()) return *text;
#endif
  return paste_with_tools().value_or("");
}

}  // namespace wt
