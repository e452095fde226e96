#!/usr/bin/env bash
# A private Firebird 3 server for tests and trials, started without any init
# system: its own configuration, security database and lock folder under
# STATE, listening on 127.0.0.1 only.
#
#   fbserver.sh start STATE [PORT]   (PORT: a free one when omitted)
#   fbserver.sh stop STATE
#
# start writes STATE/env (FB_HOST, FB_PORT, FB_DATA, KELVORA_DB_USER,
# KELVORA_DB_PASSWORD, KELVORA_APP_DB_USER, KELVORA_APP_DB_PASSWORD) for the
# clients. SYSDBA's password is KELVORA_DB_PASSWORD, or a random one; the same
# goes for the request-path user's, which kelvora-db creates on the server.
# FB_DATA is a folder for databases; its files are throw-away, so it lies on
# /dev/shm where there is one (commits then skip the disk wait).
# start exits 77 when the server package (firebird3.0-server) is not installed,
# except under CI=true, where that is an error.
set -euo pipefail

FB_BIN=${FB_SERVER_BIN:-/usr/sbin/firebird}
FB_LIB=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)/firebird/3.0
SEC_SQL=/usr/share/firebird/3.0/security.sql

usage() { sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

stop_server() {
  local state=$1 pid
  [ -f "$state/firebird.pid" ] || return 0
  pid=$(cat "$state/firebird.pid")
  # Only a process that is still our server (the pid may have been reused).
  if [ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$(readlink -f "$FB_BIN")" ]; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$state/firebird.pid"
  if [ -L "$state/data" ]; then rm -rf "$(readlink "$state/data")"; fi
  rm -rf "$state/data"
}

random_password() { head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n'; }

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Embedded tools see the private configuration and lock folder too.
fb_env() { env FIREBIRD="$ROOT" FIREBIRD_LOCK="$STATE/lock" "$@"; }

make_root() {
  local port=$1
  rm -rf "$ROOT" "$STATE/lock"
  mkdir -p "$ROOT" "$STATE/lock"
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    ln -s "$(mktemp -d /dev/shm/kvfb-XXXXXX)" "$STATE/data"
  else
    mkdir -p "$STATE/data"
  fi
  # The messages and plugin list of the installed server; our own settings.
  ln -s "$FB_LIB/firebird.msg" "$ROOT/firebird.msg"
  cp "$FB_LIB/plugins.conf" "$ROOT/plugins.conf"
  cat >"$ROOT/firebird.conf" <<EOF
ServerMode = Super
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
SecurityDatabase = $ROOT/security3.fdb
DatabaseAccess = Full
UdfAccess = None
AuthServer = Srp
UserManager = Srp
WireCrypt = Enabled
EOF
  cat >"$ROOT/databases.conf" <<EOF
security.db = $ROOT/security3.fdb
{
  RemoteAccess = false
}
EOF
}

make_security_db() {
  local sec=$ROOT/security3.fdb p
  p=$(printf '%s' "$KELVORA_DB_PASSWORD" | sed "s/'/''/g")
  echo "create database '$sec';" | fb_env isql-fb -q >/dev/null
  fb_env gfix -user SYSDBA -write async "$sec"
  fb_env isql-fb -q -bail -user SYSDBA -i "$SEC_SQL" "$sec" >/dev/null
  echo "create or alter user SYSDBA password '$p' using plugin Srp; commit;" |
    fb_env isql-fb -q -bail -user SYSDBA "$sec" >/dev/null
}

# True when process PID holds the listening socket of PORT (another server
# on a fixed port would answer too, with a shared password).
listens_on() {
  local pid=$1 inode fd
  inode=$(awk -v p="$(printf ':%04X' "$2")" '$4 == "0A" && substr($2, length($2) - 4) == p { print $10 }' \
    /proc/net/tcp)
  [ -n "$inode" ] || return 1
  for fd in "/proc/$pid/fd"/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "socket:[$inode]" ] && return 0
  done
  return 1
}

server_answers() {
  local port=$1
  fb_env fbsvcmgr "127.0.0.1/$port:service_mgr" -user SYSDBA -password "$KELVORA_DB_PASSWORD" \
    -info_server_version >/dev/null 2>&1
}

start_server() {
  local want_port=${1:-} port pid
  rm -f "$STATE/env"  # clients must never find a stale one
  if [ ! -x "$FB_BIN" ] || [ ! -f "$SEC_SQL" ]; then
    echo "SKIP: no Firebird server here ($FB_BIN); install the firebird3.0-server package" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
  for tool in isql-fb gfix fbsvcmgr python3; do
    command -v "$tool" >/dev/null || { echo "fbserver: $tool is missing" >&2; exit 1; }
  done
  stop_server "$STATE"
  mkdir -p "$STATE"
  chmod 700 "$STATE"
  : "${KELVORA_DB_PASSWORD:=$(random_password)}"
  : "${KELVORA_APP_DB_PASSWORD:=$(random_password)}"
  for _ in 1 2 3 4 5; do
    port=${want_port:-$(free_port)}
    make_root "$port"
    make_security_db
    # setsid and no shared descriptors: the server outlives this script
    # without holding its caller's output open.
    FIREBIRD="$ROOT" FIREBIRD_LOCK="$STATE/lock" setsid "$FB_BIN" </dev/null >"$STATE/firebird.out" 2>&1 &
    pid=$!
    echo "$pid" >"$STATE/firebird.pid"
    for _ in $(seq 100); do
      if listens_on "$pid" "$port" && server_answers "$port"; then
        umask 077
        cat >"$STATE/env" <<EOF
FB_HOST=127.0.0.1
FB_PORT=$port
FB_DATA=$STATE/data
KELVORA_DB_USER=SYSDBA
KELVORA_DB_PASSWORD=$KELVORA_DB_PASSWORD
KELVORA_APP_DB_USER=${KELVORA_APP_DB_USER:-KVAPP}
KELVORA_APP_DB_PASSWORD=$KELVORA_APP_DB_PASSWORD
EOF
        echo "Firebird server on 127.0.0.1/$port (pid $pid, state $STATE)"
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    stop_server "$STATE"
    [ -z "$want_port" ] || break  # a fixed port that will not work is final
  done
  echo "fbserver: the Firebird server did not start; its output:" >&2
  cat "$STATE/firebird.out" >&2 || true
  exit 1
}

[ $# -ge 2 ] || usage
STATE=$(mkdir -p "$2" && cd "$2" && pwd)
ROOT=$STATE/root
case $1 in
  start) start_server "${3:-}" ;;
  stop)
    stop_server "$STATE"
    rm -rf "$STATE"
    ;;
  *) usage ;;
esac
