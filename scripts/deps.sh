#!/usr/bin/env bash
# Installs the Debian packages of one set:
#   scripts/deps.sh run    what building and running glyphstrip and glyphstrip-cli need
#   scripts/deps.sh test   those and the test, fuzz and benchmark tools (the default)
# Packages already present are not asked for again, so a second run is quick.
set -euo pipefail

# Building and running the two programs.
run_packages=(
  build-essential
  cmake
  ninja-build
  pkg-config
  qt6-base-dev
  qt6-base-dev-tools
  libgl-dev
  libcli11-dev
  libpng-dev
  zlib1g-dev
  librsvg2-dev
  fonts-ipafont-gothic
)

# Only the tests, the fuzzer, the benchmarks and formatting.
test_packages=(
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  clang-14
  libclang-rt-14-dev
  # llvm-symbolizer, which gives the sanitizers' and the fuzzer's reports
  # their function names.
  llvm-14
  clang-format
  git
  xvfb
  xauth
  xdotool
  x11-utils
  imagemagick
  python3-pil
  openbox
  desktop-file-utils
  appstream
  time
  # setfacl, to give the save tests' files a POSIX ACL.
  acl
  # The Debian package test: dpkg-shlibdeps and file for CPack, groff to
  # check the man pages, lintian to check the package.
  dpkg-dev
  file
  groff-base
  lintian
)

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: scripts/deps.sh [run | test]" >&2
    exit 2
    ;;
esac

# One query for the whole set: a package dpkg has never heard of prints
# nothing, so it counts as missing too.
declare -A installed=()
while read -r name status; do
  [ "$status" = installed ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
