#!/usr/bin/env bash
# The monkey for as long as asked: runs the monkey test's program with fresh seeds, CHUNK events
# per seed (each a new start of korvan from the desktop with a corpus module), JOBS at a time,
# until EVENTS events have run. Prints every failing seed with its report, and at the end the
# events run, the time taken and the events per second. Built by the asan preset by default, so
# that the sanitizers watch every event.
#   bench/monkey.sh [EVENTS] [JOBS]        (environment: BUILD, CHUNK, FIRST_SEED, MODULE)
set -u
cd "$(dirname "$0")/.."
events=${1:-10000000}
jobs=${2:-1}
build=${BUILD:-build-asan}
chunk=${CHUNK:-100000}
seed=${FIRST_SEED:-$(( $(date +%s) % 1000000 * 1000 ))}
module=${MODULE:-mod/zob-the-zob.mod}
program=$build/bin/monkey_test
[ -x "$program" ] || { echo "no $program: cmake --build --preset ${build#build-} --target monkey_test"; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# one SEED: the events it ran, or its whole report when it failed
one() {
  local s=$1 log=$out/$1.log
  if KORVAN_MONKEY_SEED=$s KORVAN_MONKEY_EVENTS=$chunk KORVAN_MONKEY_MODULE=$module \
      "$program" --gtest_filter=Monkey.SeededRunsKeepTheSongSound >"$log" 2>&1; then
    sed -n 's/^monkey seed [0-9]*: \([0-9]*\) events.*/\1/p' "$log" | head -1 >"$out/$s.ok"
  else
    sed -n 's/^monkey seed [0-9]*: \([0-9]*\) events.*/\1/p' "$log" | head -1 >"$out/$s.fail"
  fi
}

start=$(date +%s.%N)
launched=0
while (( launched * chunk < events )); do
  while (( $(jobs -r | wc -l) >= jobs )); do wait -n; done
  one $(( seed + launched )) &
  launched=$(( launched + 1 ))
done
wait
end=$(date +%s.%N)

total=0
failed=0
for f in "$out"/*.ok "$out"/*.fail; do
  [ -e "$f" ] || continue
  n=$(cat "$f"); total=$(( total + ${n:-0} ))
done
for f in "$out"/*.fail; do
  [ -e "$f" ] || continue
  failed=$(( failed + 1 ))
  echo "=== failing seed $(basename "$f" .fail)"
  grep -v '^\[\|^Running main\|^Note:' "${f%.fail}.log" | head -80
done
seconds=$(echo "$end - $start" | bc)
echo "monkey: $total events in $launched runs, $failed failing, ${seconds%.*} s, $(echo "$total / $seconds" | bc) events per second ($jobs at a time, $build)"
