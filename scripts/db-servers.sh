#!/usr/bin/env bash
# Starts or stops a PostgreSQL 15 and a Firebird 3 server for the provider
# tests, each in a temporary folder, on free loopback ports, as the packaged
# service accounts ("postgres", "firebird"): PostgreSQL refuses to run as root.
#   db-servers.sh start   prints the settings as "export NAME=value" lines
#   db-servers.sh stop    stops both and removes the folder (reads KOVA_DB_ROOT)
# Settings: KOVA_PG_HOST, KOVA_PG_PORT, KOVA_PG_USER; KOVA_FB_HOST, KOVA_FB_PORT,
# KOVA_FB_USER, KOVA_FB_PASSWORD, KOVA_FB_DATA (a folder the server may write);
# KOVA_DB_ROOT, the temporary folder.
set -euo pipefail

pg_bin=/usr/lib/postgresql/15/bin
fb_root_packaged=/usr/lib/x86_64-linux-gnu/firebird/3.0
fb_password=kova-tests

as_user() {  # as_user USER COMMAND...
  local user=$1; shift
  if [ "$(id -un)" = "$user" ]; then "$@"; elif [ "$(id -u)" -eq 0 ]; then runuser -u "$user" -- "$@"; else sudo -u "$user" -- "$@"; fi
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

wait_for_port() {  # wait_for_port PORT SECONDS
  local deadline=$((SECONDS + $2))
  until python3 -c "import socket,sys; s=socket.socket(); sys.exit(s.connect_ex(('127.0.0.1', $1)))" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

start_postgres() {
  local dir=$root/pg port
  port=$(free_port)
  mkdir -p "$dir"; chown postgres: "$dir"
  as_user postgres "$pg_bin/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$root/pg-initdb.log" 2>&1
  as_user postgres "$pg_bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 20 \
    -o "-p $port -c listen_addresses=127.0.0.1 -k $dir -c fsync=off" start >"$root/pg-start.log" 2>&1 ||
    { cat "$root/pg-start.log" "$dir/server.log" >&2; return 1; }
  echo "export KOVA_PG_HOST=127.0.0.1 KOVA_PG_PORT=$port KOVA_PG_USER=postgres"
}

start_firebird() {
  # A root of its own beside the packaged files: its own configuration, port
  # and security database, made here with a known administrator password.
  local dir=$root/fb port
  port=$(free_port)
  mkdir -p "$dir/root" "$dir/data" "$dir/lock"
  for item in plugins intl lib UDF firebird.msg plugins.conf; do ln -s "$fb_root_packaged/$item" "$dir/root/$item"; done
  cat >"$dir/root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/root/security3.fdb
AuthServer = Srp
UserManager = Srp
WireCrypt = Enabled
UdfAccess = None
CONF
  echo "security.db = $dir/root/security3.fdb" >"$dir/root/databases.conf"
  chown -R firebird: "$dir"; chmod 0777 "$dir/data"
  as_user firebird env FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock" isql-fb -q >"$root/fb-init.log" 2>&1 <<SQL
CREATE DATABASE '$dir/root/security3.fdb' USER 'SYSDBA';
CREATE USER SYSDBA PASSWORD '$fb_password' USING PLUGIN Srp;
COMMIT;
SQL
  # The shell writes its own id and becomes the server, so the id is the server's.
  as_user firebird env FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock" \
    sh -c 'echo $$ >"$0/pid"; exec /usr/sbin/firebird' "$dir" >"$dir/server.log" 2>&1 &
  wait_for_port "$port" 20 || { cat "$root/fb-init.log" "$dir/server.log" >&2; return 1; }
  echo "export KOVA_FB_HOST=127.0.0.1 KOVA_FB_PORT=$port KOVA_FB_USER=SYSDBA KOVA_FB_PASSWORD=$fb_password KOVA_FB_DATA=$dir/data"
}

stop_servers() {
  local root=${KOVA_DB_ROOT:?KOVA_DB_ROOT is not set}
  [ -d "$root" ] || return 0
  [ ! -d "$root/pg/data" ] || as_user postgres "$pg_bin/pg_ctl" -D "$root/pg/data" -m immediate -w stop >/dev/null 2>&1 || true
  if [ -f "$root/fb/pid" ]; then
    local pid; pid=$(cat "$root/fb/pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$root"
}

case "${1:-}" in
  start)
    root=$(mktemp -d /tmp/kova-db-servers.XXXXXX)
    chmod 0755 "$root"
    echo "export KOVA_DB_ROOT=$root"
    # A server that fails to start takes the other one down with it.
    if ! { start_postgres && start_firebird; }; then
      KOVA_DB_ROOT=$root stop_servers
      exit 1
    fi
    ;;
  stop) stop_servers ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
