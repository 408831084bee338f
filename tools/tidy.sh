#!/usr/bin/env bash
# clang-tidy with the repo's .clang-tidy over every source under src/, in parallel,
# against the compile commands of one clang build. Prints only the findings;
# fails when there is any.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/clang}
jobs=${JOBS:-$(nproc)}
[ -f "$build/compile_commands.json" ] || { echo "tidy: no $build/compile_commands.json; configure that build first" >&2; exit 2; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
git ls-files 'src/*.cpp' | xargs -P "$jobs" -n 1 clang-tidy -p "$build" --quiet >"$log" 2>&1 || status=$?
# clang-tidy also counts the warnings it hid in system headers; those lines say nothing.
grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers' "$log" || true
if [ "$status" -ne 0 ]; then
  echo "tidy: findings above" >&2
  exit 1
fi
echo "tidy: $(git ls-files 'src/*.cpp' | wc -l) sources clean"
