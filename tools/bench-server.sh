#!/usr/bin/env bash
# The game server under load over loopback, on SQLite and on PostgreSQL in one run (make bench-server).
# Starts its own PostgreSQL (tests/server/postgres.sh) and stops it after; ARGS go to the load program,
# e.g. ARGS="--players 100000 --rounds 1".
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
state=$(mktemp -d /tmp/cw-bench-server.XXXXXX)
trap 'tests/server/postgres.sh stop "$state/postgres"; rm -rf "$state"' EXIT
tests/server/postgres.sh start "$state/postgres"
url=$(cat "$state/postgres/url")
# shellcheck disable=SC2086
"$build/bench/cryptwake-server-load" --server "$build/src/app/cryptwake-server" --sqlite "$state/bench.db" \
  --postgres "$url" ${ARGS:-}
