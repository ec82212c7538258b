#!/usr/bin/env bash
# Builds the .deb from a build folder as `cpack -G DEB` does, and checks what
# it holds, what it depends on, what lintian says of it, and that the
# programs run from its files.
#
#   deb_package_test.sh BUILD_DIR SOURCE_DIR WITH_WINDOW(ON|OFF) SANITIZED(ON|OFF)
set -euo pipefail
build=$1
source=$2
window=$3
sanitized=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Without lintian the package's main check would be skipped, which proves
# nothing.
command -v lintian >/dev/null || fail "lintian is missing: install it (scripts/deps.sh does)"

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
  /usr/share/cmake/glyphstrip/glyphstripConfig.cmake
  /usr/share/cmake/glyphstrip/glyphstripConfigVersion.cmake
  /usr/share/doc/glyphstrip/copyright
  /usr/share/doc/glyphstrip/changelog.gz
)
if [[ $window == ON ]]; then
  expected+=(
    /usr/bin/glyphstrip
    /usr/share/man/man1/glyphstrip.1.gz
    /usr/share/bash-completion/completions/glyphstrip
    /usr/share/applications/io.github.glyphstrip.desktop
    /usr/share/metainfo/io.github.glyphstrip.metainfo.xml
    /usr/share/icons/hicolor/48x48/apps/glyphstrip.png
    /usr/share/icons/hicolor/scalable/apps/glyphstrip.svg
  )
fi
for f in "${expected[@]}"; do
  grep -qx -- "$f" "$work/files" || fail "$f missing from the package"
done
# The SVG module, in a folder of the package's own under the library folder.
module=$(grep -E '^/usr/lib/([^/]+/)?glyphstrip/glyphstrip-svg\.so$' "$work/files" || true)
[[ -n $module ]] || fail "the SVG module is missing from the package"
# Nothing but the programs, the module and their data; no tests, libraries
# or headers.
if grep -Ev -e '^/usr/$' -e '^/usr/(bin|share)/' -e "^(/usr/lib/|/usr/lib/[^/]+/|${module%/*}/|$module)\$" \
  "$work/files"; then
  fail "files outside /usr/bin, /usr/share and the SVG module"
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
[[ $(dpkg-deb -f "$deb" Recommends) == *bash-completion* ]] || fail "Recommends lacks bash-completion"

# lintian, every tag shown. The maintainer's default is a placeholder, which
# lintian reports in the Maintainer field and in the changelog's signature;
# any other tag fails. A sanitized build is at -O0 (or has the sanitizers
# check the calls themselves), so its programs have no fortified functions.
allowed=(bogus-mail-host bogus-mail-host-in-debian-changelog)
if [[ $sanitized == ON ]]; then allowed+=(hardening-no-fortify-functions); fi
lintian --pedantic --display-info --display-experimental --no-tag-display-limit \
  --fail-on none "$deb" >"$work/lintian" 2>"$work/lintian.err" ||
  { cat "$work/lintian.err" >&2; fail "lintian could not check the package"; }
tags=$(awk '/^[EWIPXO]: / { print $3 }' "$work/lintian" | sort -u)
# With the placeholder, its tag shows that lintian did read the package.
if [[ $(dpkg-deb -f "$deb" Maintainer) == *@invalid\>* ]]; then
  grep -qx bogus-mail-host <<<"$tags" || fail "lintian did not report the placeholder maintainer"
fi
for tag in $tags; do
  if [[ " ${allowed[*]} " != *" $tag "* ]]; then
    cat "$work/lintian" >&2
    fail "lintian: $tag"
  fi
done

# The changelog's newest entry is this version, signed by the maintainer;
# the copyright file names every library package the programs depend on,
# but the C library and the compiler's runtimes. A sanitized build is not
# the one shipped: it also needs the sanitizer runtimes, and the OpenGL
# libraries that Qt lists, which the shipped build ends up not needing.
dpkg-deb -x "$deb" "$work/root"
doc=$work/root/usr/share/doc/glyphstrip
zcat "$doc/changelog.gz" | head -1 | grep -qF "glyphstrip ($version) " ||
  fail "the changelog's newest entry is not $version: $(zcat "$doc/changelog.gz" | head -1)"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
zcat "$doc/changelog.gz" | grep -m1 '^ -- ' | grep -qF -- " -- $maintainer  " ||
  fail "the changelog is not signed by the maintainer $maintainer"
if [[ $sanitized == OFF ]]; then
  for p in $(sed 's/([^)]*)//g; s/[,|]/ /g' <<<"$depends"); do
    case $p in libc6 | libgcc-s1 | libstdc++6) continue ;; esac
    grep -qw -- "$p" "$doc/copyright" || fail "the copyright file does not name $p"
  done
fi

# The programs run from the package's files; the strip is the build's.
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
# SVG, through the package's own module: no run path leads to the build
# tree's.
for elf in "$work"/root/usr/bin/* "$work/root$module"; do
  if readelf -d "$elf" | grep -E 'R(UN)?PATH' | grep -F "$(realpath "$build")"; then
    fail "$(basename "$elf") has a run path into the build folder"
  fi
done
printf '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16" fill="#c00"/></svg>' >"$work/set/art.svg"
[[ $("$cli" info --json "$work/set/art.svg") == *'"format":"svg"'* ]] ||
  fail "the packaged program does not read SVG"
(cd "$work/set" && "$cli" compose -q -o svg.bmp art.svg art.svg art.svg art.svg &&
  "$build/cli/glyphstrip-cli" compose -q -o build-svg.bmp art.svg art.svg art.svg art.svg)
cmp "$work/set/svg.bmp" "$work/set/build-svg.bmp" || fail "the packaged program's SVG strip differs"
if [[ $window == ON ]]; then
  missing=$(ldd "$work/root/usr/bin/glyphstrip" | grep 'not found' || true)
  [[ -z $missing ]] || fail "the window's libraries: $missing"
fi

# The man pages render without a warning, are dated, and have the sections
# a reader looks for.
for page in "$work"/root/usr/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | preconv | groff -man -ww -z -Tutf8 2>&1)
  [[ -z $warnings ]] || fail "$(basename "$page"): $warnings"
  zcat "$page" | grep -qE '^\.TH [^ ]+ 1 "[0-9]{4}-[0-9]{2}-[0-9]{2}" ' ||
    fail "$(basename "$page") has no date"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES \
    "SEE ALSO"; do
    zcat "$page" | grep -qxF ".SH $section" || fail "$(basename "$page") has no $section"
  done
done
echo "ok: $(basename "$deb")"
