#!/usr/bin/env bash
# Fails when a source differs from what clang-format makes of it; `make format` fixes that.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format --dry-run -Werror; then
  echo "format: run make format" >&2
  exit 1
fi
echo "format: $(git ls-files '*.h' '*.cpp' | wc -l) files clean"
