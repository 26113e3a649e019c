// Plays computer against computer, against a model of a new player, or alone,
// many times, headless and without network, and prints the figures: wins,
// seconds to the race target, pieces dropped and lost, and the thinking time per
// piece.
//
//   bot_match [--player Leicht|Mittel|Schwer|Beginner] [--vs Leicht|Mittel|Schwer|Beginner]
//             [--games N] [--mode RACE|SURVIVAL] [--target BLOCKS] [--drop SECONDS]
//             [--seed N] [--max-seconds S] [--jobs N]
//   bot_match --table [--games N] [--seed N] [--max-seconds S] [--jobs N]
//
// --table plays every strength against the beginner and against each other, in
// both modes, and each strength and the beginner alone (to the race target, and
// through its first pieces in survival), N games each (30 unless given), and
// prints one line per pairing.
// Game k uses seed + k for its pieces and aim, so a run is repeatable, and
// --jobs N plays N games at a time on as many threads with the same results
// (only the thinking times, measured on the wall clock, feel the shared cores).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/computer_match.h"

using namespace wt;

namespace {

struct Totals {
  int wins = 0;
  std::vector<double> win_seconds;     // game time of each won game
  std::vector<double> target_seconds;  // game time to the race target, where reached
  double lost = 0.0;
  double early_lost = 0.0;  // pieces lost before the piece after the first EARLY_PIECES came
  std::vector<double> early_lost_each;  // likewise, per game in seed order
  int early_clean = 0;      // games without such a loss
  std::vector<double> early_height;  // of games that got that far
  std::vector<double> early_width;   // blocks, likewise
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

double mean(const std::vector<double>& v) {
  double sum = 0.0;
  for (double x : v) sum += x;
  return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

void add(Totals& t, const ComputerSide& side, double seconds) {
  if (side.won) {
    ++t.wins;
    t.win_seconds.push_back(seconds);
  }
  if (side.target_seconds) t.target_seconds.push_back(*side.target_seconds);
  t.lost += side.pieces_lost;
  t.early_lost += side.early_lost;
  t.early_lost_each.push_back(side.early_lost);
  if (side.early_lost == 0) ++t.early_clean;
  if (side.early_height) t.early_height.push_back(*side.early_height);
  if (side.early_width) t.early_width.push_back(*side.early_width);
  t.pieces += side.pieces;
  t.max_height += side.max_height;
  t.think_ms.insert(t.think_ms.end(), side.think_times_ms.begin(), side.think_times_ms.end());
}

struct Series {
  Totals first, second;
  int games = 0;
  int undecided = 0;
  std::vector<double> seconds;  // game time of each game
};

// Plays `games` games from `s.seed` on, `jobs` at a time; `each` sees every game, in their order.
template <typename Each>
Series play_series(const ComputerMatchSettings& s, int games, int jobs, Each each) {
  Series r;
  r.games = games;
  const std::vector<ComputerMatchResult> results = play_computer_matches(s, games, jobs);
  for (int k = 0; k < games; ++k) {
    const ComputerMatchResult& m = results[static_cast<std::size_t>(k)];
    const bool decided = m.second ? (m.first.won || m.second->won) : m.decided;
    if (!decided) ++r.undecided;
    add(r.first, m.first, m.seconds);
    if (m.second) add(r.second, *m.second, m.seconds);
    r.seconds.push_back(m.seconds);
    each(k, m);
  }
  return r;
}

std::string spread(const std::vector<double>& v) {
  if (v.empty()) return "-";
  char buf[128];
  std::snprintf(buf, sizeof buf, "median %.1f (IQR %.1f-%.1f, range %.1f-%.1f, mean %.1f)", percentile(v, 0.5),
                percentile(v, 0.25), percentile(v, 0.75), percentile(v, 0.0), percentile(v, 1.0), mean(v));
  return buf;
}

// How far a figure moves between sets of seeds: the first pieces' losses per
// game in each whole set of SEED_SET games, and the standard error of the mean
// over all games.
constexpr std::size_t SEED_SET = 60;

void print_seed_sets(const std::vector<double>& lost) {
  if (lost.size() < 2 * SEED_SET) return;
  std::printf("  lost per game by %zu seeds:", SEED_SET);
  for (std::size_t i = 0; i + SEED_SET <= lost.size(); i += SEED_SET) {
    const std::vector<double> set(lost.begin() + static_cast<std::ptrdiff_t>(i),
                                  lost.begin() + static_cast<std::ptrdiff_t>(i + SEED_SET));
    std::printf(" %.2f", mean(set));
  }
  const double m = mean(lost);
  double sq = 0.0;
  for (double x : lost) sq += (x - m) * (x - m);
  const double n = static_cast<double>(lost.size());
  std::printf("; over all %.0f: %.2f, standard error %.2f\n", n, m, std::sqrt(sq / (n - 1.0) / n));
}

void print_side(const char* label, const std::string& name, const Totals& t, int games, BattleMode mode) {
  std::printf("%s %s: wins %d/%d (%.1f %%)", label, name.c_str(), t.wins, games, 100.0 * t.wins / games);
  if (!t.win_seconds.empty()) std::printf(", won after median %.1f s", percentile(t.win_seconds, 0.5));
  std::printf(", dropped %.1f and lost %.2f pieces/game, best height %.2f blocks/game\n", t.pieces / games,
              t.lost / games, t.max_height / games);
  if (!t.target_seconds.empty()) {
    std::printf("  to the target in %zu games, s: %s\n", t.target_seconds.size(), spread(t.target_seconds).c_str());
  }
  if (mode == BattleMode::Survival) {
    std::printf("  first %d pieces: lost %.2f/game, none lost in %d games; their height in %zu games, blocks: %s\n",
                EARLY_PIECES, t.early_lost / games, t.early_clean, t.early_height.size(),
                spread(t.early_height).c_str());
    std::printf("  their width, blocks: %s\n", spread(t.early_width).c_str());
    print_seed_sets(t.early_lost_each);
  }
  if (t.think_ms.empty()) return;
  const double median = percentile(t.think_ms, 0.5), p99 = percentile(t.think_ms, 0.99);
  std::printf("  thinking per piece: median %.1f ms, p99 %.1f ms, max %.1f ms over %zu pieces "
              "(median = %.0f %% of a 16.7 ms frame, on a worker thread in the game)\n",
              median, p99, percentile(t.think_ms, 1.0), t.think_ms.size(), 100.0 * median / (1000.0 / FPS));
}

// Survival alone in the table: enough game time for the careful strengths' first 20 pieces.
constexpr double SURVIVAL_ALONE_SECONDS = 100.0;

// ---- the table ----------------------------------------------------------------

std::string percent(int n, int games) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%2d (%3.0f %%)", n, 100.0 * n / games);
  return buf;
}

// Survival: pieces lost in the first EARLY_PIECES per game, and the median height of those pieces.
std::string early(const Totals& t, int games) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%4.2f %2d/%-2d", t.early_lost / games, t.early_clean, games);
  if (t.early_height.empty()) return std::string(buf) + "     -";
  std::snprintf(buf + std::strlen(buf), sizeof buf - std::strlen(buf), " %5.1f", percentile(t.early_height, 0.5));
  return buf;
}

void table_row(const Series& r, const std::string& a, const std::string& b, BattleMode mode, double wall) {
  std::printf("%-8s vs %-8s | %s | %s | %2d | %6.1f s", a.c_str(), b.c_str(), percent(r.first.wins, r.games).c_str(),
              percent(r.second.wins, r.games).c_str(), r.undecided, percentile(r.seconds, 0.5));
  if (mode == BattleMode::Survival) std::printf(" | %s | %s", early(r.first, r.games).c_str(), early(r.second, r.games).c_str());
  std::printf(" | %5.0f s\n", wall);
  std::fflush(stdout);
}

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void print_table(ComputerMatchSettings s, int games, int jobs) {
  const auto start = std::chrono::steady_clock::now();
  const MatchPlayer beginner = BeginnerModel{};
  std::vector<std::pair<MatchPlayer, MatchPlayer>> pairings;
  for (ComputerStrength c : COMPUTER_STRENGTHS) pairings.emplace_back(c, beginner);
  for (std::size_t i = 0; i < std::size(COMPUTER_STRENGTHS); ++i) {
    for (std::size_t j = i + 1; j < std::size(COMPUTER_STRENGTHS); ++j) {
      pairings.emplace_back(COMPUTER_STRENGTHS[j], COMPUTER_STRENGTHS[i]);
    }
  }
  const auto none = [](int, const ComputerMatchResult&) {};
  std::printf("%d games per line, seeds %llu..%llu, drop %.1f s, at most %.0f s of game time per game; "
              "wins of the first and the second player, undecided games, median game time, wall time\n",
              games, static_cast<unsigned long long>(s.seed), static_cast<unsigned long long>(s.seed + games - 1),
              s.drop_seconds, s.max_seconds);
  for (BattleMode mode : {BattleMode::Race, BattleMode::Survival}) {
    s.mode = mode;
    if (mode == BattleMode::Race) {
      std::printf("\nRACE to %.0f blocks\n", s.target_height);
    } else {
      std::printf("\nSURVIVAL; per player also: first %d pieces lost per game, games without a loss, "
                  "median height of those pieces in blocks\n", EARLY_PIECES);
    }
    for (const auto& [a, b] : pairings) {
      const auto row_start = std::chrono::steady_clock::now();
      s.player = a;
      s.opponent = b;
      const Series r = play_series(s, games, jobs, none);
      table_row(r, match_player_name(a), match_player_name(b), mode, since(row_start));
    }
  }
  s.opponent.reset();
  std::vector<MatchPlayer> alone(std::begin(COMPUTER_STRENGTHS), std::end(COMPUTER_STRENGTHS));
  alone.push_back(beginner);
  std::printf("\nRACE alone: seconds to %.0f blocks (where reached), pieces lost per game, wall time\n",
              s.target_height);
  s.mode = BattleMode::Race;
  for (const MatchPlayer& p : alone) {
    const auto row_start = std::chrono::steady_clock::now();
    s.player = p;
    const Series r = play_series(s, games, jobs, none);
    std::printf("%-8s | reached %2d/%d | %s | lost %.2f | %5.0f s\n", match_player_name(p).c_str(),
                static_cast<int>(r.first.target_seconds.size()), games, spread(r.first.target_seconds).c_str(),
                r.first.lost / games, since(row_start));
    std::fflush(stdout);
  }
  // Against another player a survival game ends when the weaker one has lost:
  // alone, each plays its first pieces out.
  std::printf("\nSURVIVAL alone, %.0f s of game time: first %d pieces lost per game, games without a loss, "
              "height and width of those pieces' tower in blocks, wall time\n", SURVIVAL_ALONE_SECONDS, EARLY_PIECES);
  s.mode = BattleMode::Survival;
  s.max_seconds = std::min(s.max_seconds, SURVIVAL_ALONE_SECONDS);
  for (const MatchPlayer& p : alone) {
    const auto row_start = std::chrono::steady_clock::now();
    s.player = p;
    const Series r = play_series(s, games, jobs, none);
    std::printf("%-8s | %s | height %s | width %s | %5.0f s\n", match_player_name(p).c_str(),
                early(r.first, games).c_str(), spread(r.first.early_height).c_str(),
                spread(r.first.early_width).c_str(), since(row_start));
    std::fflush(stdout);
  }
  std::printf("\ntable computed in %.0f s of wall time, %d game(s) at a time\n", since(start), jobs);
}

std::optional<MatchPlayer> parse_player(std::string_view name) {
  if (name == "Beginner") return BeginnerModel{};
  if (const auto strength = parse_strength(name)) return *strength;
  return std::nullopt;
}

int usage(const char* why) {
  std::fprintf(stderr, "bot_match: %s\n", why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ComputerMatchSettings s;
  std::optional<int> games;
  int jobs = 1;  // games played at a time
  bool table = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--table") {
      table = true;
      continue;
    }
    if (i + 1 >= argc) return usage("each option but --table needs a value");
    const char* value = argv[++i];
    if (arg == "--player" || arg == "--strength" || arg == "--vs") {
      const auto player = parse_player(value);
      if (!player) return usage("a player is Leicht, Mittel, Schwer or Beginner");
      (arg == "--vs" ? s.opponent.emplace() : s.player) = *player;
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
    } else if (arg == "--jobs") {
      jobs = std::atoi(value);
    } else {
      return usage("unknown option");
    }
  }
  const int n = games.value_or(table ? 30 : 10);
  if (n < 1 || jobs < 1 || !(s.target_height >= 1.0) || !(s.max_seconds > 0.0)) {
    return usage("games, jobs, target or time out of range");
  }
  if (table) {
    print_table(s, n, jobs);
    return 0;
  }

  const std::string first = match_player_name(s.player);
  const std::string second = s.opponent ? match_player_name(*s.opponent) : "";
  const Series r = play_series(s, n, jobs, [&](int k, const ComputerMatchResult& m) {
    std::printf("game %d: %.1f s, %s %s (%d pieces, %d lost, %.2f blocks)", k + 1, m.seconds, first.c_str(),
                m.first.won ? "won" : "-", m.first.pieces, m.first.pieces_lost, m.first.max_height);
    if (m.second) {
      std::printf(" | %s %s (%d pieces, %d lost, %.2f blocks)", second.c_str(), m.second->won ? "won" : "-",
                  m.second->pieces, m.second->pieces_lost, m.second->max_height);
    }
    std::printf("\n");
    std::fflush(stdout);
  });
  std::printf("== %d games, mode %s, target %.1f blocks, drop %.1f s, seeds %llu..%llu, undecided %d, "
              "game time %s s\n",
              n, std::string(battle_mode_name(s.mode)).c_str(), s.target_height, s.drop_seconds,
              static_cast<unsigned long long>(s.seed), static_cast<unsigned long long>(s.seed + n - 1), r.undecided,
              spread(r.seconds).c_str());
  print_side("first ", first, r.first, n, s.mode);
  if (s.opponent) print_side("second", second, r.second, n, s.mode);
  return 0;
}
