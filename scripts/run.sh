#!/usr/bin/env bash
# Installs what is missing, builds, creates the embedded database when it is
# missing and starts the program. The program folder is build/ unless
# KELVORA_HOME names another.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export KELVORA_HOME=${KELVORA_HOME:-$PWD/build}
./build/kelvora-db --if-missing
exec ./build/kelvora
