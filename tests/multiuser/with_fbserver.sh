#!/usr/bin/env bash
# Runs a command against the private Firebird server that scripts/fbserver.sh
# started in STATE: its settings are exported, and "@FB@" at the start of an
# argument becomes host/port:folder-for-databases on that server.
#   with_fbserver.sh STATE COMMAND [ARGS...]
set -euo pipefail
state=$1
shift
if [ ! -f "$state/env" ]; then
  echo "SKIP: no private Firebird server is running (see the fbserver_start test)" >&2
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
set -a
. "$state/env"
set +a
args=()
for a in "$@"; do
  case $a in
    @FB@*) args+=("$FB_HOST/$FB_PORT:$FB_DATA${a#@FB@}") ;;
    *) args+=("$a") ;;
  esac
done
exec "${args[@]}"
