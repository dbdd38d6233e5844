#!/usr/bin/env bash
# Builds the Debian package from the build tree (into a scratch directory) and checks what a
# fresh Debian machine gets from `apt install ./quillmar_*.deb`: the application's files only,
# and a Depends field that pulls in every run-time piece the app loads, in particular each
# Debian package behind a QML module the app's sources import (followed through the modules'
# own qmldir imports).
#   check_deb.sh BUILD_DIR SOURCE_DIR QML_DIR APP_ID VERSION
set -euo pipefail

build_dir=$1
source_dir=$2
qml_dir=$3
app_id=$4
version=$5

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quillmar-deb.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# Gzip keeps the test quick; the compression type changes nothing that is checked here.
cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch" -G DEB \
  -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$scratch"/quillmar_*.deb)
[ -f "${debs[0]}" ] || { cat "$scratch/cpack.log" >&2; fail "cpack made no quillmar_*.deb"; }
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = "quillmar" ] || fail "package name is not quillmar"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"

# Files: exactly the application's (directories left out).
actual="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | LC_ALL=C sort)"
expected=(
  usr/bin/quillmar
  "usr/share/applications/$app_id.desktop"
  "usr/share/metainfo/$app_id.metainfo.xml"
)
for s in 16 32 48 64 128; do
  expected+=("usr/share/icons/hicolor/${s}x${s}/apps/$app_id.png")
done
wanted="$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)"
if [ "$actual" != "$wanted" ]; then
  echo "package files differ from the expected ones (< expected, > packaged):" >&2
  diff <(echo "$wanted") <(echo "$actual") >&2 || true
  fail "unexpected package contents"
fi

depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"

# True when some alternative of some Depends entry is the package $1 (version constraints aside).
depends_on() {
  local entry alt
  while IFS= read -r entry; do
    while IFS= read -r alt; do
      alt="${alt%%(*}"
      alt="${alt// /}"
      [ "$alt" = "$1" ] && return 0
    done < <(tr '|' '\n' <<<"$entry")
  done < <(sed 's/, */\n/g' <<<"$depends")
  return 1
}

missing=()
# Shared libraries: the Debian package of each library the binary links directly.
mkdir "$scratch/root"
dpkg-deb -x "$deb" "$scratch/root"
mapfile -t needed < <(readelf -d "$scratch/root/usr/bin/quillmar" |
  sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ "${#needed[@]}" -gt 0 ] || fail "usr/bin/quillmar links no shared library"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
for lib in "${needed[@]}"; do
  case "$lib" in ld-linux*) continue ;; esac
  # The native copy: libc6-i386 and the like ship the same file names elsewhere.
  owner="$(dpkg -S "*/$multiarch/$lib" 2>/dev/null | head -n 1 | cut -d: -f1)"
  [ -n "$owner" ] || fail "no Debian package ships $lib"
  depends_on "$owner" || missing+=("$owner ($lib)")
done
# Loaded by name, not linked: the font and kubectl.
depends_on fonts-jetbrains-mono || missing+=(fonts-jetbrains-mono)
grep -q 'kubernetes-client *| *kubectl' <<<"$depends" ||
  missing+=("kubernetes-client | kubectl")

# QML modules: the imports of the app's .qml files, then each module's non-optional qmldir
# imports and dependencies, each mapped to the Debian package that ships its qmldir.
mapfile -t queue < <(find "$source_dir/src" -name '*.qml' -exec \
  sed -n 's/^[[:space:]]*import[[:space:]]\+\([A-Za-z][A-Za-z0-9_.]*\).*/\1/p' {} + |
  grep -v '^Quillmar$' | LC_ALL=C sort -u)
[ "${#queue[@]}" -gt 0 ] || fail "found no QML import in $source_dir/src"
declare -A seen=()
declare -A packages=()
while [ "${#queue[@]}" -gt 0 ]; do
  module=${queue[0]}
  queue=("${queue[@]:1}")
  [ -n "${seen[$module]:-}" ] && continue
  seen[$module]=1
  qmldir="$qml_dir/${module//.//}/qmldir"
  if [ ! -f "$qmldir" ]; then
    # QtQml is built into libQt6Qml and has no qmldir on Debian 12.
    [ "$module" = "QtQml" ] && continue
    missing+=("QML module $module (no $qmldir on this machine)")
    continue
  fi
  owner="$(dpkg -S "$qmldir" 2>/dev/null | head -n 1 | cut -d: -f1)"
  [ -n "$owner" ] || fail "no Debian package owns $qmldir"
  packages[$owner]+=" $module"
  while read -r dep; do
    queue+=("$dep")
  done < <(sed -n 's/^\(import\|depends\)[[:space:]]\+\([A-Za-z][A-Za-z0-9_.]*\).*/\2/p' "$qmldir")
done
for p in "${!packages[@]}"; do
  depends_on "$p" || missing+=("$p (QML:${packages[$p]})")
done
echo "QML modules followed: ${!seen[*]}"

if [ "${#missing[@]}" -gt 0 ]; then
  printf 'missing from Depends: %s\n' "${missing[@]}" >&2
  fail "the package does not pull in what the app needs at run time"
fi
echo "package: $(basename "$deb"), ${#expected[@]} files, Depends complete"
