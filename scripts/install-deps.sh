#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-ibase qt6-qpa-plugins libqt6svg6
  firebird3.0-server-core libfbclient2 firebird-dev firebird3.0-utils
  firebird3.0-server
  libcurl4-openssl-dev libxlsxwriter-dev zlib1g-dev libsodium-dev libsqlite3-dev libqt6sql6-sqlite
  libssl-dev  # the server's certificate and key (kelvora-db)
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev  # the libFuzzer build (KV_BUILD_FUZZ)
  python3 xvfb xauth fonts-wqy-microhei
  poppler-utils  # tests draw the PDFs the program writes
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  # Also answers firebird3.0-server's SYSDBA password question (a random one;
  # the tests' private server sets its own). Where policy-rc.d forbids service
  # starts, its service is simply left stopped.
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
