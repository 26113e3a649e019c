// Sign-in as the sign-in dialog runs it: the account lookup, one PBKDF2 at 100,000
// rounds and reading the encrypted copy, on each backend. The "overhead" cases sign
// in to an account hashed with a single round, so they time everything around PBKDF2.
//
// SQLite runs on a file in a temporary folder. MySQL runs when WT_MARIADB_INFO names
// a server.info file of tools/mariadb_test_server.sh, for example:
//   tools/mariadb_test_server.sh start /tmp/wt-bench-db
//   WT_MARIADB_INFO=/tmp/wt-bench-db/server.info build/bench/bench_signin
//   tools/mariadb_test_server.sh stop /tmp/wt-bench-db
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

#include "data/crypto.h"
#include "data/database.h"
#include "data/sql_session.h"

namespace {

class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wt-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// PBKDF2 with one round of "password" and salt "s", as a stored hash.
constexpr const char* ONE_ROUND_HASH =
    "pbkdf2:sha256:1$s$9462d30a774b4c0e1c2b793136f71c946d6a14d970ffc98f3070369effd67381";

std::optional<wt::MysqlParams> mysql_from_info() {
  const char* path = std::getenv("WT_MARIADB_INFO");
  if (path == nullptr) return std::nullopt;
  std::ifstream in(path);
  std::map<std::string, std::string> v;
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 1);
  }
  if (v["host"].empty()) return std::nullopt;
  return wt::MysqlParams{v["host"], std::atoi(v["port"].c_str()), v["user"], v["password"], v["database"], 3};
}

// A database on the backend with the two bench accounts; none when MySQL is not up.
struct BenchDb {
  BenchFolder folder;
  std::unique_ptr<wt::DatabaseManager> db;
  std::string skip_reason;
};

std::unique_ptr<BenchDb> open_bench_db(wt::Backend backend) {
  auto b = std::make_unique<BenchDb>();
  wt::DatabaseSettings s;
  s.sqlite_path = b->folder.path() + "/wimzel_towers.db";
  s.key_file = wt::key_file_paths(b->folder.path(), b->folder.path());
  std::optional<wt::MysqlParams> mysql;
  if (backend == wt::Backend::MySQL) {
    mysql = mysql_from_info();
    if (!mysql) {
      b->skip_reason = "kein MariaDB-Server: WT_MARIADB_INFO auf eine server.info setzen";
      return b;
    }
    s.mysql_hosts = {mysql->host};
    s.mysql_port = mysql->port;
    s.mysql_user = mysql->user;
    s.mysql_password = mysql->password;
    s.mysql_schema = mysql->schema;
  }
  b->db = std::make_unique<wt::DatabaseManager>(s);
  if (b->db->backend() != backend) {
    b->skip_reason = "MariaDB-Server nicht erreichbar";
    return b;
  }
  b->db->register_account("BenchUser", "password");
  // The one-round account goes in directly: the game itself only writes 100000 rounds.
  wt::SessionOpen open;
  std::unique_ptr<wt::MysqlConnection> raw;
  if (mysql) {
    std::string error;
    raw = wt::MysqlConnection::connect(*mysql, error);
    if (raw) open = raw->session(wt::TxMode::Write);
  } else {
    open = wt::open_sqlite_session(s.sqlite_path, wt::TxMode::Write, 1000);
  }
  if (open.session) {
    open.session->run("DELETE FROM wt_accounts WHERE username = ?", {"QuickUser"});
    open.session->run("INSERT INTO wt_accounts (username, password_plain, password_hash, salt) VALUES (?, ?, ?, ?)",
                      {"QuickUser", wt::encrypt_sensitive_string("password", s.key_file), ONE_ROUND_HASH, "s"});
    open.session->commit();
  }
  return b;
}

void sign_in(benchmark::State& state, wt::Backend backend, const char* user) {
  auto b = open_bench_db(backend);
  if (!b->skip_reason.empty()) {
    state.SkipWithError(b->skip_reason.c_str());
    return;
  }
  for (auto _ : state) {
    wt::LoginResult r = b->db->login_account(user, "password");
    if (!r.ok) {
      state.SkipWithError(r.message.c_str());
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}

void BM_SignIn_SQLite(benchmark::State& state) { sign_in(state, wt::Backend::SQLite, "benchuser"); }
void BM_SignIn_MySQL(benchmark::State& state) { sign_in(state, wt::Backend::MySQL, "benchuser"); }
void BM_SignInOverhead_SQLite(benchmark::State& state) { sign_in(state, wt::Backend::SQLite, "quickuser"); }
void BM_SignInOverhead_MySQL(benchmark::State& state) { sign_in(state, wt::Backend::MySQL, "quickuser"); }

void BM_Pbkdf2Only(benchmark::State& state) {
  const wt::PasswordHash h = wt::hash_password("password");
  for (auto _ : state) benchmark::DoNotOptimize(wt::verify_password(h.hash, h.salt, "password"));
}

}  // namespace

BENCHMARK(BM_Pbkdf2Only)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignIn_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignIn_MySQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignInOverhead_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignInOverhead_MySQL)->Unit(benchmark::kMillisecond);
