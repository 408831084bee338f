#!/bin/sh
# Plays a golden run and compares its result line with the one stored beside it.
# usage: check.sh CRYPTWAKE-CLI RUN.jsonl
cli=$1
run=$2
expected=$(cat "${run%.jsonl}.result") || exit 1
actual=$("$cli" replay "$run")
status=$?
if [ "$status" -ne 0 ] || [ "$actual" != "$expected" ]; then
  echo "golden run $run (replay exit $status)"
  echo "expected: $expected"
  echo "actual:   $actual"
  echo "If a rule or a data file changed on purpose, refresh the golden runs: tools/refresh-goldens.sh"
  exit 1
fi
