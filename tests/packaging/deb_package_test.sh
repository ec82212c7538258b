#!/usr/bin/env bash
# Builds the .deb from a build folder as `cpack -G DEB` does, and checks what
# it holds, what it depends on, and that the programs run from its files.
#
#   deb_package_test.sh BUILD_DIR SOURCE_DIR WITH_WINDOW(ON|OFF)
set -euo pipefail
build=$1
source=$2
window=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
debs=("$work"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one .deb, got: ${debs[*]}"
deb=${debs[0]}
version=$(sed -n 's/^project(glyphstrip VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
[[ $(basename "$deb") == glyphstrip_${version}_$(dpkg --print-architecture).deb ]] ||
  fail "package file name $(basename "$deb")"

# The files, each where Debian's tools look for it.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/files"
expected=(
  /usr/bin/glyphstrip-cli
  /usr/share/man/man1/glyphstrip-cli.1.gz
  /usr/share/bash-completion/completions/glyphstrip-cli
)
if [[ $window == ON ]]; then
  expected+=(
    /usr/bin/glyphstrip
    /usr/share/man/man1/glyphstrip.1.gz
    /usr/share/applications/io.github.glyphstrip.desktop
    /usr/share/metainfo/io.github.glyphstrip.metainfo.xml
    /usr/share/icons/hicolor/48x48/apps/glyphstrip.png
    /usr/share/icons/hicolor/scalable/apps/glyphstrip.svg
  )
fi
for f in "${expected[@]}"; do
  grep -qx -- "$f" "$work/files" || fail "$f missing from the package"
done
# Nothing but the programs and their data; no tests, libraries or headers.
if grep -v -e '^/usr/$' -e '^/usr/bin/' -e '^/usr/share/' "$work/files"; then
  fail "files outside /usr/bin and /usr/share"
fi
programs=1
if [[ $window == ON ]]; then programs=2; fi
[[ $(grep -c '^/usr/bin/.' "$work/files") -eq $programs ]] || fail "programs other than ours"
if grep -e '_test$' -e '\.a$' -e '\.h$' "$work/files"; then fail "build files packaged"; fi

# What apt-get needs to install it.
[[ $(dpkg-deb -f "$deb" Package) == glyphstrip ]] || fail "Package field"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "Version field"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libc6* ]] || fail "Depends lacks libc6: $depends"
# Debian's own libpng and zlib, so that their security updates reach
# glyphstrip-cli.
for p in libpng16-16 zlib1g; do
  [[ $depends == *$p* ]] || fail "Depends lacks $p: $depends"
done
if [[ $window == ON ]]; then
  for p in libqt6widgets6 fonts-ipafont-gothic; do
    [[ $depends == *$p* ]] || fail "Depends lacks $p: $depends"
  done
fi

# The programs run from the package's files; the strip is the build's.
dpkg-deb -x "$deb" "$work/root"
cli=$work/root/usr/bin/glyphstrip-cli
[[ $("$cli" --version) == "glyphstrip-cli $version" ]] || fail "glyphstrip-cli --version"
mkdir "$work/set"
cp "$source"/examples/EMOTION_*.bmp "$work/set/"
(cd "$work/set" && "$cli" compose -q -o packaged.bmp && "$build/cli/glyphstrip-cli" compose -q)
cmp "$work/set/packaged.bmp" "$work/set/emotion_glyph.bmp" || fail "the packaged program's strip differs"
# PNG both ways, with nothing but the package's files.
(cd "$work/set" && "$cli" compose -q -o packaged.png && "$cli" compose -q -o again.bmp packaged.png)
[[ $("$cli" info --json "$work/set/packaged.png") == *'"format":"png"'* ]] ||
  fail "the packaged program does not read its PNG strip"
if [[ $window == ON ]]; then
  missing=$(ldd "$work/root/usr/bin/glyphstrip" | grep 'not found' || true)
  [[ -z $missing ]] || fail "the window's libraries: $missing"
fi

# The man pages render without a warning.
for page in "$work"/root/usr/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | preconv | groff -man -ww -z -Tutf8 2>&1)
  [[ -z $warnings ]] || fail "$(basename "$page"): $warnings"
done
echo "ok: $(basename "$deb")"
