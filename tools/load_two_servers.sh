#!/usr/bin/env bash
# A load run of two game server processes sharing one directory of rooms:
# starts a throw-away MariaDB on 127.0.0.1 (tools/mariadb_test_server.sh),
# runs load_game_server --processes 2 against it (battles by code with the
# guests sent on between the processes, quick matches across the two, the
# second process killed with SIGKILL mid-run) and removes the database again.
#
#   tools/load_two_servers.sh [load_game_server options]
#
# The tool is taken from $WT_BUILD_DIR/tools (default build-test). Everything
# stays on loopback; run it in a network namespace of its own as the tests run:
#   unshare -n bash -c 'ip link set lo up && tools/load_two_servers.sh --battles 500'
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
tool="${WT_BUILD_DIR:-$here/../build-test}/tools/load_game_server"
if [ ! -x "$tool" ]; then
  echo "$tool fehlt: erst bauen (Ziel load_game_server)." >&2
  exit 2
fi
dir="$(mktemp -d "${TMPDIR:-/tmp}/wt-load-db.XXXXXX")"
trap '"$here/mariadb_test_server.sh" stop "$dir" >/dev/null 2>&1 || true; rm -rf "$dir"' EXIT
"$here/mariadb_test_server.sh" start "$dir" >/dev/null

info() { sed -n "s/^$1=//p" "$dir/server.info" | head -n 1; }
DB_HOST="$(info host)" DB_PORT="$(info port)" DB_USER="$(info user)" DB_PASSWORD="$(info password)" \
  DB_NAME="$(info database)" "$tool" --processes 2 "$@"
