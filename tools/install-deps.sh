#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Quiet when there is nothing to do, apt's own progress otherwise; uses sudo when not run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang clang-tidy clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libglm-dev libboost-dev libsodium-dev libicu-dev
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libsdl2-image-dev libgles-dev libnotify-dev
  libgl1-mesa-dri libegl-mesa0 fonts-noto-core fonts-noto-cjk xvfb xauth libstb-dev
  libpq-dev postgresql chromium emscripten python3-fonttools libjemalloc-dev
)
# The browser build's tools run on node and come through npm; a node installed otherwise is kept.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing the missing Debian packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
