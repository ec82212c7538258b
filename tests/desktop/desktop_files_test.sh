#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop finds
# there: the desktop entry and the AppStream file pass their validators,
# the entry takes a folder ("Open With Other Application") without making
# glyphstrip the default for any type, and offers to open it watched, the AppStream file launches that
# entry and describes the release, the licence and the README's pictures,
# and glyphstrip and glyphstrip-cli report the project's version.
# The validators come with scripts/deps.sh; without them this fails, since a
# check that is skipped proves nothing.
#
# usage: desktop_files_test.sh CMAKE BUILD_DIR APP_ID VERSION SOURCE_DIR
set -euo pipefail

cmake=$1
build=$2
app_id=$3
version=$4
source=$5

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
# Pedantic, without the network: the home page and the screenshots are
# addresses that only the network can check.
report=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) ||
  fail "appstreamcli validate: $report"
echo "ok: both files validate"

# A key of the entry's own group, or of the group of action $2.
key() {
  local group="Desktop Entry"
  [ $# -lt 2 ] || group="Desktop Action $2"
  sed -n "/^\[$group\]\$/,/^\[/s/^$1=//p" "$desktop"
}
[ "$(key Exec)" = "glyphstrip %f" ] || fail "Exec=$(key Exec): a folder must reach the program as %f"
[ "$(key Actions)" = "watch;" ] || fail "Actions=$(key Actions): the entry offers one action, watch"
[ "$(key Name watch)" = "Open and watch" ] || fail "the watch action is named '$(key Name watch)'"
[ "$(key Exec watch)" = "glyphstrip --watch %f" ] ||
  fail "the watch action runs '$(key Exec watch)', not glyphstrip --watch %f"
# Any type listed would make glyphstrip a candidate default handler for it
# (for folders, the default where no file manager is installed).
! grep -q '^MimeType=' "$desktop" || fail "$(grep '^MimeType=' "$desktop"): no type may be claimed"
[ -n "$(key Keywords)" ] || fail "no Keywords"
# Under X11 docks match windows to entries by the window's class, the
# program's file name, since the entry is named by the application id.
[ "$(key StartupWMClass)" = glyphstrip ] || fail "StartupWMClass=$(key StartupWMClass)"
icon=$(key Icon)
[ -f "$prefix/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "icon $icon is not installed"
grep -q "<id>$app_id</id>" "$metainfo" || fail "the AppStream id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the AppStream file does not launch $app_id.desktop"
echo "ok: Exec, the watch action, MimeType, Keywords, StartupWMClass, Icon, id and launchable"

grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "the project licence is not MIT"
grep -q "<release version=\"$version\" date=\"[0-9-]*\">" "$metainfo" ||
  fail "no release $version in the AppStream file"
# The newest release comes first.
first=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1)
[ "$first" = "<release version=\"$version\"" ] || fail "the first release is not $version: $first"
# The screenshots are the README's pictures, at their own sizes.
for picture in window.png window-classic.png; do
  line=$(grep "/docs/$picture</image>" "$metainfo") || fail "no screenshot of docs/$picture"
  size=$(file -b "$source/docs/$picture" | grep -o '[0-9]* x [0-9]*' | tr -d ' ')
  [[ $line == *"width=\"${size%x*}\" height=\"${size#*x}\""* ]] ||
    fail "the screenshot of docs/$picture is not given as $size"
done
echo "ok: licence, release $version, screenshots"

[ "$("$prefix/bin/glyphstrip" --version)" = "glyphstrip $version" ] ||
  fail "glyphstrip --version: $("$prefix/bin/glyphstrip" --version)"
[ "$("$prefix/bin/glyphstrip-cli" --version)" = "glyphstrip-cli $version" ] ||
  fail "glyphstrip-cli --version: $("$prefix/bin/glyphstrip-cli" --version)"
echo "ok: both programs report $version"
