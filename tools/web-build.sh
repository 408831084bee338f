#!/usr/bin/env bash
# Builds the browser page into build/web: the files the page preloads (configured values, the sounds and
# textures HOST_BUILD's cryptwake-cli made, the fonts), then the game with emscripten, then the page itself.
set -euo pipefail
cd "$(dirname "$0")/.."
host=${1:?usage: tools/web-build.sh HOST_BUILD_DIR}
jobs=${JOBS:-6}
out=build/web
assets=build/web-assets
node_dir=build/web-node

for tool in em++ node npm /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "web: $tool is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
done

# emscripten's optimiser needs acorn; the browser test drives chromium with puppeteer-core. Both stay here.
if [ ! -d "$node_dir/node_modules/acorn" ] || [ ! -d "$node_dir/node_modules/puppeteer-core" ]; then
  mkdir -p "$node_dir"
  npm install --no-save --no-audit --no-fund --prefix "$node_dir" acorn puppeteer-core >/dev/null
fi
export NODE_PATH="$PWD/$node_dir/node_modules"

mkdir -p "$assets"
rm -rf "$assets/data" "$assets/sounds"
cp -r data "$assets/data"
cp -r "$host/sounds" "$assets/sounds"
rm -f "$assets/sounds/.stamp"
cp "$host/textures.pack" "$assets/textures.pack"
# Cutting the CJK faces down takes a while: only when the texts or the script changed.
fonts_stamp="$assets/fonts/.stamp"
if [ ! -f "$fonts_stamp" ] || [ data/strings.csv -nt "$fonts_stamp" ] || [ tools/web-fonts.py -nt "$fonts_stamp" ]; then
  rm -rf "$assets/fonts"
  /usr/bin/python3 tools/web-fonts.py data/strings.csv /usr/share/fonts/truetype/noto /usr/share/fonts/opentype/noto \
    "$assets/fonts"
  touch "$fonts_stamp"
fi

cmake --preset web >/dev/null
# The preloaded files are not sources CMake sees: a changed one must still relink.
touch build/web-build/.assets && find "$assets" -newer build/web-build/.linked -print -quit 2>/dev/null | grep -q . &&
  rm -f "$out/cryptwake.js"
cmake --build --preset web -j "$jobs"
touch build/web-build/.linked
cp web/index.html web/page.js web/manifest.webmanifest web/icon.svg "$out/"
echo "web: $out ($(du -sh "$out" | cut -f1))"
