#include "display/display_loss.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>

#if !defined(_WIN32) && !defined(__APPLE__)
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>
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

// How often the watch looks, and how long it leaves the game to end by itself
// once the display server is gone (Xlib's handler does it in milliseconds).
constexpr int WATCH_POLL_MS = 250;
constexpr std::chrono::seconds GRACE{2};
// Last words from the watch run while the main thread is stuck somewhere: if
// they get stuck too, the alarm's default action ends the process.
constexpr unsigned LAST_WORDS_ALARM_S = 3;

void* x11_library() { return dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD); }
#endif

}  // namespace

#ifdef WT_HAS_X11
// A connection of the watch's own to the display server: no requests, no
// events, only its hang-up. The system reports that on the socket without a
// read, so Xlib's state is never touched from this thread.
struct DisplayWatch::Connection {
  using Open = void* (*)(const char*);
  using Number = int (*)(void*);
  using Close = int (*)(void*);
  void* display = nullptr;
  Close close = nullptr;
  int fd = -1;
};
#else
struct DisplayWatch::Connection {};
#endif

DisplayWatch::DisplayWatch() {
#ifdef WT_HAS_X11
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::string_view(driver) != "x11") return;
  void* x11 = x11_library();
  if (x11 == nullptr) return;
  auto open = reinterpret_cast<Connection::Open>(dlsym(x11, "XOpenDisplay"));
  auto number = reinterpret_cast<Connection::Number>(dlsym(x11, "XConnectionNumber"));
  auto close = reinterpret_cast<Connection::Close>(dlsym(x11, "XCloseDisplay"));
  if (open == nullptr || number == nullptr || close == nullptr) return;
  auto connection = std::make_unique<Connection>();
  connection->display = open(nullptr);
  if (connection->display == nullptr) return;
  connection->close = close;
  connection->fd = number(connection->display);
  connection_ = std::move(connection);
  thread_ = std::thread([this] { watch(); });
#endif
}

DisplayWatch::~DisplayWatch() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
#ifdef WT_HAS_X11
  // A display server still there gets a tidy goodbye; a gone one is not asked.
  if (connection_ && !display_gone_) connection_->close(connection_->display);
#endif
}

void DisplayWatch::watch() {
#ifdef WT_HAS_X11
  while (!stop_) {
    pollfd p{connection_->fd, 0, 0};  // no events asked: only hang-up and error come back
    if (::poll(&p, 1, WATCH_POLL_MS) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      display_gone_ = true;
      break;
    }
  }
  if (stop_) return;
  const auto deadline = std::chrono::steady_clock::now() + GRACE;
  while (!stop_ && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(WATCH_POLL_MS));
  }
  if (stop_) return;  // the game ended its own way meanwhile
  ::alarm(LAST_WORDS_ALARM_S);
  end_on_lost_display();
#endif
}

bool install_display_loss_handler() {
#ifdef WT_HAS_X11
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::string_view(driver) != "x11") return false;
  // SDL has libX11 open already; RTLD_NOLOAD finds that copy and loads nothing.
  // The handle stays open: the handler lives as long as the process.
  void* x11 = x11_library();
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
