#!/usr/bin/env bash
# Puts the fonts the program ships into .cache/fonts/ under the names the
# program loads them by: the six Nunito faces of the screens' texts and the
# icon font (the outlined face of the Material Symbols, which holds the glyphs
# the canvas and the icon control draw). Each file comes from an npm package
# of a pinned version and must match the SHA-256 recorded here, or setup fails.
# Idempotent: a cached file with its SHA-256 is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

folder=".cache/fonts"
# package | member in the package | SHA-256 | file name
fonts=(
  "@expo-google-fonts/nunito@0.4.2|package/400Regular/Nunito_400Regular.ttf|b0885056b60511b29aa9f69198055fe3bad13e76ec8a9b9e37cd61da7b4ee1e5|Nunito-Regular.ttf"
  "@expo-google-fonts/nunito@0.4.2|package/300Light/Nunito_300Light.ttf|97d1c8adced812257bfd2d785db401cce004daa2da54e1e4dcd8d8600934d264|Nunito-Light.ttf"
  "@expo-google-fonts/nunito@0.4.2|package/600SemiBold/Nunito_600SemiBold.ttf|c7fd194467c320db02afd5ebf09262ff900ab6065c61fc2eaa300f0236a48a74|Nunito-SemiBold.ttf"
  "@expo-google-fonts/nunito@0.4.2|package/700Bold/Nunito_700Bold.ttf|ad443e47990c5fc4b263693b3018b7807868263b8c42ccb1115e030158931960|Nunito-Bold.ttf"
  "@expo-google-fonts/nunito@0.4.2|package/800ExtraBold/Nunito_800ExtraBold.ttf|33834506fb216047a70654dce857e073412d78943678052024a9d1cf89cec724|Nunito-ExtraBold.ttf"
  "@expo-google-fonts/nunito@0.4.2|package/900Black/Nunito_900Black.ttf|8de64ddb7d985763dd8dde658a9a2bb011f7509edcca475c02b281f4fe819e42|Nunito-Black.ttf"
  "@expo-google-fonts/material-symbols@0.4.56|package/400Regular/MaterialSymbols_400Regular.ttf|dd0365f3d355e34c84209737fd35df4ffe0bea733cca12262055c0dcf6b753fc|MaterialSymbols-Outlined.ttf"
)

digest() { sha256sum "$1" | cut -d' ' -f1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$folder"
for entry in "${fonts[@]}"; do
  IFS='|' read -r package member sha256 name <<<"$entry"
  font="$folder/$name"
  [ -f "$font" ] && [ "$(digest "$font")" = "$sha256" ] && continue
  unpacked="$scratch/${package//[@\/]/_}"
  if [ ! -d "$unpacked" ]; then
    echo "setup: fetching $package for its fonts"
    mkdir -p "$unpacked"
    # Errors only: the reason of a failed fetch still reaches the terminal.
    tarball=$(cd "$unpacked" && npm pack --loglevel=error "$package" | tail -n 1)
    tar -xzf "$unpacked/$tarball" -C "$unpacked"
  fi
  actual=$(digest "$unpacked/$member")
  if [ "$actual" != "$sha256" ]; then
    echo "setup: $member of $package has SHA-256 $actual, expected $sha256" >&2
    exit 1
  fi
  cp "$unpacked/$member" "$font"
done
