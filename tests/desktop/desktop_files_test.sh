#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop finds
# there: the desktop entry and the AppStream file pass their validators,
# the entry opens folders ("Open with"), the AppStream file launches that
# entry, and glyphstrip and glyphstrip-cli report the project's version.
# The validators come with scripts/deps.sh; without them this fails, since a
# check that is skipped proves nothing.
#
# usage: desktop_files_test.sh CMAKE BUILD_DIR APP_ID VERSION
set -euo pipefail

cmake=$1
build=$2
app_id=$3
version=$4

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream; do
  command -v "${tool%%:*}" >/dev/null ||
    fail "${tool%%:*} is missing: install the Debian package ${tool#*:} (scripts/deps.sh does)"
done

prefix=$(mktemp -d "${TMPDIR:-/tmp}/glyphstrip-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
[ -f "$desktop" ] || fail "no $desktop"
[ -f "$metainfo" ] || fail "no $metainfo"

# Hints count as failures too: the entry is ours and can be kept clean.
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
echo "ok: both files validate"

key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Exec)" = "glyphstrip %f" ] || fail "Exec=$(key Exec): a folder must reach the program as %f"
[[ ";$(key MimeType)" == *";inode/directory;"* ]] || fail "MimeType=$(key MimeType) lacks folders"
[ -n "$(key Keywords)" ] || fail "no Keywords"
# Under X11 docks match windows to entries by the window's class, the
# program's file name, since the entry is named by the application id.
[ "$(key StartupWMClass)" = glyphstrip ] || fail "StartupWMClass=$(key StartupWMClass)"
icon=$(key Icon)
[ -f "$prefix/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "icon $icon is not installed"
grep -q "<id>$app_id</id>" "$metainfo" || fail "the AppStream id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the AppStream file does not launch $app_id.desktop"
echo "ok: Exec, MimeType, Keywords, StartupWMClass, Icon, id and launchable"

[ "$("$prefix/bin/glyphstrip" --version)" = "glyphstrip $version" ] ||
  fail "glyphstrip --version: $("$prefix/bin/glyphstrip" --version)"
[ "$("$prefix/bin/glyphstrip-cli" --version)" = "glyphstrip-cli $version" ] ||
  fail "glyphstrip-cli --version: $("$prefix/bin/glyphstrip-cli" --version)"
echo "ok: both programs report $version"
