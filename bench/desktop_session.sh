# Sourced by the benchmarks that run korvan's desktop: in the terminal front end (a 132 x 34 tmux)
# and in the window front end (an Xvfb display). Sets up a work directory with a KORVAN.INI that
# names $driver and a copy of $module (nothing korvan might write beside its song lands beside the
# original), and cleans everything up on exit.
#   korvan=... module=... driver=... ; . desktop_session.sh
module=$(readlink -f "$module")
korvan=$(readlink -f "$korvan")
work=$(mktemp -d /tmp/korvan_bench.XXXXXX)
socket=korvan-bench-$$
xpid=
kpid=
trap 'tmux -L $socket kill-server 2>/dev/null; [ -n "$kpid" ] && kill $kpid 2>/dev/null;
      [ -n "$xpid" ] && kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
printf '[Sound]\nDriver=%s\n[Misc]\nSaveOptionsOnExit=0\n' "$driver" > "$work/KORVAN.INI"
cp "$module" "$work/" && module="$work/$(basename "$module")"

# Starts korvan with the module in a tmux of 132 x 34 and leaves its desktop (the warning taken
# away); false when it never showed. The pane's process is then $pid.
terminal_start() {
  command -v tmux >/dev/null || { echo "terminal: tmux is not installed"; return 1; }
  tmux -L $socket -f /dev/null new-session -d -s bench -x 132 -y 34 -c "$work" \
    -e TERM=xterm-256color "$korvan" --terminal "$module"
  wait_pane "Beta Warning" || return 1
  tmux -L $socket send-keys -t bench Enter
  pid=$(tmux -L $socket display-message -p -t bench '#{pane_pid}')
}
terminal_keys() { tmux -L $socket send-keys -t bench "$@"; }
terminal_stop() { tmux -L $socket kill-server 2>/dev/null; }

wait_pane() {  # wait_pane TEXT: until the tmux pane shows it
  for _ in $(seq 300); do
    tmux -L $socket capture-pane -p -t bench 2>/dev/null | grep -q "$1" && return 0
    sleep 0.05
  done
  echo "the terminal never showed \"$1\"" >&2
  return 1
}

# Starts an Xvfb display and korvan's window on it and takes the warning away; false when there
# is no window. korvan's process is then $kpid.
window_start() {
  command -v Xvfb >/dev/null && command -v xdotool >/dev/null ||
    { echo "window: Xvfb or xdotool is not installed"; return 1; }
  display=:$((90 + $$ % 100))
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  sleep 1
  (cd "$work" && DISPLAY=$display exec "$korvan" --window "$module" >/dev/null 2>&1) &
  kpid=$!
  win=
  for _ in $(seq 100); do
    win=$(DISPLAY=$display xdotool search --classname korvan 2>/dev/null | head -1)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "window: korvan opened no window"; return 1; }
  sleep 1
  window_keys Return
}
window_keys() { DISPLAY=$display xdotool key --window "$win" "$@"; }
window_stop() {
  [ -n "$kpid" ] && kill "$kpid" 2>/dev/null && wait "$kpid" 2>/dev/null
  kpid=
}
