#!/usr/bin/env bash
# The installed CMake package, used by a small C++ project as old as CMake
# 3.16 allows, with Ninja and with Make: its build makes a strip for each
# glyph set, the same bytes glyphstrip-cli compose makes; a build with
# nothing changed remakes none; a source touched remakes exactly its strip; a
# set added is found and made, the others left alone; and CMake says nothing
# of policy CMP0116. The custom commands name no sources of their own where
# CMake reads dependency files (3.20 on, or Ninja): the touched source is
# known from the dependency file compose wrote.
#
#   cmake_package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }
cli=$work/prefix/bin/glyphstrip-cli
[[ -f $work/prefix/share/cmake/glyphstrip/glyphstripConfig.cmake ]] || fail "no package file"

# The project: two sets of the samples under art/, one in a subfolder.
project=$work/project
mkdir -p "$project/art/toolbar"
states=(1_UP 2_DISABLE 3_CLICK 4_DOWN)
for state in "${states[@]}"; do
  cp "$source/examples/EMOTION_$state.bmp" "$project/art/"
  cp "$source/examples/EMOTION_$state.bmp" "$project/art/toolbar/save_$state.bmp"
done
cat >"$project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(consumer CXX)
find_package(glyphstrip REQUIRED)
glyphstrip_add_glyph_strips(TARGET glyphs DIRECTORY art OUTPUT_DIRECTORY strips FORMAT png)
add_executable(app main.cpp)
add_dependencies(app glyphs)
get_target_property(strips glyphs GLYPHSTRIP_STRIPS)
message(STATUS "strips: ${strips}")
CMAKE
echo 'int main() { return 0; }' >"$project/main.cpp"

# Each strip's inode and time to the nanosecond, one a line.
stamps() { stat -c '%n %i %.9Y' "$1"/strips/*_glyph.png "$1"/strips/*/*_glyph.png 2>/dev/null; }
# The strips whose stamps differ between two listings.
changed() { { diff <(echo "$1") <(echo "$2") || true; } | sed -n 's/^> \([^ ]*\) .*/\1/p'; }

for generator in Ninja "Unix Makefiles"; do
  tree=$work/build-${generator// /-}
  # The art is older than any strip made from it.
  find "$project/art" -type f -exec touch -d '2020-01-01 00:00' {} +
  cmake -S "$project" -B "$tree" -G "$generator" -DCMAKE_PREFIX_PATH="$work/prefix" \
    >"$tree.configure" 2>&1 || { cat "$tree.configure" >&2; fail "$generator: configure"; }
  if grep -qE 'CMake (Warning|Deprecation)|CMP0116' "$tree.configure"; then
    cat "$tree.configure" >&2
    fail "$generator: CMake warned"
  fi
  grep -qF "strips: $tree/strips/emotion_glyph.png;$tree/strips/toolbar/save_glyph.png" \
    "$tree.configure" || { cat "$tree.configure" >&2; fail "$generator: the strips listed"; }

  cmake --build "$tree" >"$tree.build" 2>&1 || { cat "$tree.build" >&2; fail "$generator: build"; }
  for set in "emotion_glyph.png art/EMOTION" "toolbar/save_glyph.png art/toolbar/save"; do
    read -r strip stem <<<"$set"
    files=()
    for state in "${states[@]}"; do files+=("$project/${stem}_$state.bmp"); done
    "$cli" compose -q -o "$work/expected.png" "${files[@]}"
    cmp "$tree/strips/$strip" "$work/expected.png" || fail "$generator: $strip differs from compose's"
  done
  first=$(stamps "$tree")

  cmake --build "$tree" >"$tree.again" 2>&1 || fail "$generator: build again"
  [[ $(stamps "$tree") == "$first" ]] || fail "$generator: a build with nothing changed remade a strip"

  touch "$project/art/toolbar/save_3_CLICK.bmp"
  cmake --build "$tree" >"$tree.touched" 2>&1 || fail "$generator: build after a touch"
  remade=$(changed "$first" "$(stamps "$tree")")
  [[ $remade == "$tree/strips/toolbar/save_glyph.png" ]] ||
    { cat "$tree.touched" >&2; fail "$generator: a touched source remade: '$remade'"; }

  # A set added: CMake runs again and finds it; the others stay.
  before=$(stamps "$tree")
  mkdir -p "$project/art/new"
  for state in "${states[@]}"; do
    cp "$source/examples/EMOTION_$state.bmp" "$project/art/new/open_$state.bmp"
  done
  cmake --build "$tree" >"$tree.added" 2>&1 || { cat "$tree.added" >&2; fail "$generator: build after a set added"; }
  [[ -f $tree/strips/new/open_glyph.png ]] || fail "$generator: the set added was not made"
  [[ $(stamps "$tree" | grep -v /new/) == "$before" ]] || fail "$generator: a set added remade others"
  rm -rf "$project/art/new"
done
echo "ok: the CMake package"
