#!/usr/bin/env bash
# Lists the include edges between composer/'s folders and fails on one that
# goes back up: each folder may include only the folders of the layers below
# it, never one of its own layer or above.
#   scripts/check_layers.sh          the edges, then OK or the faults
set -euo pipefail
cd "$(dirname "$0")/.."

# Layer of each folder, lowest first; folders of one layer never include each
# other.
declare -A layer=([base]=0 [io]=1 [image]=2 [bmp]=3 [png]=3 [svg]=3 [bitmap]=4 [compose]=5)

declare -A edges=()
faults=0
while IFS= read -r line; do
  file=${line%%:*}
  from=${file#composer/}
  from=${from%%/*}
  to=${line#*\"composer/}
  to=${to%%/*}
  [[ $from == "$to" ]] && continue
  if [[ -z ${layer[$from]:-} || -z ${layer[$to]:-} ]]; then
    echo "unknown folder in: $line" >&2
    faults=1
    continue
  fi
  edges["$from -> $to"]=1
  if ((layer[$to] >= layer[$from])); then
    echo "goes back up: $line" >&2
    faults=1
  fi
done < <(grep -rHo '^#include "composer/[a-z_]*/' composer --include='*.h' --include='*.cpp' |
  sed 's/:#include /:/')

for edge in "${!edges[@]}"; do echo "$edge"; done | sort
if ((faults)); then
  echo "composer/: an include goes against the layers" >&2
  exit 1
fi
echo "composer/: every include goes down the layers"
