#!/usr/bin/env bash
# Sets up the machine, builds Pellu.exe (the win64 tree, with the deck the
# native tree's deck builder makes) and starts it under Wine: on the display
# the user has, or inside Xvfb when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# JOBS=N limits the build and test jobs (every core by default).
jobs=${JOBS:-$(nproc)}
cmake -S . -B build/native -G Ninja >/dev/null
cmake --build build/native -j "$jobs" --target decks
cmake -S . -B build/win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-posix.cmake >/dev/null
cmake --build build/win64 -j "$jobs" --target Pellu
./scripts/wine-prefix.sh
if [ -n "${DISPLAY:-}" ]; then
  exec ./scripts/wine-exec.sh build/win64/Pellu.exe
fi
echo "run: no display (DISPLAY is not set); Pellu runs inside Xvfb, where nobody sees its window. Stop it with Ctrl+C."
exec xvfb-run -a ./scripts/wine-exec.sh build/win64/Pellu.exe
