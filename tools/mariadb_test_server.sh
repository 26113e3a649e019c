#!/usr/bin/env bash
# Throw-away MariaDB server for the tests, on 127.0.0.1 only.
#
#   mariadb_test_server.sh start <dir>    new data folder, free port, schema, user; waits until ready
#   mariadb_test_server.sh restart <dir>  stops the server and starts it again on the same data and port
#   mariadb_test_server.sh kill <dir>     ends the server with SIGKILL, as in a crash; data and port stay for restart
#   mariadb_test_server.sh stop <dir>     stops the server (always succeeds) and removes the data folder
#
# <dir>/server.info holds the connection as key=value lines (owner-only):
#   host, port, user, password, database, pid
# The user may create and drop further schemas named wimzel_test_*.
# The data folder skips every fsync: it is thrown away after the run.
set -euo pipefail

cmd="${1:-}"
dir="${2:-}"
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|restart|kill|stop <dir>" >&2
  exit 2
fi
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
info="$dir/server.info"
data="$dir/data"
readonly READY_DEADLINE_S=60
readonly STOP_DEADLINE_S=20

info_value() {  # key -> value from server.info, empty when absent
  [ -f "$info" ] || return 0
  sed -n "s/^$1=//p" "$info" | head -n 1
}

# True when pid is a running mariadbd that serves this data folder (a reused pid
# of another program is left alone).
is_our_server() {
  local pid="$1"
  [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] && tr '\0' '\n' <"/proc/$pid/cmdline" | grep -qxF -- "--datadir=$data"
}

wait_until_gone() {  # pid deadline_s -> 0 when the process ended in time
  local pid="$1" deadline=$((SECONDS + $2))
  while kill -0 "$pid" 2>/dev/null; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.05
  done
}

stop_server() {
  local pid
  for pid in $(cat "$dir/launcher.pid" "$dir/mariadbd.pid" 2>/dev/null | sort -u); do
    is_our_server "$pid" || continue
    kill -TERM "$pid" 2>/dev/null || true
    if ! wait_until_gone "$pid" "$STOP_DEADLINE_S"; then
      kill -KILL "$pid" 2>/dev/null || true
      wait_until_gone "$pid" 5 || true
    fi
  done
  rm -f "$dir/mariadbd.pid" "$dir/launcher.pid"
}

socket_path() {  # a Unix socket path must stay below 108 bytes
  local s="$dir/mariadbd.sock"
  if [ ${#s} -gt 100 ]; then s="/tmp/wt-mariadb-$(printf '%s' "$dir" | cksum | cut -d' ' -f1).sock"; fi
  printf '%s' "$s"
}

# Options that make a disposable server start fast on slow disks.
FAST_OPTS=(--innodb-flush-method=nosync --innodb-doublewrite=0 --innodb-flush-log-at-trx-commit=2
           --innodb-log-file-size=8M --innodb-buffer-pool-size=32M --skip-name-resolve)

launch() {  # port -> starts mariadbd in its own session, output to files only
  local port="$1"
  local tls=()
  if [ -f "$dir/cert.pem" ] && [ -f "$dir/key.pem" ]; then
    tls=(--ssl-cert="$dir/cert.pem" --ssl-key="$dir/key.pem")
  fi
  rm -f "$dir/mariadbd.pid" "$dir/error.log"
  setsid mariadbd --no-defaults --user="$(id -un)" --datadir="$data" --bind-address=127.0.0.1 \
    --port="$port" --socket="$(socket_path)" --pid-file="$dir/mariadbd.pid" --log-error="$dir/error.log" \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci --init-file="$dir/init.sql" \
    "${tls[@]}" "${FAST_OPTS[@]}" </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/launcher.pid"
}

# Waits until the game's user can run a query; 0 ready, 1 the server died, 2 deadline.
wait_ready() {
  local port="$1" password="$2" deadline=$((SECONDS + READY_DEADLINE_S))
  local launcher
  launcher="$(cat "$dir/launcher.pid")"
  while true; do
    if MYSQL_PWD="$password" mariadb --no-defaults --protocol=TCP -h127.0.0.1 -P"$port" -uwimzel \
         --connect-timeout=2 -e "SELECT 1" wimzel_test >/dev/null 2>&1; then
      return 0
    fi
    kill -0 "$launcher" 2>/dev/null || return 1
    [ $SECONDS -ge $deadline ] && return 2
    sleep 0.05
  done
}

# Starts the server on the given port, or on random free ports until one binds.
start_on() {
  local fixed_port="$1" password="$2" attempt port rc
  for attempt in 1 2 3 4 5 6 7 8; do
    # Between the fixed ports some network tests hold (below 24000) and the
    # system's ephemeral range (from 32768), where no other test binds.
    port="${fixed_port:-$((24000 + RANDOM % 8000))}"
    launch "$port"
    rc=0
    wait_ready "$port" "$password" || rc=$?
    if [ $rc -eq 0 ]; then
      echo "$port"
      return 0
    fi
    local launcher
    launcher="$(cat "$dir/launcher.pid")"
    kill -KILL "$launcher" 2>/dev/null || true
    wait_until_gone "$launcher" 5 || true
    # Only a port taken by someone else is worth another try.
    if [ -n "$fixed_port" ] || ! grep -qi "bind on tcp/ip port\|address already in use" "$dir/error.log" 2>/dev/null; then
      break
    fi
  done
  echo "MariaDB-Testserver startet nicht; letzte Zeilen des Protokolls:" >&2
  tail -n 20 "$dir/error.log" >&2 2>/dev/null || true
  return 1
}

write_info() {  # port password
  local tmp="$info.tmp"
  (umask 077 && cat >"$tmp" <<EOF
host=127.0.0.1
port=$1
user=wimzel
password=$2
database=wimzel_test
pid=$(cat "$dir/launcher.pid")
EOF
  )
  mv -f "$tmp" "$info"
}

case "$cmd" in
  start)
    stop_server  # a server left behind by an aborted run
    rm -rf "$data" "$info"
    password="$(head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n')"
    (umask 077 && cat >"$dir/init.sql" <<EOF
CREATE DATABASE IF NOT EXISTS wimzel_test CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
CREATE USER IF NOT EXISTS 'wimzel'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON \`wimzel\\_test%\`.* TO 'wimzel'@'127.0.0.1' WITH GRANT OPTION;
-- Tests make accounts with only the grants the README gives a game server.
GRANT CREATE USER ON *.* TO 'wimzel'@'127.0.0.1';
EOF
    )
    # A self-signed certificate, so the client's use of TLS can be checked.
    if command -v openssl >/dev/null 2>&1; then
      (umask 077 && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
         -subj /CN=127.0.0.1 -keyout "$dir/key.pem" -out "$dir/cert.pem" >/dev/null 2>&1) ||
        rm -f "$dir/key.pem" "$dir/cert.pem"
    fi
    # A rare failure of the bootstrap under heavy load gets a second try; the failed
    # attempt's log stays beside the server for a look afterwards.
    installed=0
    for attempt in 1 2; do
      rm -rf "$data"
      if mariadb-install-db --no-defaults --user="$(id -un)" --datadir="$data" --auth-root-authentication-method=normal \
           --skip-test-db "${FAST_OPTS[@]}" >"$dir/install.log" 2>&1; then
        installed=1
        break
      fi
      cp "$dir/install.log" "$dir/install-failed-$attempt.log"
    done
    if [ $installed -ne 1 ]; then
      echo "mariadb-install-db ist fehlgeschlagen (Protokoll: $dir/install.log):" >&2
      grep -iE "error|fatal|cannot|can't" "$dir/install.log" | head -n 20 >&2 || head -n 20 "$dir/install.log" >&2
      exit 1
    fi
    port="$(start_on "" "$password")"
    write_info "$port" "$password"
    echo "MariaDB-Testserver bereit auf 127.0.0.1:$port ($info)"
    ;;
  restart)
    port="$(info_value port)"
    password="$(info_value password)"
    if [ -z "$port" ] || [ ! -d "$data" ]; then
      echo "Kein Testserver in $dir" >&2
      exit 1
    fi
    stop_server
    start_on "$port" "$password" >/dev/null
    write_info "$port" "$password"
    ;;
  kill)
    for pid in $(cat "$dir/launcher.pid" "$dir/mariadbd.pid" 2>/dev/null | sort -u); do
      is_our_server "$pid" || continue
      kill -KILL "$pid" 2>/dev/null || true
      wait_until_gone "$pid" 10 || true
    done
    ;;
  stop)
    stop_server
    rm -rf "$data" "$dir/init.sql" "$dir/key.pem" "$dir/cert.pem" "$info" "$(socket_path)"
    ;;
  *)
    echo "usage: $0 start|restart|kill|stop <dir>" >&2
    exit 2
    ;;
esac
