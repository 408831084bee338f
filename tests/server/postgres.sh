#!/usr/bin/env bash
# Starts or stops the PostgreSQL cluster the server tests share, and prints nothing else:
#   postgres.sh start STATE_DIR   a new cluster in a temp directory, on a free loopback port, with a
#                                 random password; its URL goes to STATE_DIR/url
#   postgres.sh stop STATE_DIR    stops it and removes its directory
# PostgreSQL refuses to run as root: as root it runs as the postgres user, which owns the directory.
set -euo pipefail

action=$1
state=$2
bin=${PG_BIN:-$(pg_config --bindir 2>/dev/null || ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)}

as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    (cd / && runuser -u postgres -- "$@")
  else
    "$@"
  fi
}

stop() {
  [ -f "$state/dir" ] || return 0
  local dir
  dir=$(cat "$state/dir")
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_pg "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
  fi
  rm -rf "$dir"
  rm -f "$state/dir" "$state/url"
}

case $action in
  start)
    mkdir -p "$state"
    stop  # a cluster left by an interrupted run
    dir=$(mktemp -d /tmp/cw-postgres.XXXXXX)
    echo "$dir" >"$state/dir"
    chmod 700 "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
    password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    (umask 077 && echo "$password" >"$dir/password")
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir/password"
    as_pg "$bin/initdb" -D "$dir/data" -U postgres -A scram-sha-256 --pwfile="$dir/password" -E UTF8 \
      --locale=C --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    # A port picked at random and tried: a taken one fails to start and the next is tried.
    for _ in $(seq 1 20); do
      port=$((20000 + RANDOM % 40000))
      if as_pg "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
        -o "-p $port -c listen_addresses=127.0.0.1 -k $dir -c fsync=off -c max_connections=200" start >/dev/null; then
        echo "postgresql://postgres:$password@127.0.0.1:$port/postgres" >"$state/url"
        exit 0
      fi
    done
    cat "$dir/server.log" >&2
    echo "PostgreSQL would not start on any port tried" >&2
    exit 1
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
