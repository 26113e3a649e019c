// Ratings: the battle, both players' statistics and both new ratings in one
// transaction, so a battle counts once and wholly or not at all.
#include "data/ratings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "data/database.h"
#include "data/sql_session.h"
#include "data/text_rules.h"

namespace wt {

namespace {

// The defaults describe a player without a row. found decides later whether write_rating updates
// or inserts.
struct StoredRating {
  Rating rating;
  int games = 0;
  bool found = false;
};

double finite_or(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// A row as read: the deviation widened for the whole weeks since its day.
StoredRating from_row(const SqlRow& row, std::size_t first, int today) {
  // first is the column where the five rating values begin: 0 in read_rating, 1 in get_ratings,
  // whose rows start with the user name.
  StoredRating out;
  out.found = true;
  out.rating = {finite_or(row[first].as_real(), START_RATING), row[first + 1].as_real(), row[first + 2].as_real()};
  out.games = std::max(row[first + 3].as_int32(), 0);
  const int day = row[first + 4].as_int32();
  // Integer division drops a started period: with periods of 7 days, 20 days since the last battle
  // count as 2. A stored day later than today counts as 0 instead of going negative.
  out.rating = after_idle_periods(out.rating, std::max(today - day, 0) / DAYS_PER_IDLE_PERIOD);
  return out;
}

StoredRating read_rating(SqlSession& s, const std::string& name, int today, bool& ok) {
  // On MySQL the row stays locked until the transaction ends, so two battles of one player
  // finishing together cannot both start from the same old rating and lose one of the changes.
  const std::string lock = s.dialect() == SqlDialect::MySQL ? " FOR UPDATE" : "";
  const SqlResult r =
      s.run("SELECT rating, deviation, volatility, games, rated_day FROM wt_ratings WHERE username = ?" + lock, {name});
  // Tells a failed read from a player without a row, since both return the same defaults.
  ok = r.ok;
  if (!r.ok || r.rows.empty() || r.rows[0].size() < 5) return {};
  return from_row(r.rows[0], 0, today);
}

bool write_rating(SqlSession& s, const std::string& name, const StoredRating& before, const Rating& after,
                  int today) {
  // A new player's count goes from 0 to 1. The caller passes the state read in the same
  // transaction, so the stored count is not stale.
  const int games = before.games + 1;
  if (before.found) {
    return s.run("UPDATE wt_ratings SET rating = ?, deviation = ?, volatility = ?, games = ?, rated_day = ? "
                 "WHERE username = ?",
                 {after.rating, after.deviation, after.volatility, games, today, name})
        .ok;
  }
  return s.run("INSERT INTO wt_ratings (username, rating, deviation, volatility, games, rated_day) "
               "VALUES (?, ?, ?, ?, ?, ?)",
               {name, after.rating, after.deviation, after.volatility, games, today})
      .ok;
}

PlayerRating shown(std::string name, const StoredRating& stored) {
  return {std::move(name), stored.rating, stored.games, is_provisional(stored.rating, stored.games)};
}

}  // namespace

int rating_day_today() {
  using namespace std::chrono;
  // Rounds down to whole days, so the number changes at midnight UTC: 15:00 on the third day of
  // the epoch gives 2.
  return static_cast<int>(floor<days>(system_clock::now()).time_since_epoch().count());
}

bool DatabaseManager::record_rated_battle(const RatedBattle& battle, int today) {
  const std::string name1 = clean_name(battle.player1, MAX_USERNAME_LENGTH);
  const std::string name2 = clean_name(battle.player2, MAX_USERNAME_LENGTH);
  // Compared after cleaning, so two spellings that clean to the same name are refused as a battle
  // against oneself.
  if (name1.empty() || name2.empty() || name1 == name2) return false;
  // Infinity and not-a-number become 0 here, before they could reach the match record or the
  // statistics.
  const double h1 = std::isfinite(battle.player1_height) ? std::max(battle.player1_height, 0.0) : 0.0;
  const double h2 = std::isfinite(battle.player2_height) ? std::max(battle.player2_height, 0.0) : 0.0;
  SessionOpen open = _open_session(TxMode::Atomic);
  if (!open.session) return false;
  SqlSession& s = *open.session;
  bool ok1 = false, ok2 = false;
  const StoredRating before1 = read_rating(s, name1, today, ok1);
  const StoredRating before2 = read_rating(s, name2, today, ok2);
  // A failed read must stop here. Otherwise its defaults would pass for a new player and the
  // battle would be rated from the start values.
  if (!ok1 || !ok2) return false;
  const double score1 = battle.player1_won ? 1.0 : 0.0;
  // Each battle is a rating period of one game. If player 1 wins, the scores are 1.0 and 0.0. Both
  // calculations use the ratings from before the battle; feeding after1 into the second would make
  // the result depend on who is listed first.
  const Rating after1 = rate_period(before1.rating, std::vector<RatedGame>{{before2.rating, score1}});
  const Rating after2 = rate_period(before2.rating, std::vector<RatedGame>{{before1.rating, 1.0 - score1}});
  const std::string& winner = battle.player1_won ? name1 : name2;
  // The conditions stop at the first failure. Returning without a commit destroys the session,
  // which undoes the match record and a rating already written.
  if (!s.run("INSERT INTO wt_matches (player1, player2, winner, p1_height, p2_height, played_at) "
             "VALUES (?, ?, ?, ?, ?, ?)",
             {name1, name2, winner, h1, h2, local_time_now_text()})
           .ok ||
      !write_rating(s, name1, before1, after1, today) || !write_rating(s, name2, before2, after2, today)) {
    return false;  // rolled back: nothing of the battle is kept
  }
  // Runs on the same session, so these updates are committed together with the ratings. A height
  // of 12.5 adds 1250 to the total score.
  _update_stats_in(s, name1, battle.player1_won, h1, height_score(h1));
  _update_stats_in(s, name2, !battle.player1_won, h2, height_score(h2));
  return s.commit().ok;
}

// No value means an empty name, no session or a failed query. An account without a row is not an
// error and gets the defaults.
std::optional<PlayerRating> DatabaseManager::get_rating(std::string_view username) {
  const std::string name = clean_name(username, MAX_USERNAME_LENGTH);
  SessionOpen open = _open_session(TxMode::Read);
  if (!open.session || name.empty()) return std::nullopt;
  bool ok = false;
  const StoredRating stored = read_rating(*open.session, name, rating_day_today(), ok);
  if (!ok) return std::nullopt;
  return shown(name, stored);  // not yet rated: a new player's rating, provisional
}

// Returns an empty list when the database cannot be read. The limit is forced into its range, so 0
// asks for 1 row and 500 for 100.
std::vector<PlayerRating> DatabaseManager::get_ratings(int limit) {
  std::vector<PlayerRating> out;
  SessionOpen open = _open_session(TxMode::Read);
  if (!open.session) return out;
  // Established ratings first, then the provisional ones, each by strength.
  const SqlResult r = open.session->run(
      "SELECT username, rating, deviation, volatility, games, rated_day FROM wt_ratings "
      "ORDER BY CASE WHEN games >= ? AND deviation <= ? THEN 0 ELSE 1 END, rating DESC, username LIMIT ?",
      {PROVISIONAL_GAMES, PROVISIONAL_DEVIATION, std::clamp(limit, 1, MAX_RATINGS_LIMIT)});
  if (!r.ok) return out;
  const int today = rating_day_today();
  for (const SqlRow& row : r.rows) {
    if (row.size() < 6) continue;
    out.push_back(shown(row[0].as_text(), from_row(row, 1, today)));
  }
  // A rating grown uncertain since its last battle moves behind the established ones.
  std::stable_partition(out.begin(), out.end(), [](const PlayerRating& p) { return !p.provisional; });
  return out;
}

}  // namespace wt
