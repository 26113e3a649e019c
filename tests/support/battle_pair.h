// Two real game processes playing battles against each other on loopback: the
// battle driver (tools/battle_driver) as host and as guest, each started from its
// own copy in its own folder, so each has its own data folder and database file.
#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace wt::test {

struct BattleSide {
  bool finished = false;  // exited with status 0 in time
  std::string output;     // ROOM / REGISTERED / RESULT / DONE lines among the rest
  std::string folder;     // its program and data folder
};

struct BattlePair {
  BattleSide host;
  BattleSide guest;
};

// Which battle driver a side runs: empty for the one built with the tests, else
// another build's program file, started through `runner` (Wine for a Windows one).
struct DriverProgram {
  std::vector<std::string> runner;
  std::string file;
};

// Plays `rounds` battles: a race to 1 block that the host wins, back to the
// waiting room after each, and in the last one the guest leaves (Escape, then
// "Verlassen" on the question that follows).
// join: "registry", "discovery" or "address". settings: VAR=VALUE for both sides.
// password: empty, both play as guests; else both sign in with it first
// (registering "Hosti" and "Gasti" when unknown).
BattlePair play_battles(const TempDir& dir, const std::string& join, const std::vector<std::string>& settings,
                        int rounds = 3, const DriverProgram& host_driver = {}, const std::string& password = {});

// Plays `rounds` battles against the computer from the lobby's computer tab (a
// race to 1 block), back to the waiting room after each; after the last,
// "Abbrechen" there leads back to the lobby's computer tab, which is left.
// by_gamepad: a virtual gamepad does everything, no mouse and no keyboard.
BattleSide play_against_computer(const TempDir& dir, const std::vector<std::string>& settings, int rounds = 2,
                                 bool by_gamepad = false);

// Plays `rounds` battles of two on one machine from the lobby's "Zu zweit" tab
// (a race to 1 block): the left player by keyboard, the right one by a virtual
// gamepad, each dropping in every other round; back to the tab after each but
// the last, which the pad's B leaves for the main menu.
BattleSide play_couch(const TempDir& dir, const std::vector<std::string>& settings, int rounds = 2);

// Checks the outcome of the default three battles: two races the host wins, then
// the guest leaves and the host wins, by the opponent's departure or, when the
// host's process runs ahead, by its race hold; both end cleanly.
void expect_three_battles(const BattlePair& pair);

// The output lines that start with `prefix`, in order.
std::vector<std::string> lines_starting(const std::string& output, const std::string& prefix);

// Rows of wt_matches in a SQLite file, -1 when it cannot be read.
int sqlite_match_rows(const std::string& database_file);

}  // namespace wt::test
