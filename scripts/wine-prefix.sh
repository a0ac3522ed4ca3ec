#!/usr/bin/env bash
# Prepares the Wine prefix the win64 tests run in: created once, with the
# window manager handshake off (Managed=N), which otherwise stalls every
# top-level window for about 2 s under a bare Xvfb, and with Tahoma.
set -euo pipefail
export WINEPREFIX="${WINEPREFIX:-${KOVA_WINEPREFIX:-$HOME/.cache/pellu-wine}}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
marker="$WINEPREFIX/.pellu-ready"
if [ ! -f "$marker" ]; then
  mkdir -p "$WINEPREFIX"
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  /usr/lib/wine/wineserver -w || true
  touch "$marker"
fi
# GDI+'s generic sans-serif family is Tahoma under Wine. fonts-wine ships it,
# but this Wine reads only the system's fontconfig fonts and the prefix's own
# Fonts folder, so it goes there (also into prefixes made before).
fonts="$WINEPREFIX/drive_c/windows/Fonts"
[ -f "$fonts/tahoma.ttf" ] || cp /usr/share/wine/fonts/tahoma.ttf "$fonts/"
