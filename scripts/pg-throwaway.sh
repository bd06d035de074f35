#!/usr/bin/env bash
# Source this file, then call pg_throwaway_start; it exports AL3_TEST_PG_URI and
# stops the server when the calling shell exits.
# A throwaway PostgreSQL 15 on a free loopback port, in a temporary folder.

pg_throwaway_start() {
  local bindir
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$bindir" ]; then
    echo "PostgreSQL server binaries not found" >&2
    return 1
  fi
  PG_THROWAWAY_DIR=$(mktemp -d)
  chmod 755 "$PG_THROWAWAY_DIR"
  local runas=()
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres "$PG_THROWAWAY_DIR"
    runas=(runuser -u postgres --)
  fi
  local port
  for port in $(seq 55432 55632); do
    (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
  done
  "${runas[@]}" "$bindir/initdb" -D "$PG_THROWAWAY_DIR/db" -U postgres -A trust --no-sync >"$PG_THROWAWAY_DIR/initdb.log" 2>&1 \
    || { cat "$PG_THROWAWAY_DIR/initdb.log" >&2; return 1; }
  "${runas[@]}" "$bindir/pg_ctl" -D "$PG_THROWAWAY_DIR/db" -l "$PG_THROWAWAY_DIR/server.log" -w \
    -o "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories=$PG_THROWAWAY_DIR -c fsync=off -c max_connections=200" \
    start >/dev/null || { cat "$PG_THROWAWAY_DIR/server.log" >&2; return 1; }
  PG_THROWAWAY_CTL=("${runas[@]}" "$bindir/pg_ctl" -D "$PG_THROWAWAY_DIR/db")
  export AL3_TEST_PG_URI="postgresql://postgres@127.0.0.1:$port/postgres"
  trap pg_throwaway_stop EXIT
  echo "PostgreSQL test server on port $port"
}

pg_throwaway_stop() {
  if [ -n "${PG_THROWAWAY_DIR:-}" ]; then
    "${PG_THROWAWAY_CTL[@]}" -m fast stop >/dev/null 2>&1 || true
    rm -rf "$PG_THROWAWAY_DIR"
    PG_THROWAWAY_DIR=""
  fi
}
