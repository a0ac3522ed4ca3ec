#!/usr/bin/env bash
# Runs a Windows executable under Wine in the test prefix (see wine-prefix.sh).
set -euo pipefail
export WINEPREFIX="${WINEPREFIX:-${KOVA_WINEPREFIX:-$HOME/.cache/pellu-wine}}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
exec /usr/lib/wine/wine64 "$@"
