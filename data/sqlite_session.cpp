// SQLite sessions: one connection per operation, closed when the operation ends.
#include <sqlite3.h>

#include <memory>

#include "data/c_handle.h"
#include "data/sql_session.h"

namespace wt {

namespace {

using SqliteDb = CHandle<sqlite3, sqlite3_close_v2>;
using SqliteStmt = CHandle<sqlite3_stmt, sqlite3_finalize>;

SqlValue column_value(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      return SqlValue(static_cast<std::int64_t>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
      return SqlValue(sqlite3_column_double(stmt, i));
    case SQLITE_NULL:
      return SqlValue();
    default: {  // text, or a blob read as its bytes
      // The pointer is null for an empty blob, hence the "" in its place. Taking the length from
      // SQLite keeps zero bytes inside the value.
      const auto* text = static_cast<const char*>(sqlite3_column_blob(stmt, i));
      const int size = sqlite3_column_bytes(stmt, i);
      return SqlValue(std::string(text == nullptr ? "" : text, static_cast<std::size_t>(size)));
    }
  }
}

// Parameter indexes start at 1. A real goes through as_real, so a NaN or infinity is bound as 0.0.
bool bind(sqlite3_stmt* stmt, int index, const SqlValue& v) {
  switch (v.kind()) {
    case SqlValue::Kind::Integer:
      return sqlite3_bind_int64(stmt, index, v.as_int()) == SQLITE_OK;
    case SqlValue::Kind::Real:
      return sqlite3_bind_double(stmt, index, v.as_real()) == SQLITE_OK;
    case SqlValue::Kind::Text: {
      const std::string text = v.as_text();
      // SQLITE_TRANSIENT makes SQLite copy the bytes at once; text is a local that is gone before
      // the statement is stepped.
      return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
    }
    case SqlValue::Kind::Null:
      break;
  }
  return sqlite3_bind_null(stmt, index) == SQLITE_OK;
}

// Owns the connection and remembers whether a transaction is open: begin sets the flag, a
// successful commit clears it, and the destructor rolls back while it is still set. The rollback
// works because db_ is destroyed only after the destructor's body.
class SqliteSession final : public SqlSession {
 public:
  explicit SqliteSession(SqliteDb db) : db_(std::move(db)) {}
  ~SqliteSession() override {
    if (in_transaction_) run("ROLLBACK");
  }

  SqlDialect dialect() const override { return SqlDialect::SQLite; }

  SqlResult run(std::string_view sql, std::initializer_list<SqlValue> params = {}) override {
    SqlResult result;
    sqlite3_stmt* raw = nullptr;
    // The length is passed along because a string_view need not end in a zero byte.
    if (sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
      return failure();
    }
    // Finalizes the statement on every way out. The value of failure() is built before that, so it
    // still reads the message of the call that failed.
    SqliteStmt stmt(raw);
    int index = 1;
    for (const SqlValue& v : params) {
      if (!bind(stmt.get(), index++, v)) return failure();
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      SqlRow row;
      const int columns = sqlite3_column_count(stmt.get());
      for (int i = 0; i < columns; ++i) row.push_back(column_value(stmt.get(), i));
      result.rows.push_back(std::move(row));
    }
    // An error after some rows drops them all; the caller never gets a partial result marked ok.
    if (rc != SQLITE_DONE) return failure();
    // SQLite counts the latest INSERT, UPDATE or DELETE, so after a SELECT this is still the
    // number of an earlier statement.
    result.changed_rows = static_cast<std::uint64_t>(sqlite3_changes64(db_.get()));
    return result;
  }

  SqlResult commit() override {
    if (!in_transaction_) return {};
    SqlResult r = run("COMMIT");
    // A COMMIT that fails, for instance on a busy database, leaves the flag set, so the destructor
    // still rolls back.
    if (r.ok) in_transaction_ = false;
    return r;
  }

  SqlResult begin(TxMode mode) {
    // A plain BEGIN takes no lock until the first read. IMMEDIATE takes the write lock now, so an
    // operation that reads a row and then updates it cannot be overtaken by another writer in
    // between. Atomic and Write are the same here.
    SqlResult r = run(mode == TxMode::Read ? "BEGIN" : "BEGIN IMMEDIATE");
    in_transaction_ = r.ok;
    return r;
  }

 private:
  SqlResult failure() const {
    SqlResult r;
    r.ok = false;
    r.error = sqlite3_errmsg(db_.get());
    return r;
  }

  SqliteDb db_;
  bool in_transaction_ = false;
};

}  // namespace

SessionOpen open_sqlite_session(const std::string& path, TxMode mode, int lock_wait_ms) {
  SessionOpen out;
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Wrapped before rc is checked, since SQLite usually returns a handle even when opening fails,
  // and it must be closed.
  SqliteDb db(raw);
  if (rc != SQLITE_OK) {
    out.error = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc);
    return out;
  }
  // Has to precede begin, which may already wait for the write lock.
  sqlite3_busy_timeout(db.get(), lock_wait_ms);
  auto session = std::make_unique<SqliteSession>(std::move(db));
  // Kept as its own step: the session must begin before it is moved into the call below.
  const SqlResult begun = session->begin(mode);
  return session_if_begun(std::move(session), begun);
}

}  // namespace wt
