#!/usr/bin/env bash
# Installs what is missing, builds, creates the embedded database when it is
# missing and starts the program. The program folder is build/ unless
# KELVORA_HOME names another.
#   --port N   the installation's port: a new database is made for it, an
#              existing one is moved to it (kelvora-db --set-port).
set -euo pipefail
cd "$(dirname "$0")/.."
port=
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port=${2:?--port needs a number}; shift 2 ;;
    --port=*) port=${1#--port=}; shift ;;
    *) echo "run.sh: unknown option $1 (only --port N)" >&2; exit 2 ;;
  esac
done
bash scripts/install-deps.sh
bash scripts/build.sh
export KELVORA_HOME=${KELVORA_HOME:-$PWD/build}
if [ -n "$port" ] && [ -e "$KELVORA_HOME/data/8001VANTIRO.DKV" ]; then
  ./build/kelvora-db --set-port "$port"
else
  ./build/kelvora-db --if-missing ${port:+--port "$port"}
fi
exec ./build/kelvora
