#!/usr/bin/env bash
# Plays the demo tour in the window build on a private X display and keeps a picture at
# each "# shot: NAME" line of content/demo.txt: the tour's lines up to the mark run, then
# the window draws a few frames and writes OUTDIR/NAME.png (with NAME.log beside it).
#   scripts/demo-shots.sh OUTDIR [WIDTHxHEIGHT]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: scripts/demo-shots.sh OUTDIR [WIDTHxHEIGHT]}
size=${2:-1280x720}
[[ $size =~ ^[0-9]+x[0-9]+$ ]] || { echo "size must be WIDTHxHEIGHT, got $size" >&2; exit 2; }
game=./build/app/trelvona/trelvona
[[ -x $game ]] || { echo "no $game: build first (scripts/build.sh build)" >&2; exit 2; }
mkdir -p "$out"
lines=()
status=0
while IFS= read -r line || [[ -n $line ]]; do
  if [[ $line =~ ^#\ shot:\ ([A-Za-z0-9_-]+)$ ]]; then
    name=${BASH_REMATCH[1]}
    data=$(mktemp -d)
    args=()
    for l in "${lines[@]}"; do args+=(--exec "$l"); done
    # The tour plays a fresh install each time, as the headless tour does.
    if XDG_CONFIG_HOME="$data" LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
        xvfb-run -a -s "-screen 0 ${size}x24" "$game" --dev --seed 1 --size "$size" --frames 3 \
        --screenshot "$out/$name.png" --data-dir "$data" "${args[@]}" > "$out/$name.log" 2>&1; then
      echo "$out/$name.png"
    else
      echo "$name: the tour failed before its picture, see $out/$name.log" >&2
      status=1
    fi
    rm -rf "$data"
    continue
  fi
  [[ -z ${line// } || $line == \#* ]] && continue
  lines+=("$line")
done < content/demo.txt
exit $status
