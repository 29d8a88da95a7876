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
module=$(readlink -f "$module")
korvan=$(readlink -f "$korvan")
work=$(mktemp -d /tmp/korvan_play_bench.XXXXXX)
socket=korvan-play-bench-$$
xpid=
trap 'tmux -L $socket kill-server 2>/dev/null; [ -n "$xpid" ] && kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
printf '[Sound]\nDriver=silent.drv\n[Misc]\nSaveOptionsOnExit=0\n' > "$work/KORVAN.INI"
# korvan plays a copy: nothing it might write beside its song lands beside the original.
cp "$module" "$work/" && module="$work/$(basename "$module")"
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

wait_screen() {  # wait_screen TEXT: until the tmux pane shows it
  for _ in $(seq 300); do
    tmux -L $socket capture-pane -p -t bench 2>/dev/null | grep -q "$1" && return 0
    sleep 0.05
  done
  echo "the terminal never showed \"$1\"" >&2
  return 1
}

echo "module: $(basename "$module")"
# --- Terminal ---------------------------------------------------------------------------------
if command -v tmux >/dev/null; then
  tmux -L $socket -f /dev/null new-session -d -s bench -x 132 -y 34 -c "$work" \
    -e TERM=xterm-256color "$korvan" --terminal "$module"
  if wait_screen "Beta Warning"; then
    tmux -L $socket send-keys -t bench Enter
    sleep 0.5
    tmux -L $socket send-keys -t bench M-s
    wait_screen "Restart" && tmux -L $socket send-keys -t bench r
    wait_screen "Tempo:" && sleep 1
    pid=$(tmux -L $socket display-message -p -t bench '#{pane_pid}')
    measure "$pid" terminal io
  fi
  tmux -L $socket kill-server 2>/dev/null
else
  echo "terminal: tmux is not installed"
fi

# --- Window -----------------------------------------------------------------------------------
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  display=:$((90 + $$ % 100))
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  sleep 1
  (cd "$work" && DISPLAY=$display exec "$korvan" --window "$module" >/dev/null 2>&1) &
  kpid=$!
  win=
  for _ in $(seq 100); do
    win=$(DISPLAY=$display xdotool search --name Korvan 2>/dev/null | head -1)
    [ -n "$win" ] && break
    sleep 0.1
  done
  if [ -n "$win" ]; then
    sleep 1
    DISPLAY=$display xdotool key --window "$win" Return
    sleep 0.5
    DISPLAY=$display xdotool key --window "$win" alt+s
    sleep 0.5
    DISPLAY=$display xdotool key --window "$win" r
    sleep 1
    measure "$kpid" window
  else
    echo "window: korvan opened no window"
  fi
  kill "$kpid" 2>/dev/null
  wait "$kpid" 2>/dev/null
else
  echo "window: Xvfb or xdotool is not installed"
fi
exit 0
