#!/bin/bash
# starting_threads.sh EMULATOR PROBE [RUNS] — runs the probe RUNS times, eight at a time, and
# fails if any run did not end cleanly. A process that ends while one of its threads is still
# starting crashed about one run in thirty under 32-bit Wine, after its test had passed.
set -uo pipefail
emulator=$1 probe=$2 runs=${3:-240}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
for ((lane = 0; lane < 8; lane++)); do
  for ((i = lane; i < runs; i += 8)); do
    "$emulator" "$probe" >/dev/null 2>&1
    echo "$?" >>"$results/$lane"
  done &
done
wait
failed=$(cat "$results"/* | grep -cv '^0$')
echo "$failed of $runs runs failed (exit codes: $(cat "$results"/* | sort | uniq -c | tr -s ' \n' ' '))"
[ "$failed" -eq 0 ]
