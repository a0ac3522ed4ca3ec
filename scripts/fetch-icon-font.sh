#!/usr/bin/env bash
# Puts the icon font (the outlined face of the Material Symbols, which holds
# the glyphs the canvas and the icon control draw) into .cache/icon-font/ as
# MaterialSymbols-Outlined.ttf; the build lays it out beside the executables
# that draw icons. The file inside the npm package below must match the
# SHA-256 recorded here, or setup fails.
# Idempotent: a cached file with this SHA-256 is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

package="@expo-google-fonts/material-symbols@0.4.56"
member="package/400Regular/MaterialSymbols_400Regular.ttf"
sha256="dd0365f3d355e34c84209737fd35df4ffe0bea733cca12262055c0dcf6b753fc"
font=".cache/icon-font/MaterialSymbols-Outlined.ttf"

digest() { sha256sum "$1" | cut -d' ' -f1; }

[ -f "$font" ] && [ "$(digest "$font")" = "$sha256" ] && exit 0

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
echo "setup: fetching $package for the icon font"
# Errors only: the reason of a failed fetch still reaches the terminal.
tarball=$(cd "$scratch" && npm pack --loglevel=error "$package" | tail -n 1)
tar -xzf "$scratch/$tarball" -C "$scratch" "$member"
actual=$(digest "$scratch/$member")
if [ "$actual" != "$sha256" ]; then
  echo "setup: $member of $package has SHA-256 $actual, expected $sha256" >&2
  exit 1
fi
mkdir -p "$(dirname "$font")"
mv "$scratch/$member" "$font"
