#!/usr/bin/env bash
# Plays the game against a game server: the one answering on SERVER_HOST:SERVER_PORT if there is
# one, else a local one started here in the background (its database under the XDG data
# directory) and stopped again when the game ends. Arguments go to the game.
set -uo pipefail

game="$1"
shift
server_bin="${SERVER_BIN:-build/release/src/app/cryptwake-server}"
host="${SERVER_HOST:-127.0.0.1}"
port="${SERVER_PORT:-8787}"
db="${SERVER_DB:-${XDG_DATA_HOME:-$HOME/.local/share}/cryptwake/server.db}"

answers() { (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null; }

started=""
if ! answers; then
  mkdir -p "$(dirname "$db")"
  log="$(mktemp -t cryptwake-server.XXXXXX)"
  "$server_bin" --listen "$host:$port" --db "sqlite:$db" >"$log" 2>&1 &
  started=$!
  trap 'kill "$started" 2>/dev/null; wait "$started" 2>/dev/null; rm -f "$log"' EXIT
  for _ in $(seq 1 100); do
    grep -q "^listening on" "$log" && break
    kill -0 "$started" 2>/dev/null || break
    sleep 0.1
  done
  if grep -q "^listening on" "$log"; then
    echo "make run: started a local game server on $host:$port (stopped when the game ends)"
  else
    echo "make run: the local game server did not start ($(head -c 300 "$log")); playing offline" >&2
    exec "$game" --offline "$@"
  fi
fi
"$game" --server "http://$host:$port" "$@"
