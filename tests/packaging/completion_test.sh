#!/usr/bin/env bash
# The bash completions of glyphstrip-cli and glyphstrip: what each offers for
# a line typed so far, checked case by case. The function that completes a
# line is the one registered for its first word.
#
#   completion_test.sh COMPLETION_FILE...
set -euo pipefail
export LC_ALL=C
for file in "$@"; do
  source "$file"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir icons icons2
touch EMOTION_1_UP.bmp

failed=0
# The words typed (the last one being completed) and the offers expected.
check() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  local function
  function=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
  [[ -n $function ]] || { echo "FAIL: no completion for ${COMP_WORDS[0]}" >&2; failed=1; return; }
  "$function"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ')
  if [[ $got != "$expected" ]]; then
    echo "FAIL: '${COMP_WORDS[*]}': got '$got', expected '$expected'" >&2
    failed=1
  fi
}

check "compose" glyphstrip-cli com
check "--help --version compose info tree" glyphstrip-cli ""
check "--help --version" glyphstrip-cli --
check "tree" glyphstrip-cli tr
check "--watch" glyphstrip-cli compose --w
check "--depfile --derive-disabled --format --help --output --quiet --states --strip-name --watch -o -q -w" glyphstrip-cli compose -
check "--depfile" glyphstrip-cli compose --dep
check "EMOTION_1_UP.bmp" glyphstrip-cli compose --depfile E
check "" glyphstrip-cli compose --states ""
check "bmp png" glyphstrip-cli compose --format ""
check "png" glyphstrip-cli compose -o x.png --format p
check "EMOTION_1_UP.bmp" glyphstrip-cli compose EM
check "icons icons2" glyphstrip-cli compose -o ic
check "icons icons2" glyphstrip-cli tree -j 4 ic
check "bmp png" glyphstrip-cli tree --format ""
check "" glyphstrip-cli tree -j ""
check "--derive-disabled --force --format --help --jobs --list --out --quiet --states --strip-name" glyphstrip-cli tree --
check "icons icons2" glyphstrip-cli tree --out ic
check "--out=icons --out=icons2" glyphstrip-cli tree --out=ic
check "" glyphstrip-cli tree --strip-name ""
check "--json" glyphstrip-cli info --j
check "EMOTION_1_UP.bmp" glyphstrip-cli info --json E
# The command is found after options given before it.
check "--json" glyphstrip-cli --version info --j
# A value after "=", as bash splits "--format=" into "--format" "=", and as
# a single word where "=" does not split.
check "bmp png" glyphstrip-cli compose --format = ""
check "png" glyphstrip-cli compose --format = p
check "bmp png" glyphstrip-cli compose --format =
check "bmp png" glyphstrip-cli tree --format = ""
check "--format=png" glyphstrip-cli compose --format=p
check "--output=icons --output=icons2" glyphstrip-cli compose --output=ic

# The window: a folder to work in, its options, and Qt's style.
check "icons icons2" glyphstrip ""
check "icons icons2" glyphstrip ic
check "--help --version" glyphstrip --
check "--help --version -h -style" glyphstrip -
check "fusion windows" glyphstrip -style ""
check "windows" glyphstrip -style = w
check "" glyphstrip --version ""
exit $failed
