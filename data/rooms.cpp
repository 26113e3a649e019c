// The room registry: a hosted match server's code, address and settings, from its
// start until it stops.
#include "data/rooms.h"

#include <algorithm>
#include <cmath>

#include "data/database.h"
#include "data/sql_session.h"
#include "data/text_rules.h"

namespace wt {

namespace {

// Clamped to [lo, hi]; a value that is not a number becomes lo.
double clamped(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

std::string clean_code(std::string_view room_code) { return clean_name(room_code, MAX_ROOM_CODE_LENGTH); }

}  // namespace

bool DatabaseManager::register_room(std::string_view room_code, std::string_view host_ip, int port,
                                    std::string_view server_name, std::string_view mode, double target_height,
                                    double drop_seconds) {
  SessionOpen open = _open_session(TxMode::Write);
  if (!open.session) return false;  // also when no MySQL server answered: nothing was written
  // A new registration of a code replaces the old row whole.
  SqlResult r = open.session->run(
      "REPLACE INTO wt_active_rooms (room_code, host_ip, port, server_name, mode, target_height, drop_seconds) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {clean_code(room_code), clean_name(host_ip, MAX_ROOM_TEXT_LENGTH, DEFAULT_ROOM_HOST_IP), port,
       clean_name(server_name, MAX_ROOM_TEXT_LENGTH, DEFAULT_SERVER_NAME),
       clean_name(mode, MAX_ROOM_MODE_LENGTH, DEFAULT_ROOM_MODE), clamped(target_height, 1.0, 100.0),
       clamped(drop_seconds, 1.0, 60.0)});
  if (r.ok) r = open.session->commit();
  return r.ok;
}

std::optional<RoomRecord> DatabaseManager::get_room(std::string_view room_code) {
  const std::string code = clean_code(room_code);
  if (code.empty()) return std::nullopt;
  SessionOpen open = _open_session(TxMode::Read);
  if (!open.session) return std::nullopt;
  const SqlResult r = open.session->run(
      "SELECT host_ip, port, server_name, mode, target_height, drop_seconds FROM wt_active_rooms WHERE room_code = ?",
      {code});
  if (!r.ok || r.rows.empty()) return std::nullopt;
  const SqlRow& row = r.rows.front();
  return RoomRecord{row[0].as_text(), row[1].as_int32(), row[2].as_text(),
                    row[3].as_text(), row[4].as_real(),  row[5].as_real()};
}

bool DatabaseManager::unregister_room(std::string_view room_code) {
  const std::string code = clean_code(room_code);
  if (code.empty()) return false;
  SessionOpen open = _open_session(TxMode::Write);
  if (!open.session) return false;  // also when no MySQL server answered: nothing was removed
  SqlResult r = open.session->run("DELETE FROM wt_active_rooms WHERE room_code = ?", {code});
  if (r.ok) r = open.session->commit();
  return r.ok;
}

}  // namespace wt
