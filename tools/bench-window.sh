#!/usr/bin/env bash
# The window's frame figures under Xvfb, as `make bench-window` prints them: mid-run play of a
# medium 8x8 level at 1280x720 and at 1920x1080 (FRAMES frames each, the simple bot playing past
# the hints), and the first frame with and without the texture pack the build paints. ROUNDS
# rounds run one after another and each figure is the median over them: the machine is shared.
# With BASE=REV the same figures of that revision are built (in build/bench-base) and run in the
# same rounds, side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
FRAMES=${FRAMES:-3000}
ROUNDS=${ROUNDS:-3}
LEVEL=tools/levels/medium-8x8.json
GAME=build/release/src/app/cryptwake
BASE_GAME=

if [[ -n "${BASE:-}" ]]; then
  rm -rf build/bench-base
  git worktree prune
  git worktree add -q --detach build/bench-base "$BASE"
  trap 'git worktree remove --force build/bench-base >/dev/null 2>&1 || true' EXIT
  cmake -S build/bench-base -B build/bench-base/build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/bench-base/build -j "${JOBS:-$(nproc)}" --target cryptwake >/dev/null
  BASE_GAME=build/bench-base/build/src/app/cryptwake
fi

run() {  # GAME SIZE FRAMES [env...] -> the JSON line
  local game=$1 size=$2 frames=$3
  shift 3
  env "$@" xvfb-run -a -s '-screen 0 1920x1080x24' "$game" --level "$LEVEL" --seed 7 --hero Knight --size "$size" \
    --bench-frames "$frames" --mute
}
field() { sed -n "s/.*\"$1\":\([0-9.]*\).*/\1/p"; }
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

declare -A figures
for ((round = 1; round <= ROUNDS; ++round)); do
  for build in now ${BASE_GAME:+base}; do
    game=$GAME
    [[ $build == base ]] && game=$BASE_GAME
    for size in 1280x720 1920x1080; do
      line=$(run "$game" "$size" "$FRAMES")
      figures[$build.$size.median]+="$(field frameMsMedian <<<"$line") "
      figures[$build.$size.p95]+="$(field frameMsP95 <<<"$line") "
    done
    figures[$build.first]+="$(run "$game" 1280x720 1 | field firstFrameMs) "
  done
  figures[now.firstUnbaked]+="$(run "$GAME" 1280x720 1 CRYPTWAKE_TEXTURE_PACK= | field firstFrameMs) "
done

report() {  # BUILD LABEL
  local b=$1
  local m720 m1080 p720 p1080 first
  m720=$(tr ' ' '\n' <<<"${figures[$b.1280x720.median]}" | grep . | median)
  m1080=$(tr ' ' '\n' <<<"${figures[$b.1920x1080.median]}" | grep . | median)
  p720=$(tr ' ' '\n' <<<"${figures[$b.1280x720.p95]}" | grep . | median)
  p1080=$(tr ' ' '\n' <<<"${figures[$b.1920x1080.p95]}" | grep . | median)
  first=$(tr ' ' '\n' <<<"${figures[$b.first]}" | grep . | median)
  printf '%-5s 1280x720 median %6.2f ms  p95 %6.2f ms | 1920x1080 median %6.2f ms  p95 %6.2f ms | 1080/720 %.2fx | first frame %6.1f ms\n' \
    "$2" "$m720" "$p720" "$m1080" "$p1080" "$(awk -v a="$m1080" -v b="$m720" 'BEGIN {print a / b}')" "$first"
}
echo "medians of $ROUNDS rounds of $FRAMES frames, mid-run play of $LEVEL"
report now now
[[ -n $BASE_GAME ]] && report base base
printf 'now, its first frame painting every texture instead of reading the pack: %.1f ms\n' \
  "$(tr ' ' '\n' <<<"${figures[now.firstUnbaked]}" | grep . | median)"
