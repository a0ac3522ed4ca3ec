#!/usr/bin/env bash
# Sets up the machine, builds Pellu.exe (the win64 tree, with the deck the
# native tree's deck builder makes) and starts it under Wine: on the display
# the user has, or inside Xvfb when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# JOBS=N limits the build and test jobs (every core by default).
jobs=${JOBS:-$(nproc)}
. scripts/configure.sh
# A warning prints and the build goes on, also in a tree the test command made.
lenient=-DKOVA_WARNINGS_AS_ERRORS=OFF
configure build/native $lenient
cmake --build build/native -j "$jobs" --target decks
configure build/win64 $lenient -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-posix.cmake
cmake --build build/win64 -j "$jobs" --target Pellu
./scripts/wine-prefix.sh
# Wine and the sound library under it write their own messages to standard
# error (on a machine without a sound device, a dozen lines of ALSA errors at
# every start): they go to a file beside the program, not to the terminal.
wine_log=build/win64/wine.log
echo "run: Wine's own messages go to $wine_log"
if [ -n "${DISPLAY:-}" ]; then
  exec ./scripts/wine-exec.sh build/win64/Pellu.exe 2>"$wine_log"
fi
echo "run: no display (DISPLAY is not set); Pellu runs inside Xvfb, where nobody sees its window. Stop it with Ctrl+C."
exec xvfb-run -a ./scripts/wine-exec.sh build/win64/Pellu.exe 2>"$wine_log"
