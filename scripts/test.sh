#!/usr/bin/env bash
# Sets up the machine, builds four trees and runs every test:
#   build/native       Linux g++ with ASan+UBSan, all tests
#   build/release      Linux g++ optimised, the benchmarks built, not run
#   build/native-tsan  Linux g++ with TSan, the threading tests
#   build/win64        mingw-w64, all tests under Wine inside one Xvfb, those
#                      without windows in parallel
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

# JOBS=N limits the build and test jobs (every core by default).
jobs=${JOBS:-$(nproc)}
. scripts/configure.sh
# Here a warning fails the build.
strict=-DKOVA_WARNINGS_AS_ERRORS=ON

configure build/native $strict -DKOVA_SANITIZE=address,undefined
cmake --build build/native -j "$jobs"
# The native tests of the PostgreSQL and InterBase providers run against real
# servers, started here and stopped on every way out; those tests fail, not
# skip, when a server's settings are missing.
servers=$(./scripts/db-servers.sh start)
eval "$servers"
trap './scripts/db-servers.sh stop' EXIT
KOVA_DB_SERVERS_REQUIRED=1 ctest --test-dir build/native --output-on-failure -j "$jobs"
./scripts/db-servers.sh stop
trap - EXIT
unset KOVA_DB_ROOT KOVA_PG_HOST KOVA_PG_PORT KOVA_PG_USER KOVA_FB_HOST KOVA_FB_PORT KOVA_FB_USER KOVA_FB_PASSWORD KOVA_FB_DATA

# The benchmarks are timed in a Release tree, whose optimiser warns where the
# others do not: it must build too.
configure build/release $strict -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs" --target benches

configure build/native-tsan $strict -DKOVA_SANITIZE=thread -DKOVA_BUILD_BENCH=OFF
cmake --build build/native-tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir build/native-tsan --output-on-failure -L threads -j "$jobs" --no-tests=ignore

configure build/win64 $strict -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-posix.cmake
cmake --build build/win64 -j "$jobs"
./scripts/wine-prefix.sh
# A persistent server for the test prefix saves each test process about 700 ms.
# Neither it nor the background services that the first Wine process of a
# session starts may inherit the output pipes of ctest or of this script, or
# the first test hangs until its time-out: start both here, detached. The
# first process also fixes the session's screen size, so it runs in the Xvfb.
export WINEPREFIX="${WINEPREFIX:-${KOVA_WINEPREFIX:-$HOME/.cache/pellu-wine}}"
/usr/lib/wine/wineserver -p 120 </dev/null >/dev/null 2>&1 || true
# The tests that show windows or type take turns on the one screen (their
# RESOURCE_LOCK); the others run beside them, on half the cores, so that the
# windows' waits are not starved.
status=0
CTEST_PARALLEL_LEVEL=$(((jobs + 1) / 2)) xvfb-run -a bash -c './scripts/wine-exec.sh cmd /c exit </dev/null >/dev/null 2>&1 || true
  exec ctest --test-dir build/win64 --output-on-failure' || status=$?
/usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1 || true
exit $status
