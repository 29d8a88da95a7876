#!/usr/bin/env bash
# Idle benchmark: korvan sits on its desktop with a song loaded and nothing typed, once in the
# terminal front end (a 132 x 34 tmux) and once in the window front end (an Xvfb display), and
# this prints how often its threads woke up over a stretch of that (the context switches of every
# thread, from /proc/PID/task/*/status), the CPU time it took, and its resident memory and thread
# count. For comparison the same is measured while the song plays on the play screen, where the
# screen is drawn once a frame. It measures; it never fails.
#   idle_bench.sh KORVAN [MODULE]
# BENCH_SECONDS sets the stretch measured (default 10). The window needs Xvfb and xdotool;
# BENCH_DRIVER names the sound driver file (default silent.drv).
set -u
korvan=${1:?usage: idle_bench.sh KORVAN [MODULE]}
module=${2:-$(dirname "$0")/../../shared/corpus/mod/dammed_illusion.mod}
seconds=${BENCH_SECONDS:-10}
driver=${BENCH_DRIVER:-silent.drv}
. "$(dirname "$0")/desktop_session.sh"
ticks=$(getconf CLK_TCK)

# Context switches of every thread of PID, one line "name count" per thread.
switches() {
  local t
  for t in /proc/"$1"/task/*; do
    awk -v name="$(cat "$t/comm" 2>/dev/null)" -v tid="${t##*/}" \
      '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print tid, name, n + 0 }' "$t/status" 2>/dev/null
  done
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
status_field() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }

# measure PID LABEL: wake-ups per thread and in all, CPU, memory and threads over $seconds.
measure() {
  local pid=$1 label=$2 c0 c1 t0 t1
  switches "$pid" > "$work/before"
  c0=$(cpu_ticks "$pid"); t0=$(date +%s.%N)
  sleep "$seconds"
  c1=$(cpu_ticks "$pid"); t1=$(date +%s.%N)
  switches "$pid" > "$work/after"
  # A thread that started or ended during the stretch counts from zero or to its last figure.
  awk -v label="$label" -v c=$((c1 - c0)) -v hz="$ticks" -v t0="$t0" -v t1="$t1" \
      -v rss="$(status_field "$pid" VmRSS)" -v hwm="$(status_field "$pid" VmHWM)" \
      -v threads="$(status_field "$pid" Threads)" '
    FNR == NR { before[$1] = $3; next }
    { d = $3 - before[$1]; total += d; if (d > 0) woke = woke sprintf(" %s:%d", $2, d) }
    END {
      s = t1 - t0
      printf "%-16s %6d wake-ups in %.1f s (%.1f per second)  CPU %.2f %% of a core  RSS %d KB (peak %d)  %d threads\n",
             label, total, s, total / s, 100 * c / hz / s, rss, hwm, threads
      if (woke != "") printf "%16s threads that woke:%s\n", "", woke
    }' "$work/before" "$work/after"
}

# Where the resident memory of PID lies: the largest mappings, grouped by file (the heap, stacks
# and anonymous memory each as one), in KB.
memory_by_mapping() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = NF >= 6 ? $6 : "[anonymous]" }
       /^Rss:/ { rss[name] += $2 }
       END { for (n in rss) if (rss[n] > 0) printf "%d %s\n", rss[n], n }' "/proc/$1/smaps" 2>/dev/null |
    sort -rn | head -"${2:-8}" | awk '{ printf "%16s %7d KB  %s\n", "", $1, $2 }'
}

echo "module: $(basename "$module"), driver: $driver, $(basename "$korvan") from $(dirname "$korvan")"
# --- Terminal ---------------------------------------------------------------------------------
if terminal_start; then
  sleep 2
  measure "$pid" "terminal idle"
  terminal_keys M-s
  wait_pane "Restart" && terminal_keys r
  wait_pane "Tempo:" && sleep 1 && measure "$pid" "terminal playing"
fi
terminal_stop

# --- Window -----------------------------------------------------------------------------------
if window_start; then
  sleep 2
  measure "$kpid" "window idle"
  echo "                 largest parts of the window's resident memory:"
  memory_by_mapping "$kpid" 8
  window_keys alt+s
  sleep 0.5
  window_keys r
  sleep 1
  measure "$kpid" "window playing"
fi
window_stop
exit 0
