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
# The browser's own sources compile only with emscripten: they are checked against the web build's commands,
# with the target and system root emscripten's driver would give. Without threads clang builds wasm with no
# thread-safe statics, so the check of statics in headers would report every one of them there.
web_sources='^src/(platform/web/|app/WebMain\.cpp$)'
git ls-files 'src/*.cpp' | grep -Ev "$web_sources" | xargs -P "$jobs" -n 1 clang-tidy -p "$build" --quiet >"$log" 2>&1 ||
  status=$?
if git ls-files 'src/*.cpp' | grep -Eq "$web_sources"; then
  web_build=build/web-build
  [ -f "$web_build/compile_commands.json" ] || { echo "tidy: no $web_build/compile_commands.json; run make web first" >&2; exit 2; }
  sysroot=$(dirname "$(command -v em++)")/../share/emscripten/cache/sysroot
  git ls-files 'src/*.cpp' | grep -E "$web_sources" | xargs -P "$jobs" -n 1 clang-tidy -p "$web_build" --quiet \
    --extra-arg=--target=wasm32-unknown-emscripten --extra-arg=--sysroot="$sysroot" --extra-arg=-D__EMSCRIPTEN__ \
    --extra-arg=-DEMSCRIPTEN --extra-arg=-Xclang --extra-arg=-iwithsysroot/include/compat --extra-arg=-fexceptions \
    --checks=-bugprone-dynamic-static-initializers >>"$log" 2>&1 || status=$?
fi
# clang-tidy also counts the warnings it hid in system headers; those lines say nothing.
grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers' "$log" || true
if [ "$status" -ne 0 ]; then
  echo "tidy: findings above" >&2
  exit 1
fi
echo "tidy: $(git ls-files 'src/*.cpp' | wc -l) sources clean"
