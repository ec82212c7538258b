#!/usr/bin/env bash
# Every option the program's help lists is described in its man page, and
# every help ends with the exit statuses the page's EXIT STATUS gives.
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
  # shellcheck disable=SC2086
  if ! "$cli" $command --help | tail -1 | grep -qE '^Exit status: 0 [^,]+, 1 [^,]+, 2 [^,]+\.$'; then
    echo "FAIL: ${command:-glyphstrip-cli} --help does not end with the exit statuses" >&2
    failed=1
  fi
  if [[ -n $command ]] && ! grep -qx "\.B $command" "$page"; then
    echo "FAIL: command $command is not in $(basename "$page")" >&2
    failed=1
  fi
done
statuses=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH/p' "$page" | sed -n 's/^\.B \([0-9]\)$/\1/p' | paste -sd' ')
if [[ $statuses != "0 1 2" ]]; then
  echo "FAIL: the page's EXIT STATUS gives '$statuses', the help 0, 1 and 2" >&2
  failed=1
fi
exit $failed
