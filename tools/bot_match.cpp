// Plays computer against computer (or one computer alone) many times, headless
// and without network, and prints the figures: wins, pieces and seconds to the
// race target, pieces lost per game, and the thinking time per piece.
//
//   bot_match [--strength Leicht|Mittel|Schwer] [--vs Leicht|Mittel|Schwer]
//             [--games N] [--mode RACE|SURVIVAL] [--target BLOCKS] [--drop SECONDS]
//             [--seed N] [--max-seconds S]
//
// Game k uses seed + k for its pieces and aim, so a run is repeatable.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/computer_match.h"

using namespace wt;

namespace {

struct Totals {
  int wins = 0;
  int won_games = 0;          // games this side won (for the averages to the target)
  double pieces_to_win = 0.0;
  double seconds_to_win = 0.0;
  double lost = 0.0;
  double pieces = 0.0;  // dropped, over all games (in survival: how long it lasted)
  double max_height = 0.0;
  std::vector<double> think_ms;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void add(Totals& t, const ComputerSide& side, double seconds) {
  if (side.won) {
    ++t.wins;
    ++t.won_games;
    t.pieces_to_win += side.pieces;
    t.seconds_to_win += seconds;
  }
  t.lost += side.pieces_lost;
  t.pieces += side.pieces;
  t.max_height += side.max_height;
  t.think_ms.insert(t.think_ms.end(), side.think_times_ms.begin(), side.think_times_ms.end());
}

void print(const char* label, ComputerStrength strength, const Totals& t, int games) {
  std::printf("%s %s: wins %d/%d (%.1f %%)", label, std::string(strength_name(strength)).c_str(), t.wins, games,
              100.0 * t.wins / games);
  if (t.won_games > 0) {
    std::printf(", to the win: %.1f pieces, %.1f s", t.pieces_to_win / t.won_games, t.seconds_to_win / t.won_games);
  }
  std::printf(", dropped %.1f and lost %.2f pieces/game, best height %.2f blocks/game\n", t.pieces / games,
              t.lost / games, t.max_height / games);
  const double median = percentile(t.think_ms, 0.5), p99 = percentile(t.think_ms, 0.99);
  std::printf("  thinking per piece: median %.1f ms, p99 %.1f ms, max %.1f ms over %zu pieces "
              "(median = %.0f %% of a 16.7 ms frame, on a worker thread in the game)\n",
              median, p99, percentile(t.think_ms, 1.0), t.think_ms.size(), 100.0 * median / (1000.0 / FPS));
}

int usage(const char* why) {
  std::fprintf(stderr, "bot_match: %s\n", why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ComputerMatchSettings s;
  int games = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return usage("each option needs a value");
    const char* value = argv[++i];
    if (arg == "--strength" || arg == "--vs") {
      const auto strength = parse_strength(value);
      if (!strength) return usage("strength must be Leicht, Mittel or Schwer");
      (arg == "--strength" ? s.strength : s.opponent.emplace()) = *strength;
    } else if (arg == "--mode") {
      const auto mode = parse_battle_mode(value);
      if (!mode) return usage("mode must be RACE or SURVIVAL");
      s.mode = *mode;
    } else if (arg == "--games") {
      games = std::atoi(value);
    } else if (arg == "--target") {
      s.target_height = std::atof(value);
    } else if (arg == "--drop") {
      s.drop_seconds = std::atof(value);
    } else if (arg == "--seed") {
      s.seed = std::strtoull(value, nullptr, 10);
    } else if (arg == "--max-seconds") {
      s.max_seconds = std::atof(value);
    } else {
      return usage("unknown option");
    }
  }
  if (games < 1 || !(s.target_height >= 1.0) || !(s.max_seconds > 0.0)) return usage("games, target or time out of range");

  Totals first, second;
  int undecided = 0;
  double seconds = 0.0;
  const std::uint64_t seed = s.seed;
  for (int k = 0; k < games; ++k) {
    s.seed = seed + static_cast<std::uint64_t>(k);
    const ComputerMatchResult r = play_computer_match(s);
    if (!r.decided && !(r.second && r.second->won)) ++undecided;
    add(first, r.first, r.seconds);
    if (r.second) add(second, *r.second, r.seconds);
    seconds += r.seconds;
    std::printf("game %d: %.1f s, %s %s (%d pieces, %d lost, %.2f blocks)", k + 1, r.seconds,
                std::string(strength_name(s.strength)).c_str(), r.first.won ? "won" : "-", r.first.pieces,
                r.first.pieces_lost, r.first.max_height);
    if (r.second) {
      std::printf(" | %s %s (%d pieces, %d lost, %.2f blocks)", std::string(strength_name(*s.opponent)).c_str(),
                  r.second->won ? "won" : "-", r.second->pieces, r.second->pieces_lost, r.second->max_height);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  std::printf("== %d games, mode %s, target %.1f blocks, drop %.1f s, seeds %llu..%llu, undecided %d, "
              "%.1f s of game time per game\n",
              games, std::string(battle_mode_name(s.mode)).c_str(), s.target_height, s.drop_seconds,
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed + games - 1), undecided,
              seconds / games);
  print("first ", s.strength, first, games);
  if (s.opponent) print("second", *s.opponent, second, games);
  return 0;
}
