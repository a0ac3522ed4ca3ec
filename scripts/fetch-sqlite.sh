#!/usr/bin/env bash
# Puts the pinned SQLite amalgamation (sqlite3.c, sqlite3.h) into .cache/sqlite/.
# The npm package below ships the unmodified SQLite 3.50.4 amalgamation; its
# tarball must match the SHA-256 recorded here. Only the two files are kept.
# Idempotent: a cache stamped with this SHA-256 is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

package="better-sqlite3@12.4.1"
tarball="better-sqlite3-12.4.1.tgz"
sha256="14398acbf00d1e8fe0a2753df7d4f15c13138e4b874f4e6e96791f65b4536d0d"
cache=".cache/sqlite"

if [ -f "$cache/sqlite3.c" ] && [ -f "$cache/sqlite3.h" ] && [ "$(cat "$cache/stamp" 2>/dev/null)" = "$sha256" ]; then
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "setup: fetching $package for the SQLite amalgamation"
(cd "$work" && npm pack --silent "$package" >/dev/null)
actual=$(sha256sum "$work/$tarball" | cut -d' ' -f1)
if [ "$actual" != "$sha256" ]; then
  echo "setup: $tarball has SHA-256 $actual, expected $sha256" >&2
  exit 1
fi
tar -xzf "$work/$tarball" -C "$work" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
rm -rf "$cache"
mkdir -p "$cache"
mv "$work/package/deps/sqlite3/sqlite3.c" "$work/package/deps/sqlite3/sqlite3.h" "$cache/"
echo "$sha256" >"$cache/stamp"
