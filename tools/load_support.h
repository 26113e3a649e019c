// What the load runs share (Linux only): readings of another process through
// /proc (resident memory now and at its peak, open descriptors, threads and the
// processor time it has used), the clock their updates are stamped with, and
// the tower their updates describe.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "net/snapshot.h"

namespace wt {

struct ProcessReading {
  long rss_kib = 0;       // VmRSS
  long rss_peak_kib = 0;  // VmHWM: the most it has held so far
  int fds = 0;
  int threads = 0;
  double cpu_seconds = 0.0;  // user and system time together
};

// Entries of a folder, 0 when it cannot be read (the process is gone).
inline int count_entries(const std::string& folder) {
  std::error_code ec;
  int n = 0;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    ++n;
  }
  return n;
}

inline ProcessReading read_process(pid_t pid) {
  ProcessReading r;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) r.rss_kib = std::strtol(line.c_str() + 6, nullptr, 10);
    if (line.rfind("VmHWM:", 0) == 0) r.rss_peak_kib = std::strtol(line.c_str() + 6, nullptr, 10);
  }
  // utime and stime are the 14th and 15th fields; the name in parentheses
  // (the 2nd) may hold spaces, so counting starts after its closing one.
  std::ifstream stat_file(proc + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
  if (const auto close = stat.rfind(')'); close != std::string::npos) {
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i >= 14) ticks += std::strtoll(field.c_str(), nullptr, 10);
    }
    r.cpu_seconds = static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
  r.fds = count_entries(proc + "/fd");
  r.threads = count_entries(proc + "/task");
  return r;
}

// Microseconds of the steady clock: send and receive stamps on one machine.
inline long long now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A tower of `pieces` pieces as a player's snapshot describes it, with every
// member the game writes, so its line has the game's size.
inline TowerSnapshot load_tower(const std::string& name, int pieces) {
  TowerSnapshot s;
  s.name = name;
  s.height = 0.37 * pieces;
  s.blocks_count = pieces;
  s.hold_timer = 1.25;
  s.has_cubes = true;
  const std::string letters = "IOTLJSZ";
  for (int i = 0; i < pieces; ++i) {
    PieceSnapshot p;
    p.x = (i % 4 - 1.5) * 31.7 + 0.1 * (i % 9);
    p.y = -20.4 - 14.6 * i;
    p.angle = 0.013 * (i % 7) - 0.021;
    p.letter = letters[static_cast<std::size_t>(i) % letters.size()];
    p.rotation = i % 4;
    p.squish_x = 1.02;
    p.squish_y = 0.98;
    s.cubes.push_back(p);
  }
  return s;
}

}  // namespace wt
