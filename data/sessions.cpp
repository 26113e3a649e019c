// The game server's tokens (data/sessions.h) and the writes that go with them:
// a rename that takes the tokens along, a solo game counted once.
#include <algorithm>

#include "core/utf8.h"
#include "data/database.h"
#include "data/sql_session.h"

namespace wt {

// Returns true after the commit has succeeded as well. The row is keyed by the token's hash, which
// the later lookups use.
bool DatabaseManager::save_session(const SessionRow& row) {
  SessionOpen open = _open_session(TxMode::Write);
  if (!open.session) return false;
  SqlResult r = open.session->run(
      "INSERT INTO wt_sessions (token_hash, username, issued_at, expires_at) VALUES (?, ?, ?, ?)",
      {row.token_hash, row.username, row.issued_at_ms, row.expires_at_ms});
  if (r.ok) r = open.session->commit();
  return r.ok;
}

SessionLookup DatabaseManager::find_session(std::string_view token_hash, std::int64_t now_ms) {
  SessionOpen open = _open_session(TxMode::Read);
  // Failed means that the database gave no usable answer. It is kept apart from the default result
  // below, which stands for an unknown or expired token.
  if (!open.session) return {SessionLookup::Status::Failed, {}};
  const SqlResult r =
      open.session->run("SELECT username, expires_at FROM wt_sessions WHERE token_hash = ?", {token_hash});
  if (!r.ok) return {SessionLookup::Status::Failed, {}};
  // The expiry moment itself no longer counts: a token that expires at 1000 is refused at 1000.
  // prune_sessions uses the same boundary, so it removes none that would still be accepted here.
  if (r.rows.empty() || r.rows[0].size() != 2 || now_ms >= r.rows[0][1].as_int()) return {};
  return {SessionLookup::Status::Found, r.rows[0][0].as_text()};
}

void DatabaseManager::prune_sessions(std::int64_t now_ms) {
  SessionOpen open = _open_session(TxMode::Write);
  if (!open.session) return;
  if (open.session->run("DELETE FROM wt_sessions WHERE expires_at <= ?", {now_ms}).ok) open.session->commit();
}

AccountResult DatabaseManager::change_username_and_sessions(std::string_view old_username,
                                                            std::string_view new_username) {
  return _change_username(old_username, new_username, /*with_sessions=*/true);
}

// Checks for a repeat, then the play time, then marks the token and stores the game. The returns
// before the commit leave the transaction to be undone, so a game that failed to save is not
// marked as seen and can be sent again.
SoloSave DatabaseManager::save_solo_run(const SoloRunRecord& run) {
  const std::string name = utf8::trim(run.player_name);
  SessionOpen open = _open_session(TxMode::Atomic);
  if (!open.session) return SoloSave::Failed;
  SqlSession& s = *open.session;
  // Any live token of the account: a game sent again after signing in anew is
  // still the same game.
  const SqlResult seen =
      s.run("SELECT 1 FROM wt_sessions WHERE username = ? AND last_run = ? LIMIT 1", {name, run.fingerprint});
  if (!seen.ok) return SoloSave::Failed;
  if (!seen.rows.empty()) return SoloSave::Repeated;
  const SqlResult token = s.run("SELECT issued_at, played_ms FROM wt_sessions WHERE token_hash = ?", {run.token_hash});
  if (!token.ok || token.rows.empty() || token.rows[0].size() != 2) return SoloSave::Failed;
  const std::int64_t lived = run.now_ms - token.rows[0][0].as_int();
  // A negative play time counts as 0 and cannot lower the token's total. A token issued 600000 ms
  // ago with 500000 ms played accepts another 80000, as 580000 is within its age; the slack is
  // allowed on top.
  const std::int64_t played = token.rows[0][1].as_int() + std::max<std::int64_t>(0, run.played_ms);
  if (played > lived + PLAYED_TIME_SLACK_MS) return SoloSave::TooLong;
  const SqlResult marked = s.run("UPDATE wt_sessions SET last_run = ?, played_ms = ? WHERE token_hash = ?",
                                 {run.fingerprint, played, run.token_hash});
  // Zero changed rows means that the mark was not stored, for instance because the token was
  // deleted after it was read.
  if (!marked.ok || marked.changed_rows != 1) return SoloSave::Failed;
  if (!_save_highscore_in(s, name, run.score, run.height_blocks, run.blocks_placed, SOLO_MODE)) return SoloSave::Failed;
  return s.commit().ok ? SoloSave::Saved : SoloSave::Failed;
}

}  // namespace wt
