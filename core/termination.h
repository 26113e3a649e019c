// Requests from outside to end the program: SIGTERM and SIGINT (a logout or
// shutdown, Ctrl+C in a terminal) and the session's own quit request. They end
// the program from any screen the way the player's own way out does, screen by
// screen (a hosted room unregistered, the server stopped, the settings written),
// and never stop at a screen that merely steps back on a window close.
//
// The shared frame runner turns a request into a window close that every screen
// sees at each poll until the program has unwound to its end; the application
// loop checks requested() so it does not start another screen meanwhile.
#pragma once

namespace wt::termination {

// Installs handlers for SIGTERM and SIGINT (Windows: SIGINT, SIGBREAK and
// SIGTERM) that only set the request flag. The first signal is handled; the one
// after it ends the process at once (the system's default), so a program that
// hangs can still be stopped.
void install_signal_handlers();

// Puts the handlers back to the system's defaults.
void remove_signal_handlers();

// Whether a termination was requested (by a signal or request()).
bool requested();

// Requests termination (the session's quit request; tests).
void request();

// Forgets a request (tests).
void reset();

}  // namespace wt::termination
