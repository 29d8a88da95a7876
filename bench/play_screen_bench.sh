#!/usr/bin/env bash
# Play screen benchmark: korvan plays a song on the play screen with the silent driver, once in
# the terminal front end (a 132 x 34 tmux) and once in the window front end (an Xvfb display),
# and this prints the CPU time korvan takes per second of wall time (user + system, from
# /proc/PID/stat) over a stretch of playing. For the terminal it also prints how often and how
# much korvan writes to the terminal (from /proc/PID/io): at most one write per frame of 60 Hz,
# and far fewer bytes than whole screens. It measures; it never fails.
#   play_screen_bench.sh KORVAN [MODULE]
# BENCH_SECONDS sets the stretch measured (default 10). The window needs Xvfb and xdotool.
set -u
korvan=${1:?usage: play_screen_bench.sh KORVAN [MODULE]}
module=${2:-$(dirname "$0")/../../shared/corpus/mod/dammed_illusion.mod}
seconds=${BENCH_SECONDS:-10}
driver=silent.drv
. "$(dirname "$0")/desktop_session.sh"
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
io_field() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/io"; }

# measure PID LABEL [io]: CPU per wall second over $seconds, and the terminal writes.
measure() {
  local pid=$1 label=$2 c0 c1 t0 t1 w0 w1 b0 b1
  c0=$(cpu_ticks "$pid"); t0=$(date +%s.%N)
  [ "${3:-}" = io ] && { w0=$(io_field "$pid" syscw); b0=$(io_field "$pid" wchar); }
  sleep "$seconds"
  c1=$(cpu_ticks "$pid"); t1=$(date +%s.%N)
  [ "${3:-}" = io ] && { w1=$(io_field "$pid" syscw); b1=$(io_field "$pid" wchar); }
  awk -v c=$((c1 - c0)) -v hz="$ticks" -v t0="$t0" -v t1="$t1" -v l="$label" \
    'BEGIN { printf "%-9s CPU %.2f %% of one core over %.1f s\n", l, 100 * c / hz / (t1 - t0), t1 - t0 }'
  if [ "${3:-}" = io ]; then
    awk -v w=$((w1 - w0)) -v b=$((b1 - b0)) -v t0="$t0" -v t1="$t1" \
      'BEGIN { s = t1 - t0; printf "          terminal writes %.1f per second (frames at most 60), %.0f bytes per second (a whole screen is about 30000 bytes)\n", w / s, b / s }'
  fi
}

echo "module: $(basename "$module")"
# --- Terminal ---------------------------------------------------------------------------------
if terminal_start; then
  sleep 0.5
  terminal_keys M-s
  wait_pane "Restart" && terminal_keys r
  wait_pane "Tempo:" && sleep 1 && measure "$pid" terminal io
fi
terminal_stop

# --- Window -----------------------------------------------------------------------------------
if window_start; then
  sleep 0.5
  window_keys alt+s
  sleep 0.5
  window_keys r
  sleep 1
  measure "$kpid" window
fi
window_stop
exit 0
