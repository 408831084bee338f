#!/bin/sh
# After a rule or a data file changed on purpose: plays every golden run with the
# current version and data, stamps it with them and stores its new result line.
# Read the diff before committing it: each changed line is a run that now plays otherwise.
# usage: tools/refresh-goldens.sh [CRYPTWAKE-CLI]   (default: the release build)
set -eu
cd "$(dirname "$0")/.."
cli=${1:-build/release/src/app/cryptwake-cli}
for run in tests/golden/*.jsonl; do
  "$cli" replay "$run" --restamp > "${run%.jsonl}.result"
  echo "$run: $(cat "${run%.jsonl}.result")"
done
