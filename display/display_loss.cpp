#include "display/display_loss.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string_view>

#if !defined(_WIN32) && !defined(__APPLE__)
#include <dlfcn.h>
#define WT_HAS_X11 1
#endif

namespace wt {
namespace {

std::mutex g_words_mutex;
std::function<void()> g_words;
std::atomic<bool> g_ending{false};

#ifdef WT_HAS_X11
// Xlib's handler type, int (*)(Display*); the display is not looked at.
using IoErrorHandler = int (*)(void*);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);

extern "C" int on_io_error(void*) { end_on_lost_display(); }
#endif

}  // namespace

bool install_display_loss_handler() {
#ifdef WT_HAS_X11
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::string_view(driver) != "x11") return false;
  // SDL has libX11 open already; RTLD_NOLOAD finds that copy and loads nothing.
  // The handle stays open: the handler lives as long as the process.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (x11 == nullptr) return false;
  auto set = reinterpret_cast<SetIoErrorHandler>(dlsym(x11, "XSetIOErrorHandler"));
  if (set == nullptr) return false;
  set(&on_io_error);
  return true;
#else
  return false;
#endif
}

void set_display_loss_last_words(std::function<void()> words) {
  std::lock_guard lock(g_words_mutex);
  g_words = std::move(words);
}

void end_on_lost_display() {
  // Words that meet the dead display again end here, without another round.
  if (!g_ending.exchange(true)) {
    std::function<void()> words;
    {
      std::lock_guard lock(g_words_mutex);
      words = g_words;
    }
    if (words) {
      try {
        words();
      } catch (...) {
      }
    }
  }
  std::_Exit(DISPLAY_LOST_EXIT_STATUS);
}

}  // namespace wt
