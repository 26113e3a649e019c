// The settings screen: one card with the tabs "Profil" (name, password,
// statistics, sign-out, uninstall), "Sound" (effects and music: switches,
// volumes, tests, tracks), "Anzeige" (fullscreen, UI scale, window size) and
// "Steuerung" (the player's keys, colour-blind mode, calmer motion).
// Every control acts at once; the account operations, the sound manager and the
// display manager keep the values. MainMenu::_show_settings runs it on the
// process's managers; tests hand in their own.
#pragma once

namespace wt {

class DisplayManager;
class MainMenu;
class SoundManager;

// Runs the screen's frame loop. True when the player is back for the main menu
// (closed, or signed out and someone signed in again); false when the program
// ends: the uninstall was confirmed and started, or the window was closed in the
// sign-in dialog after the sign-out.
bool run_settings_screen(MainMenu& menu, SoundManager& sound, DisplayManager& display);

}  // namespace wt
