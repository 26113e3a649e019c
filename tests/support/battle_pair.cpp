/*
 * Runs copies of the battle driver as child processes and gathers what they print, so that tests
 * can judge whole battles from the outside. Each copy is installed in its own folder below the
 * test's TempDir before it is started, because the command names the copied program. A battle
 * between two games runs both processes at once, with one exchange folder named to both; the
 * computer and couch battles need one process. What comes back is judged by its output lines, and
 * stored matches are counted through the sqlite3 program.
 */
#include "support/battle_pair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <sstream>

#include "core/process.h"

namespace wt::test {
namespace {

namespace fs = std::filesystem;

// The limit for one whole process, all its rounds included. A side that fails or runs out of time
// comes back with finished false, and its output is kept for the test's message.
constexpr std::chrono::seconds SIDE_TIMEOUT{300};

BattleSide run_side(const std::string& folder, std::vector<std::string> args) {
  BattleSide side;
  side.folder = folder;
  ProcessOptions options;
  options.timeout = SIDE_TIMEOUT;
  const ProcessResult r = run_process(args, options);
  side.finished = r.ok();
  side.output = r.output;
  return side;
}

// A copy of the driver in its own folder: the program's folder is its data folder.
// Returns the command that starts it (a Windows copy through its runner).
std::vector<std::string> install_copy(const TempDir& dir, const std::string& name,
                                      const DriverProgram& driver = {}) {
  const fs::path folder = fs::path(dir.path()) / name;
  fs::create_directories(folder);
  // An empty file means the driver built with the tests.
  const std::string file = driver.file.empty() ? WT_BATTLE_DRIVER : driver.file;
  const fs::path program = folder / fs::path(file).filename();
  // Overwriting lets a test play several times in one TempDir; without it the copy fails when the
  // program is already there. Other files in the folder stay, so data from an earlier game is
  // still found.
  fs::copy_file(file, program, fs::copy_options::overwrite_existing);
  // The runner's words come first and the program follows as their argument. With no runner the
  // program itself is the command.
  std::vector<std::string> command = driver.runner;
  command.push_back(program.string());
  return command;
}

}  // namespace

BattlePair play_battles(const TempDir& dir, const std::string& join, const std::vector<std::string>& settings,
                        int rounds, const DriverProgram& host_driver, const std::string& password) {
  const std::string exchange = (fs::path(dir.path()) / "exchange").string();
  fs::create_directories(exchange);
  // Both sides get the same join, exchange, rounds and settings; only name and role differ. Each
  // setting gets its own flag: A=1 and B=2 become "--set A=1 --set B=2".
  auto command = [&](std::vector<std::string> args, const std::string& name, const std::string& role) {
    args.insert(args.end(), {"--name", name, "--script", role, "--join", join, "--exchange", exchange, "--rounds",
                             std::to_string(rounds), "--no-frame-cap"});
    for (const std::string& s : settings) {
      args.push_back("--set");
      args.push_back(s);
    }
    if (!password.empty()) args.insert(args.end(), {"--password", password});
    return args;
  };
  const auto host_command = command(install_copy(dir, "host", host_driver), "Hosti", "host");
  const auto guest_command = command(install_copy(dir, "guest"), "Gasti", "guest");
  // launch::async is needed: a deferred call would run only at get(), so the host would play to
  // its end before the guest had started. For the same reason both are started before the first
  // get().
  auto host = std::async(std::launch::async, run_side, (fs::path(dir.path()) / "host").string(), host_command);
  auto guest = std::async(std::launch::async, run_side, (fs::path(dir.path()) / "guest").string(), guest_command);
  return {host.get(), guest.get()};
}

void expect_three_battles(const BattlePair& pair) {
  // ASSERT leaves only this function, not the test that called it, which goes on after a failure.
  ASSERT_TRUE(pair.host.finished) << pair.host.output;
  ASSERT_TRUE(pair.guest.finished) << pair.guest.output;
  EXPECT_EQ(lines_starting(pair.host.output, "RESULT"),
            (std::vector<std::string>{"RESULT 1 won", "RESULT 2 won", "RESULT 3 won"}));
  // The guest leaves the third battle 60 of its own frames in. When the host's
  // process runs ahead, its race hold ends first and the guest sees that loss
  // too; when the host then leaves its result card, before or while the guest's
  // loss is shown, the guest wins by the host's departure instead (its card
  // turns from the loss to the win). All of these are the rules.
  std::vector<std::string> guest = lines_starting(pair.guest.output, "RESULT");
  // Everything from the third result on, which may be two lines. The min keeps the iterator in
  // range: a guest with one result gives an empty list here and fails at the comparison of the
  // first two below.
  const std::vector<std::string> third = {guest.begin() + std::min<std::size_t>(2, guest.size()), guest.end()};
  const bool third_as_ruled = third.empty() || third == std::vector<std::string>{"RESULT 3 lost"} ||
                              third == std::vector<std::string>{"RESULT 3 won"} ||
                              third == std::vector<std::string>{"RESULT 3 lost", "RESULT 3 won"};
  EXPECT_TRUE(third_as_ruled) << pair.guest.output;
  guest.resize(std::min<std::size_t>(2, guest.size()));
  EXPECT_EQ(guest, (std::vector<std::string>{"RESULT 1 lost", "RESULT 2 lost"})) << pair.guest.output;
  EXPECT_EQ(lines_starting(pair.host.output, "DONE").size(), 1u);
  EXPECT_EQ(lines_starting(pair.guest.output, "DONE").size(), 1u);
}

// Only the start of a line counts. The line end must go completely, since callers compare whole
// lines such as "RESULT 1 won" for equality.
std::vector<std::string> lines_starting(const std::string& output, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a Windows program's line end
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// Needs neither join nor exchange folder, as there is no second process. It blocks until the
// driver ends.
BattleSide play_against_computer(const TempDir& dir, const std::vector<std::string>& settings, int rounds,
                                 bool by_gamepad) {
  std::vector<std::string> args = install_copy(dir, "solo");
  // Must name the same folder that install_copy made, as it is what the test gets to find the data
  // in.
  const std::string folder = (fs::path(dir.path()) / "solo").string();
  args.insert(args.end(), {"--name", "Mensch", "--script", "computer", "--rounds", std::to_string(rounds),
                           "--no-frame-cap"});
  if (by_gamepad) {
    args.push_back("--input");
    args.push_back("pad");
  }
  for (const std::string& s : settings) {
    args.push_back("--set");
    args.push_back(s);
  }
  return run_side(folder, args);
}

BattleSide play_couch(const TempDir& dir, const std::vector<std::string>& settings, int rounds) {
  std::vector<std::string> args = install_copy(dir, "couch");
  const std::string folder = (fs::path(dir.path()) / "couch").string();
  args.insert(args.end(), {"--name", "Mensch", "--script", "couch", "--rounds", std::to_string(rounds),
                           "--no-frame-cap"});
  for (const std::string& s : settings) {
    args.push_back("--set");
    args.push_back(s);
  }
  return run_side(folder, args);
}

// Needs the sqlite3 command line program. 0 means the table is there but empty; -1 means that the
// query failed or took over ten seconds.
int sqlite_match_rows(const std::string& database_file) {
  ProcessOptions options;
  options.timeout = std::chrono::seconds(10);
  const ProcessResult r = run_process({"sqlite3", database_file, "SELECT COUNT(*) FROM wt_matches;"}, options);
  if (!r.ok()) return -1;
  try {
    // stoi stops at the line end, so "3\n" gives 3; output that does not start with a number
    // throws and becomes -1.
    return std::stoi(r.output);
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace wt::test
