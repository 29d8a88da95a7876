#!/usr/bin/env bash
# Render benchmark: korvan --render against the two fastest peers on modules of 4, 8 and 16
# channels in every format, 44,100 Hz 16-bit stereo, written to a tmpfs. Prints per module the
# CPU time (user + system of the whole process) per second of audio of each program, korvan's
# speed relative to the faster peer, korvan's peak resident memory, and (under callgrind)
# korvan's instructions per output frame. It measures; it never fails.
#   render_bench.sh KORVAN [CORPUS]
set -u
korvan=${1:?usage: render_bench.sh KORVAN [CORPUS]}
corpus=${2:-$(dirname "$0")/../../shared/corpus}
modules=(
  mod/APATHY.MOD            # 4 channels
  mod/sundance.mod          # 4
  mod/dammed_illusion.mod   # 8
  s3m/data_jack.s3m         # 8
  s3m/mm2flash.s3m          # 16
  stm/fracture.stm          # 4
  mtm/fall1.mtm             # 5
  669/sonic_boom.669        # 8
  okt/OKT.Yes-PartII        # 8
  med/memories_of_anna.mmd1 # 12
)
out=$(mktemp -d /dev/shm/korvan_bench.XXXXXX)
trap 'rm -rf "$out"' EXIT
mkdir -p "$out/home/.schism"
printf '[Mixer Settings]\ninterpolation_mode=0\n' > "$out/home/.schism/config"

# seconds of audio in a WAVE file (data bytes / 176,400), or 0
audio_seconds() {
  python3 - "$1" <<'PY'
import struct, sys
try:
    d = open(sys.argv[1], 'rb').read()
except OSError:
    print(0); sys.exit()
i, n = 12, 0
while i + 8 <= len(d):
    cid, size = d[i:i+4], struct.unpack('<I', d[i+4:i+8])[0]
    if cid == b'data':
        n = min(size, len(d) - i - 8); break
    i += 8 + size + (size & 1)
print(n / 176400)
PY
}
# measure [--peak] OUT COMMAND...: runs the command five times, each time with its output file OUT
# (and any OUT.* beside it) removed first, as the first run found it, and prints "cpu_seconds
# peak_kb rc" of its cheapest run. CPU time is user + system of the whole process from wait4, in
# microseconds (/usr/bin/time rounds to 10 ms, more than a short song costs). With --peak a fourth
# run under /usr/bin/time gives the peak resident memory: a child forked from Python itself would
# count Python's pages from before the program replaced them. A program that renders a song for
# ever is stopped after 120 s and at 1 GB of output, so the tmpfs never fills.
measure() {
  python3 - "$@" <<'PY'
import glob, os, resource, subprocess, sys, threading
args = sys.argv[1:]
want_peak = args[0] == "--peak"
if want_peak:
    args = args[1:]
out, command = args[0], args[1:]

def run(argv):
    for old in glob.glob(out) + glob.glob(out + ".*"):
        os.remove(old)
    p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL,
                         preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 30, 1 << 30)))
    timer = threading.Timer(120, p.kill)
    timer.start()
    _, status, ru = os.wait4(p.pid, 0)
    timer.cancel()
    p.returncode = os.waitstatus_to_exitcode(status)
    return p.returncode, ru.ru_utime + ru.ru_stime

best, peak, rc = None, 0, 0
for _ in range(5):
    rc, cpu = run(command)
    if rc != 0:
        break
    best = cpu if best is None else min(best, cpu)
if rc == 0 and want_peak:
    log = out + ".peak"
    if run(["/usr/bin/time", "-f", "%M", "-o", log] + command)[0] == 0:
        peak = int(open(log).read().split()[-1])
    os.remove(log)
print("%.5f %d %d" % (best or 0, peak, rc))
PY
}
per_second() { awk -v c="$1" -v s="$2" 'BEGIN { if (s > 0) printf "%.5f", c / s; else printf "-" }'; }

printf '%-26s %9s %9s %9s %8s %8s %10s\n' module korvan xmp schism ratio peakKB instr/frame
for m in "${modules[@]}"; do
  f=$corpus/$m
  [ -f "$f" ] || { printf '%-26s missing\n' "$m"; continue; }
  rm -f "$out"/*.wav
  read -r kc kmem krc < <(measure --peak "$out/k.wav" "$korvan" --render "$out/k.wav" "$f")
  ks=0; [ "$krc" = 0 ] && ks=$(audio_seconds "$out/k.wav")
  read -r xc _ xrc < <(measure "$out/x.wav" xmp -q --nocmd --norc -f 44100 -b 16 -i nearest -o "$out/x.wav" "$f")
  xs=0; [ "$xrc" = 0 ] && xs=$(audio_seconds "$out/x.wav")
  rm -f "$out/x.wav"
  read -r sc _ src < <(HOME=$out/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
                       measure "$out/s.wav" schismtracker --diskwrite="$out/s.wav" "$f")
  ss=0; [ "$src" = 0 ] && ss=$(audio_seconds "$out/s.wav")
  rm -f "$out"/s.wav*
  kp=$(per_second "$kc" "$ks"); xp=$(per_second "$xc" "$xs"); sp=$(per_second "$sc" "$ss")
  # korvan's speed over the faster peer's (both in audio seconds per CPU second)
  ratio=$(awk -v k="$kp" -v x="$xp" -v s="$sp" 'BEGIN {
    best = ""; if (x != "-" && x > 0) best = x; if (s != "-" && s > 0 && (best == "" || s < best)) best = s;
    if (best == "" || k == "-" || k <= 0) print "-"; else printf "%.2f", best / k }')
  note=""
  [ "$xp" = "-" ] && note="$note (xmp cannot render it)"
  [ "$sp" = "-" ] && note="$note (schism cannot render it)"
  # instructions per frame of a 20-second render under callgrind
  ipf=-
  if command -v valgrind >/dev/null; then
    KORVAN_XMS_KB=16384 timeout 300 valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" "$korvan" --render "$out/c.wav" \
      --seconds 20 "$f" >"$out/cg.log" 2>&1
    ir=$(grep -o 'Collected : [0-9]*' "$out/cg.log" | awk '{print $3}')
    cs=$(audio_seconds "$out/c.wav")
    ipf=$(awk -v i="${ir:-0}" -v s="$cs" 'BEGIN { if (s > 0 && i > 0) printf "%.1f", i / (s * 44100); else print "-" }')
  fi
  printf '%-26s %9s %9s %9s %8s %8s %10s%s\n' "$m" "$kp" "$xp" "$sp" "$ratio" "$kmem" "$ipf" "$note"
done
echo "(CPU seconds per second of audio; ratio = korvan's speed / the faster peer's, target >= 3;"
echo " instr/frame target <= 40 on a 4-channel MOD; peak resident memory target <= 8192 KB)"
