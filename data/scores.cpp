// Records of play: account statistics, the solo leaderboard and match records.
// A game's result and the statistics it adds are written in one transaction.
#include "data/scores.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/utf8.h"
#include "data/database.h"
#include "data/sql_session.h"
#include "data/text_rules.h"

namespace wt {

namespace {

constexpr std::size_t TIME_TEXT_TO_MINUTES = 16;  // "YYYY-MM-DD HH:MM"

// Heights in blocks: never negative; a non-finite value counts as nothing.
double non_negative(double v) { return std::isfinite(v) && v > 0.0 ? v : 0.0; }

// One row per name; MySQL keeps the larger of each number on its own and the latest time.
constexpr std::string_view MYSQL_KEEP_BEST =
    "INSERT INTO wt_highscores (player_name, mode, height_blocks, blocks_placed, score, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?) ON DUPLICATE KEY UPDATE "
    "height_blocks = GREATEST(height_blocks, VALUES(height_blocks)), "
    "score = GREATEST(score, VALUES(score)), "
    "blocks_placed = GREATEST(blocks_placed, VALUES(blocks_placed)), "
    "created_at = VALUES(created_at)";

// SQLite keeps one whole game: the higher tower, or on equal height the higher score.
SqlResult sqlite_keep_best(SqlSession& s, const HighscoreEntry& g) {
  // Reads the stored game first and then decides, all on the caller's session. The caller commits.
  SqlResult stored = s.run("SELECT height_blocks, score FROM wt_highscores WHERE player_name = ?", {g.player_name});
  if (!stored.ok) return stored;
  // A player's first game is stored whatever it reached, even with height 0.
  if (stored.rows.empty()) {
    return s.run(
        "INSERT INTO wt_highscores (player_name, mode, height_blocks, blocks_placed, score, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {g.player_name, g.mode, g.height_blocks, g.blocks_placed, g.score, g.created_at});
  }
  const double old_height = stored.rows[0][0].as_real();
  const std::int64_t old_score = stored.rows[0][1].as_int();
  // With 12.5 blocks and score 900 stored, a game of 12.5 and 950 replaces it, while one of 12.4
  // and 2000 does not. The empty result counts as success, so the caller still adds the game to
  // the statistics.
  if (!(g.height_blocks > old_height || (g.height_blocks == old_height && g.score > old_score))) return {};
  return s.run(
      "UPDATE wt_highscores SET mode = ?, height_blocks = ?, blocks_placed = ?, score = ?, created_at = ? "
      "WHERE player_name = ?",
      {g.mode, g.height_blocks, g.blocks_placed, g.score, g.created_at, g.player_name});
}

}  // namespace

int height_score(double height) {
  // The limit is checked while the value is still a double, because casting a double beyond the
  // int range is undefined. 7.25 blocks give 725; 30 million blocks would give 3 billion and are
  // held at the largest int.
  const double points = std::floor(non_negative(height) * 100.0);
  return points >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                        : static_cast<int>(points);
}

void DatabaseManager::_update_stats_in(SqlSession& session, std::string_view username, bool won, double height,
                                       int score) {
  // The two databases name the larger of two values differently: GREATEST in MySQL, MAX with two
  // arguments in SQLite. COALESCE is needed because a null column would otherwise stay null
  // through the addition.
  const std::string sql = std::string(
                              "UPDATE wt_accounts SET games_played = COALESCE(games_played, 0) + 1, "
                              "wins = COALESCE(wins, 0) + ?, best_height = ") +
                          (session.dialect() == SqlDialect::MySQL ? "GREATEST" : "MAX") +
                          "(COALESCE(best_height, 0), ?), total_score = COALESCE(total_score, 0) + ? "
                          "WHERE username = ?";
  // With a best height of 8.0 and a total of 300, a game of 6.5 blocks and score 650 leaves 8.0
  // and makes 950. A name without an account matches no row and changes nothing, so guests need no
  // special case. Nothing is committed here; that is left to the caller.
  session.run(sql, {won ? 1 : 0, height, score, username});  // a failure is not the caller's concern
}

// Opens and commits its own session, unlike _update_stats_in, which joins one already open. It
// returns nothing, so a caller does not learn whether the update was stored.
void DatabaseManager::update_account_stats(std::string_view username, bool won, double height, int score) {
  const std::string name = utf8::trim(username);
  if (name.empty()) return;
  SessionOpen open = _open_session(TxMode::Write);
  if (!open.session) return;
  // Negative values are raised to 0, so a call cannot lower the total score.
  _update_stats_in(*open.session, name, won, non_negative(height), std::max(score, 0));
  open.session->commit();
}

bool DatabaseManager::save_highscore(std::string_view player_name, int score, double height_blocks,
                                     int blocks_placed, std::string_view mode) {
  // The comparison is exact, including upper and lower case.
  if (mode != SOLO_MODE) return false;  // only solo games enter the leaderboard
  SessionOpen open = _open_session(TxMode::Write);
  if (!open.session) return false;  // also when no MySQL server answered: nothing was written
  // The commit is reached after a successful write; otherwise the session is dropped uncommitted.
  return _save_highscore_in(*open.session, player_name, score, height_blocks, blocks_placed, mode) &&
         open.session->commit().ok;
}

// Leaves the commit to its caller, so save_solo_run can put the mark on its token and the game
// into the same transaction.
bool DatabaseManager::_save_highscore_in(SqlSession& s, std::string_view player_name, int score, double height_blocks,
                                         int blocks_placed, std::string_view mode) {
  // The game as the row it may become; created_at holds the full time text here.
  const HighscoreEntry game{clean_name(player_name, MAX_PLAYER_NAME_LENGTH, GUEST_NAME),
                        std::string(mode),
                        non_negative(height_blocks),
                        std::max(blocks_placed, 0),
                        std::max(score, 0),
                        local_time_now_text()};
  // MySQL compares and writes in one statement, and the numbers may come from different games: 10
  // blocks with score 500, followed by 8 blocks with score 700, leaves 10 and 700. The SQLite
  // branch keeps 10 and 500.
  const SqlResult written = s.dialect() == SqlDialect::MySQL
                                ? s.run(MYSQL_KEEP_BEST, {game.player_name, game.mode, game.height_blocks,
                                                          game.blocks_placed, game.score, game.created_at})
                                : sqlite_keep_best(s, game);
  if (!written.ok) return false;
  // Runs for games below the record too, so the games played and the total score still grow. A
  // solo game is never a win, hence false.
  _update_stats_in(s, game.player_name, false, game.height_blocks, game.score);
  return true;
}

std::vector<HighscoreEntry> DatabaseManager::get_top_highscores(int limit) {
  std::vector<HighscoreEntry> entries;
  SessionOpen open = _open_session(TxMode::Read);
  if (!open.session) return entries;
  // Equal heights are ordered by score. The limit is forced into 1 to MAX_LEADERBOARD_LIMIT, so 0
  // or a negative number still asks for one row.
  const SqlResult r = open.session->run(
      "SELECT player_name, mode, height_blocks, blocks_placed, score, created_at FROM wt_highscores "
      "ORDER BY height_blocks DESC, score DESC LIMIT ?",
      {std::clamp(limit, 1, MAX_LEADERBOARD_LIMIT)});
  if (!r.ok) return entries;
  for (const SqlRow& row : r.rows) {
    // The stored time includes seconds, which are cut off for display: 18:30:45 becomes 18:30.
    entries.push_back({row[0].as_text(), row[1].as_text(), row[2].as_real(), row[3].as_int32(), row[4].as_int32(),
                       utf8::cut(row[5].as_text(), TIME_TEXT_TO_MINUTES)});
  }
  return entries;
}

// The name is cleaned by the same rule as on saving, or a padded or overlong name would miss its
// own row. A missing record and a failed read both give zeros, so callers cannot tell them apart.
PlayerHighscore DatabaseManager::get_player_highscore(std::string_view player_name) {
  const std::string name = clean_name(player_name, MAX_PLAYER_NAME_LENGTH, GUEST_NAME);
  SessionOpen open = _open_session(TxMode::Read);
  if (!open.session) return {};
  const SqlResult r = open.session->run("SELECT score, height_blocks FROM wt_highscores WHERE player_name = ?", {name});
  if (!r.ok || r.rows.empty()) return {};
  return {r.rows[0][0].as_int32(), r.rows[0][1].as_real()};
}

bool DatabaseManager::record_multiplayer_match(std::string_view p1, std::string_view p2, std::string_view winner,
                                               double p1_h, double p2_h) {
  const std::string name1 = clean_name(p1, MAX_PLAYER_NAME_LENGTH, DEFAULT_PLAYER1);
  const std::string name2 = clean_name(p2, MAX_PLAYER_NAME_LENGTH, DEFAULT_PLAYER2);
  // An empty winner becomes the text for a draw. All three names are cut to the same length, so an
  // overlong winner still equals the player it names.
  const std::string won_by = clean_name(winner, MAX_PLAYER_NAME_LENGTH, DRAW_WINNER);
  const double h1 = non_negative(p1_h);
  const double h2 = non_negative(p2_h);
  SessionOpen open = _open_session(TxMode::Write);
  if (!open.session) return false;  // also when no MySQL server answered: nothing was written
  SqlSession& s = *open.session;
  if (!s.run("INSERT INTO wt_matches (player1, player2, winner, p1_height, p2_height, played_at) "
             "VALUES (?, ?, ?, ?, ?, ?)",
             {name1, name2, won_by, h1, h2, local_time_now_text()})
           .ok) {
    // Without a match record the statistics stay untouched.
    return false;
  }
  // The win follows from comparing the cleaned names, so in a draw both players get a game played
  // but no win.
  _update_stats_in(s, name1, won_by == name1, h1, height_score(h1));
  _update_stats_in(s, name2, won_by == name2, h2, height_score(h2));
  return s.commit().ok;
}

}  // namespace wt
