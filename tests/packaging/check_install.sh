#!/usr/bin/env bash
# Installs the build tree into a scratch DESTDIR (prefix /usr, as the Debian package does) and
# checks that exactly the desktop application's files land there, and that they name each other:
# the menu entry starts the installed binary and shows the installed icon, the metainfo launches
# the menu entry and carries the project's version.
#   check_install.sh BUILD_DIR APP_ID VERSION
set -euo pipefail

build_dir=$1
app_id=$2
version=$3

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

dest="$(mktemp -d "${TMPDIR:-/tmp}/quillmar-install.XXXXXX")"
trap 'rm -rf "$dest"' EXIT

DESTDIR="$dest" cmake --install "$build_dir" --prefix /usr >"$dest.log" 2>&1 ||
  { cat "$dest.log" >&2; rm -f "$dest.log"; fail "cmake --install failed"; }
rm -f "$dest.log"

icon_sizes=(16 32 48 64 128)
expected=(
  usr/bin/quillmar
  "usr/share/applications/$app_id.desktop"
  "usr/share/metainfo/$app_id.metainfo.xml"
)
for s in "${icon_sizes[@]}"; do
  expected+=("usr/share/icons/hicolor/${s}x${s}/apps/$app_id.png")
done

# Exactly these files: no test binary, no demo cluster, no library or header of a subproject.
actual="$(cd "$dest" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)"
wanted="$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)"
if [ "$actual" != "$wanted" ]; then
  echo "installed files differ from the expected ones (< expected, > installed):" >&2
  diff <(echo "$wanted") <(echo "$actual") >&2 || true
  fail "unexpected install tree"
fi

[ -x "$dest/usr/bin/quillmar" ] || fail "usr/bin/quillmar is not executable"

# Each icon is a PNG of the size its directory names (width and height from the IHDR chunk).
for s in "${icon_sizes[@]}"; do
  png="$dest/usr/share/icons/hicolor/${s}x${s}/apps/$app_id.png"
  signature="$(od -An -tx1 -N8 "$png" | tr -d ' \n')"
  [ "$signature" = "89504e470d0a1a0a" ] || fail "$png is not a PNG"
  read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
  width=$(((w0 << 24) | (w1 << 16) | (w2 << 8) | w3))
  height=$(((h0 << 24) | (h1 << 16) | (h2 << 8) | h3))
  [ "$width" -eq "$s" ] && [ "$height" -eq "$s" ] ||
    fail "${s}x${s} icon is ${width}x${height}"
done

desktop="$dest/usr/share/applications/$app_id.desktop"
desktop_key() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
exec_line="$(desktop_key Exec)"
exec_program="${exec_line%% *}"
[ -x "$dest/usr/bin/$exec_program" ] || fail "Exec=$exec_line does not start an installed binary"
[ "$(desktop_key Icon)" = "$app_id" ] || fail "Icon=$(desktop_key Icon), the installed icon is $app_id"
[ "$(desktop_key Terminal)" = "false" ] || fail "Terminal is not false"

metainfo="$dest/usr/share/metainfo/$app_id.metainfo.xml"
grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "metainfo does not launch $app_id.desktop"
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\"" "$metainfo" ||
  fail "metainfo has no dated release $version"

echo "installed: ${#expected[@]} files, as expected"
