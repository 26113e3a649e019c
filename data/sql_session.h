// The statements of one database operation, on either backend: a SQLite connection
// opened for the operation, or the shared MySQL connection. Values reach the
// database only as bound parameters ("?" placeholders on both backends).
// Used inside the persistence library and by its tests; screens use database.h.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct st_mysql;  // MYSQL of the client library, kept out of this header

namespace wt {

class SqlValue {
 public:
  enum class Kind { Null, Integer, Real, Text };

  SqlValue() = default;
  SqlValue(std::nullptr_t) {}
  SqlValue(int v) : kind_(Kind::Integer), int_(v) {}
  SqlValue(std::int64_t v) : kind_(Kind::Integer), int_(v) {}
  SqlValue(double v) : kind_(Kind::Real), real_(v) {}
  SqlValue(std::string v) : kind_(Kind::Text), text_(std::move(v)) {}
  SqlValue(std::string_view v) : kind_(Kind::Text), text_(v) {}
  SqlValue(const char* v) : kind_(Kind::Text), text_(v) {}

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  // Conversions for reading rows, which are outside input: null gives 0 or empty
  // text, a real is cut to an integer within range, a text is parsed where it can be.
  std::int64_t as_int() const;
  int as_int32() const;  // as_int limited to the range of int
  double as_real() const;
  std::string as_text() const;

 private:
  Kind kind_ = Kind::Null;
  std::int64_t int_ = 0;
  double real_ = 0.0;
  std::string text_;
};

using SqlRow = std::vector<SqlValue>;

struct SqlResult {
  bool ok = true;
  std::string error;  // the database's own error text when not ok
  std::vector<SqlRow> rows;
  std::uint64_t changed_rows = 0;
};

enum class SqlDialect { SQLite, MySQL };

// How the statements of one operation are grouped.
enum class TxMode : int {
  Read,    // SQLite: one read transaction; MySQL: each statement on its own (autocommit)
  Write,   // SQLite: one write transaction, its lock taken at the start; MySQL: autocommit
  Atomic,  // one write transaction on both backends
};

class SqlSession {
 public:
  virtual ~SqlSession() = default;
  virtual SqlDialect dialect() const = 0;
  virtual SqlResult run(std::string_view sql, std::initializer_list<SqlValue> params = {}) = 0;
  // Commits the operation's transaction; a session dropped without it rolls back.
  virtual SqlResult commit() = 0;
};

// A session could not be had: why.
struct SessionOpen {
  std::unique_ptr<SqlSession> session;
  bool unreachable = false;  // MySQL backend and no server answered
  std::string error;         // otherwise the database's error text
};

// The session when its transaction could begin, else the error of beginning it.
SessionOpen session_if_begun(std::unique_ptr<SqlSession> session, const SqlResult& begun);

// SQLite: opens (creating if needed) the file, waits up to lock_wait_ms for locks
// held by other processes, and begins the transaction of the mode.
SessionOpen open_sqlite_session(const std::string& path, TxMode mode, int lock_wait_ms);

struct MysqlParams {
  std::string host;
  int port = 3306;
  std::string user;
  std::string password;
  std::string schema;
  int connect_timeout_s = 3;
  int read_write_timeout_s = 10;  // bounds a server that stops answering mid-statement
};

// The client's connection over TCP (also for "localhost"), utf8mb4, autocommit, TLS
// whenever the server offers it, reconnecting on ping.
class MysqlConnection {
 public:
  // None on failure, with the client's error text in error.
  static std::unique_ptr<MysqlConnection> connect(const MysqlParams& params, std::string& error);
  explicit MysqlConnection(st_mysql* handle) : handle_(handle) {}  // takes ownership
  ~MysqlConnection();
  MysqlConnection(const MysqlConnection&) = delete;
  MysqlConnection& operator=(const MysqlConnection&) = delete;

  // True when the server answers, after reconnecting to it if the link was lost.
  // Prepared statements do not survive a reconnect; sessions prepare per statement.
  bool ping();
  // Cipher of the TLS link, empty when the link is not encrypted.
  std::string tls_cipher() const;
  // A session on this connection; it must not outlive the connection.
  SessionOpen session(TxMode mode);

 private:
  st_mysql* handle_;
};

}  // namespace wt
