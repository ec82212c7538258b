#!/usr/bin/env bash
# Every option the program's help lists is described in its man page.
#
#   man_page_test.sh GLYPHSTRIP_CLI MAN_PAGE_SOURCE
set -euo pipefail
cli=$1
page=$2
failed=0
for command in "" compose tree info; do
  # shellcheck disable=SC2086
  options=$("$cli" $command --help | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | sed 's/^[ ,]//' | sort -u)
  for option in $options; do
    # In roff a minus sign is written \-.
    if ! grep -qF -- "${option//-/\\-}" "$page"; then
      echo "FAIL: ${command:-glyphstrip-cli} $option is not in $(basename "$page")" >&2
      failed=1
    fi
  done
  if [[ -n $command ]] && ! grep -qx "\.B $command" "$page"; then
    echo "FAIL: command $command is not in $(basename "$page")" >&2
    failed=1
  fi
done
exit $failed
