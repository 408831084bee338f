#!/usr/bin/env bash
# The browser test over build/web (make web first): headless chromium plays the page. A missing browser or
# node is a failure, never a skip: CI must not pass without having run it.
set -euo pipefail
cd "$(dirname "$0")/.."
chromium=${CHROMIUM:-/usr/bin/chromium}
[ -x "$chromium" ] || { echo "web test: $chromium is missing (tools/install-deps.sh installs chromium)" >&2; exit 1; }
command -v node >/dev/null || { echo "web test: node is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
[ -f build/web/cryptwake.wasm ] || { echo "web test: build/web has no game; run make web" >&2; exit 1; }
[ -d build/web-node/node_modules/puppeteer-core ] || { echo "web test: puppeteer-core is missing; run make web" >&2; exit 1; }
# The page's online cases run against the real game server; CI's clang build makes it.
server=${CRYPTWAKE_SERVER_PROGRAM:-build/clang/src/app/cryptwake-server}
[ -x "$server" ] || { echo "web test: $server is missing; build the clang preset first" >&2; exit 1; }
NODE_PATH="$PWD/build/web-node/node_modules" CHROMIUM="$chromium" \
  timeout 600 node tests/web/browser-test.mjs "$PWD/build/web" "$PWD" "$PWD/build/web-test" "$(realpath "$server")"
