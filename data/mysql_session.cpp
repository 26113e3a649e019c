// MySQL sessions over the shared connection of MariaDB Connector/C. Every statement
// is prepared, bound and closed within one call, so a reconnect between operations
// (which drops the server's prepared statements) never leaves a stale handle.
#include <mysql.h>

#include <charconv>
#include <memory>

#include "core/translation.h"
#include "data/c_handle.h"
#include "data/sql_session.h"

namespace wt {

namespace {

using Stmt = CHandle<MYSQL_STMT, mysql_stmt_close>;
using Result = CHandle<MYSQL_RES, mysql_free_result>;

// Turns a client library message into a failed result. A null or empty message still yields
// readable text, so a failed result carries an explanation even when the library gives none.
SqlResult failure(const char* error) {
  SqlResult r;
  r.ok = false;
  r.error = (error != nullptr && *error != '\0') ? error : tr("unbekannter Datenbankfehler");
  return r;
}

// A FLOAT column as the double its shortest decimal text names (7.456, not 7.4559998),
// so both backends hand back the numbers that were stored.
double widen(float v) {
  // The shortest text that reads back as the same float is parsed again as a double. A plain cast
  // would carry the float's binary rounding into the extra digits. If the formatting fails, the
  // cast value set below stands as the result.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  double out = v;
  if (ec == std::errc()) std::from_chars(buf, end, out);
  return out;
}

// Buffers of the bound parameters; addresses stay fixed once built.
struct ParamBuffers {
  // The vectors get their full size before an address is taken, because the binds point into them.
  // Growing texts later would also move short strings, whose characters may lie inside the string
  // object itself. A copy of this struct would still point into the buffers of the source. The
  // binds start zeroed, so fields a case leaves out are null or 0.
  explicit ParamBuffers(std::initializer_list<SqlValue> params) : values(params), binds(values.size()) {
    ints.resize(values.size());
    reals.resize(values.size());
    texts.resize(values.size());
    lengths.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      MYSQL_BIND& b = binds[i];
      switch (values[i].kind()) {
        case SqlValue::Kind::Integer:
          ints[i] = values[i].as_int();
          b.buffer_type = MYSQL_TYPE_LONGLONG;
          b.buffer = &ints[i];
          break;
        case SqlValue::Kind::Real:
          reals[i] = values[i].as_real();
          b.buffer_type = MYSQL_TYPE_DOUBLE;
          b.buffer = &reals[i];
          break;
        case SqlValue::Kind::Text:
          texts[i] = values[i].as_text();
          // The length is kept in its own vector because the bind holds a pointer to it, which the
          // library reads at execution.
          lengths[i] = texts[i].size();
          b.buffer_type = MYSQL_TYPE_STRING;
          b.buffer = texts[i].data();
          b.buffer_length = lengths[i];
          b.length = &lengths[i];
          break;
        case SqlValue::Kind::Null:
          b.buffer_type = MYSQL_TYPE_NULL;
          break;
      }
    }
  }
  // Declared before binds, since members are initialized in this order and binds takes its size
  // from values.
  std::vector<SqlValue> values;
  std::vector<MYSQL_BIND> binds;
  std::vector<long long> ints;
  std::vector<double> reals;
  std::vector<std::string> texts;
  std::vector<unsigned long> lengths;
};

// Receiving buffer of one result column.
struct Column {
  enum class As { Integer, Float, Double, Text } as = As::Text;
  long long integer = 0;
  float single = 0.0f;
  double real = 0.0;
  std::vector<char> text;
  unsigned long length = 0;
  my_bool is_null = 0;
  my_bool error = 0;

  // Hands the library the addresses of this object's own members, so a Column must stay where it
  // is from here until the last fetch. The buffer type picks the conversion: a TINY and a BIGINT
  // both arrive in the same long long, a DECIMAL arrives as a double.
  void bind_to(MYSQL_BIND& b, const MYSQL_FIELD& field) {
    switch (field.type) {
      case MYSQL_TYPE_TINY:
      case MYSQL_TYPE_SHORT:
      case MYSQL_TYPE_LONG:
      case MYSQL_TYPE_INT24:
      case MYSQL_TYPE_LONGLONG:
      case MYSQL_TYPE_YEAR:
        as = As::Integer;
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &integer;
        break;
      case MYSQL_TYPE_FLOAT:
        as = As::Float;
        b.buffer_type = MYSQL_TYPE_FLOAT;
        b.buffer = &single;
        break;
      case MYSQL_TYPE_DOUBLE:
      case MYSQL_TYPE_DECIMAL:
      case MYSQL_TYPE_NEWDECIMAL:
        as = As::Double;
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &real;
        break;
      default:  // text, and time stamps as "YYYY-MM-DD HH:MM:SS"
        as = As::Text;
        // max_length is the longest value of this column in the stored result. With 10 bytes the
        // buffer gets 42; with nothing but empty or null values it still has 32, so data() points
        // at real storage.
        text.assign(field.max_length + 32, '\0');
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = text.data();
        b.buffer_length = text.size();
        break;
    }
    b.is_null = &is_null;
    b.length = &length;
    b.error = &error;
  }

  SqlValue value() const {
    // Tested first, because for a null the value buffer may still hold what an earlier row left
    // there.
    if (is_null) return SqlValue();
    switch (as) {
      case As::Integer:
        return SqlValue(static_cast<std::int64_t>(integer));
      case As::Float:
        return SqlValue(widen(single));
      case As::Double:
        return SqlValue(real);
      case As::Text:
        break;
    }
    // length is the full length of the value, which may exceed the buffer when a value was cut.
    // With a length of 50 and a buffer of 42 bytes, 42 are taken and nothing behind the buffer is
    // read.
    return SqlValue(std::string(text.data(), std::min<std::size_t>(length, text.size())));
  }
};

// Borrows the connection and never closes it, so a session must end before its MysqlConnection
// does. Without begin() the statements run under autocommit; with it they stay open until commit()
// succeeds or the destructor rolls them back.
class MysqlSession final : public SqlSession {
 public:
  explicit MysqlSession(MYSQL* conn) : conn_(conn) {}
  ~MysqlSession() override {
    if (in_transaction_) mysql_rollback(conn_);
  }

  SqlDialect dialect() const override { return SqlDialect::MySQL; }

  SqlResult run(std::string_view sql, std::initializer_list<SqlValue> params = {}) override {
    Stmt stmt(mysql_stmt_init(conn_));
    if (!stmt) return failure(mysql_error(conn_));
    if (mysql_stmt_prepare(stmt.get(), sql.data(), sql.size()) != 0) return failure(mysql_stmt_error(stmt.get()));
    // Must live until the execute call below, which reads the parameters through the bound
    // addresses.
    ParamBuffers in(params);
    if (!in.binds.empty() && mysql_stmt_bind_param(stmt.get(), in.binds.data()) != 0) {
      return failure(mysql_stmt_error(stmt.get()));
    }
    if (mysql_stmt_execute(stmt.get()) != 0) return failure(mysql_stmt_error(stmt.get()));
    Result meta(mysql_stmt_result_metadata(stmt.get()));
    // A statement that yields no rows, such as an INSERT or UPDATE, has no metadata and reports a
    // row count instead.
    if (!meta) {
      SqlResult done;
      // The connection is opened without client flags, so an UPDATE counts the rows whose values
      // really changed: setting a row to what it already holds gives 0, not 1.
      done.changed_rows = mysql_stmt_affected_rows(stmt.get());
      return done;
    }
    return fetch_rows(stmt.get(), meta.get());
  }

  SqlResult commit() override {
    // Without an open transaction autocommit has already stored the statements, so there is
    // nothing left to do and the answer is success.
    if (!in_transaction_) return {};
    if (mysql_commit(conn_) != 0) return failure(mysql_error(conn_));
    // Cleared after the server has confirmed. If the commit fails, the flag stays set and the
    // destructor still rolls back.
    in_transaction_ = false;
    return {};
  }

  SqlResult begin() {
    static constexpr std::string_view start = "START TRANSACTION";
    if (mysql_real_query(conn_, start.data(), start.size()) != 0) return failure(mysql_error(conn_));
    // Set once the server has accepted the start, so a failed begin() leads to no rollback later.
    in_transaction_ = true;
    return {};
  }

 private:
  static SqlResult fetch_rows(MYSQL_STMT* stmt, MYSQL_RES* meta) {
    my_bool update_max_length = 1;  // lets the text buffers be sized to the longest value
    // Has to be set before the result is stored, since the library measures the values while
    // storing them. Without it max_length would not tell how long the values are.
    mysql_stmt_attr_set(stmt, STMT_ATTR_UPDATE_MAX_LENGTH, &update_max_length);
    if (mysql_stmt_store_result(stmt) != 0) return failure(mysql_stmt_error(stmt));
    const unsigned int count = mysql_num_fields(meta);
    const MYSQL_FIELD* fields = mysql_fetch_fields(meta);
    // Created at full size and never grown, as the binds point into the elements.
    std::vector<Column> columns(count);
    std::vector<MYSQL_BIND> binds(count);
    for (unsigned int i = 0; i < count; ++i) columns[i].bind_to(binds[i], fields[i]);
    if (count > 0 && mysql_stmt_bind_result(stmt, binds.data()) != 0) return failure(mysql_stmt_error(stmt));
    SqlResult result;
    while (true) {
      const int rc = mysql_stmt_fetch(stmt);
      if (rc == MYSQL_NO_DATA) break;
      // 1 is the error code, and the rows gathered so far are dropped with it. The code for
      // truncated data is not treated as an error: the row is kept, and value() limits its text to
      // the buffer.
      if (rc == 1) return failure(mysql_stmt_error(stmt));
      SqlRow row;
      row.reserve(count);
      for (const Column& c : columns) row.push_back(c.value());
      result.rows.push_back(std::move(row));
    }
    return result;
  }

  MYSQL* conn_;
  bool in_transaction_ = false;
};

}  // namespace

std::unique_ptr<MysqlConnection> MysqlConnection::connect(const MysqlParams& params, std::string& error) {
  MYSQL* handle = mysql_init(nullptr);
  if (handle == nullptr) {
    error = tr("MySQL-Client nicht verfügbar");
    return nullptr;
  }
  // From here on conn owns the handle, so the early return below closes it too. The options that
  // follow must be set before connecting to take effect.
  auto conn = std::make_unique<MysqlConnection>(handle);
  const unsigned int connect_timeout = static_cast<unsigned int>(params.connect_timeout_s);
  const unsigned int io_timeout = static_cast<unsigned int>(params.read_write_timeout_s);
  const unsigned int protocol = MYSQL_PROTOCOL_TCP;  // "localhost" too: the port setting must hold
  const my_bool reconnect = 1;
  mysql_optionsv(handle, MYSQL_OPT_CONNECT_TIMEOUT, &connect_timeout);
  mysql_optionsv(handle, MYSQL_OPT_READ_TIMEOUT, &io_timeout);
  mysql_optionsv(handle, MYSQL_OPT_WRITE_TIMEOUT, &io_timeout);
  mysql_optionsv(handle, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_optionsv(handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  mysql_optionsv(handle, MYSQL_OPT_RECONNECT, &reconnect);
  // TLS whenever the server offers it; a server without it is still used.
  mysql_ssl_set(handle, nullptr, nullptr, nullptr, nullptr, nullptr);
  // A null schema connects without choosing a default database.
  const char* schema = params.schema.empty() ? nullptr : params.schema.c_str();
  if (mysql_real_connect(handle, params.host.c_str(), params.user.c_str(), params.password.c_str(), schema,
                         static_cast<unsigned int>(params.port), nullptr, 0) == nullptr) {
    // Copied into the caller's string before the return destroys conn and, with it, the handle
    // that holds the message.
    error = mysql_error(handle);
    return nullptr;
  }
  // Sessions that never call begin() depend on this, because their commit() sends nothing.
  mysql_autocommit(handle, 1);
  return conn;
}

MysqlConnection::~MysqlConnection() { mysql_close(handle_); }

// With the reconnect option set in connect(), a lost connection may be opened again here, so true
// can also mean a new connection.
bool MysqlConnection::ping() { return mysql_ping(handle_) == 0; }

std::string MysqlConnection::tls_cipher() const {
  if (const char* cipher = mysql_get_ssl_cipher(handle_); cipher != nullptr && *cipher != '\0') return cipher;
  // Windows' own TLS layer may not name a cipher it does not know (under Wine
  // it names none); the server can.
  if (mysql_query(handle_, "SHOW SESSION STATUS LIKE 'Ssl_cipher'") != 0) return {};
  std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(mysql_store_result(handle_), &mysql_free_result);
  if (!result) return {};
  // The row holds the variable's name and its value, so the cipher is row[1]. It is copied because
  // the cells belong to the result, which is freed on return.
  MYSQL_ROW row = mysql_fetch_row(result.get());
  return row != nullptr && row[1] != nullptr ? std::string(row[1]) : std::string();
}

SessionOpen MysqlConnection::session(TxMode mode) {
  auto session = std::make_unique<MysqlSession>(handle_);
  // Modes other than Atomic start no transaction and pass on a default result, which counts as
  // success.
  const SqlResult begun = mode == TxMode::Atomic ? session->begin() : SqlResult{};
  return session_if_begun(std::move(session), begun);
}

}  // namespace wt
