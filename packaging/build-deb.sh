#!/usr/bin/env bash
# Builds the Debian package of Quillmar (Release) and prints its path:
#   packaging/build-deb.sh            then: sudo apt install ./build-release/quillmar_*.deb
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build-release"

"$repo/scripts/install-deps.sh"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMAR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target quillmar
rm -f "$build"/quillmar_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/quillmar_*.deb
