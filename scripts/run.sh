#!/usr/bin/env bash
# Sets up the machine, builds the win64 tree and starts Pellu under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build/win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-posix.cmake >/dev/null
cmake --build build/win64 -j "$(nproc)"
if [ ! -f build/win64/Pellu.exe ]; then
  echo "Pellu.exe is not part of the build yet: so far the framework's lower layers exist, with their tests."
  exit 0
fi
./scripts/wine-prefix.sh
exec ./scripts/wine-exec.sh build/win64/Pellu.exe
