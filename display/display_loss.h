// The display server going away under the game (a logout, an X server that
// crashed or was killed) fails Xlib's connection with an I/O error, and Xlib
// then calls exit(). Exiting from inside Xlib runs the static destructors, and
// their teardown of the window talks to the dead connection again: it can spin
// there for ever. The handler installed here takes the I/O error itself: it runs
// the last words (what can still be saved without the window: the hosted room
// unregistered, settings, the log) and ends the process at once with _exit,
// never touching the window again.
//
// Only for SDL's X11 video driver. libX11 is reached through the copy SDL has
// loaded (looked up, never loaded), so the game needs no X11 headers or library
// of its own.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace wt {

// The exit status when the display is lost (Xlib's own choice too).
inline constexpr int DISPLAY_LOST_EXIT_STATUS = 1;

// After the window is open: true when the handler is in place (SDL runs on X11
// and its libX11 answered).
bool install_display_loss_handler();

// What runs before the process ends on a lost display, on the thread that met
// the error (the main thread); replaces the words set before. Empty: none.
void set_display_loss_last_words(std::function<void()> words);

// Runs the last words and ends the process, as the handler does (tests).
[[noreturn]] void end_on_lost_display();

// The second line of defence: Xlib calls the handler only from inside an Xlib
// call that meets the broken connection, and a game stuck elsewhere (a driver
// waiting on the dead server, say) would never make one. The watch holds a
// connection of its own to the display server and, when that hangs up and the
// game has not ended by itself within two seconds, runs the last words and ends
// the process from its own thread. Only for SDL's X11 video driver; elsewhere it
// does nothing. Create it after SDL_Init, destroy it after SDL_Quit.
class DisplayWatch {
 public:
  DisplayWatch();
  ~DisplayWatch();
  DisplayWatch(const DisplayWatch&) = delete;
  DisplayWatch& operator=(const DisplayWatch&) = delete;
  bool watching() const { return thread_.joinable(); }

 private:
  struct Connection;
  void watch();
  std::unique_ptr<Connection> connection_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> display_gone_{false};
  std::thread thread_;
};

}  // namespace wt
