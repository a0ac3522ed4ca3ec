#!/usr/bin/env bash
# Installs what both build trees and their tests need on a Debian 12 machine.
# Idempotent: when every package is present it returns without touching apt,
# and the SQLite amalgamation and the fonts are fetched only when their
# caches are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  ccache              # compile results kept between runs of the test command
  python3             # the tracking-label check
  fonts-dejavu-extra  # DejaVuSans-ExtraLight.ttf, which the font loader tests add as a private font
  fonts-wine          # Tahoma, behind GDI+'s generic sans-serif family under Wine
  g++-mingw-w64-x86-64-posix
  wine64 xvfb xauth
  zlib1g-dev libz-mingw-w64-dev
  nlohmann-json3-dev
  libgtest-dev googletest libbenchmark-dev
  # The servers the PostgreSQL and InterBase providers are tested against
  # (scripts/db-servers.sh), with their client libraries and Firebird's isql.
  postgresql libpq5
  firebird3.0-server libfbclient2 firebird3.0-utils
)

# npm fetches the SQLite amalgamation and the fonts; Node.js installs may bring it without the package.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

"$(dirname "$0")/fetch-sqlite.sh"
"$(dirname "$0")/fetch-fonts.sh"
