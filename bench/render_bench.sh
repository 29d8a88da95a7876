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

# measure KORVAN MODULE: renders the module with korvan and the two peers, $BENCH_ROUNDS rounds
# (default 9) of one run each, the programs taking turns so that a busy spell of the machine falls on all of them alike,
# and prints "cpu seconds rc" per program (korvan, xmp, schism) and korvan's peak resident memory
# in KB. CPU time is user + system of the whole process from wait4, in microseconds (/usr/bin/time
# rounds to 10 ms, more than a short song costs), the cheapest of the rounds; seconds are those of
# audio in the program's WAVE file. Every run starts without the output file of the run before.
# A program that fails is left out of the later rounds. The peak comes from one more korvan run
# under /usr/bin/time: a child forked from Python itself would count Python's pages from before
# the program replaced them. A program that renders a song for ever is stopped after 120 s and at
# 1 GB of output, so the tmpfs never fills.
measure() {
  python3 - "$1" "$2" "$out" <<'PY'
import glob, os, resource, struct, subprocess, sys, threading
korvan, module, out = sys.argv[1:4]
home_env = dict(os.environ, HOME=out + "/home", SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
programs = [
    ("korvan", out + "/k.wav", [korvan, "--render", out + "/k.wav", module], None),
    ("xmp", out + "/x.wav", ["xmp", "-q", "--nocmd", "--norc", "-f", "44100", "-b", "16", "-i", "nearest",
                             "-o", out + "/x.wav", module], None),
    ("schism", out + "/s.wav", ["schismtracker", "--diskwrite=" + out + "/s.wav", module], home_env),
]

def clear(wav):
    for old in glob.glob(wav) + glob.glob(wav + ".*"):
        os.remove(old)

def run(argv, env):
    p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         env=env, preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 30, 1 << 30)))
    timer = threading.Timer(120, p.kill)
    timer.start()
    _, status, ru = os.wait4(p.pid, 0)
    timer.cancel()
    p.returncode = os.waitstatus_to_exitcode(status)
    return p.returncode, ru.ru_utime + ru.ru_stime

def audio_seconds(wav):
    try:
        d = open(wav, "rb").read()
    except OSError:
        return 0
    i = 12
    while i + 8 <= len(d):
        cid, size = d[i:i + 4], struct.unpack("<I", d[i + 4:i + 8])[0]
        if cid == b"data":
            return min(size, len(d) - i - 8) / 176400
        i += 8 + size + (size & 1)
    return 0

best = {name: None for name, *_ in programs}
rc = {name: 0 for name, *_ in programs}
seconds = {name: 0 for name, *_ in programs}
for _ in range(int(os.environ.get("BENCH_ROUNDS", "9"))):
    for name, wav, argv, env in programs:
        if rc[name] != 0:
            continue
        clear(wav)
        rc[name], cpu = run(argv, env)
        if rc[name] == 0:
            best[name] = cpu if best[name] is None else min(best[name], cpu)
            seconds[name] = audio_seconds(wav)
        clear(wav)
peak = 0
if rc["korvan"] == 0:
    log = out + "/peak.log"
    name, wav, argv, env = programs[0]
    if run(["/usr/bin/time", "-f", "%M", "-o", log] + argv, env)[0] == 0:
        peak = int(open(log).read().split()[-1])
    os.remove(log)
    clear(wav)
print(" ".join("%.5f %.3f %d" % (best[n] or 0, seconds[n], rc[n]) for n, *_ in programs), peak)
PY
}
# CPU seconds per second of audio, or "-" for a program that failed or wrote no audio
per_second() { awk -v c="$1" -v s="$2" -v rc="$3" 'BEGIN { if (rc == 0 && s > 0) printf "%.5f", c / s; else printf "-" }'; }

printf '%-26s %9s %9s %9s %8s %8s %10s\n' module korvan xmp schism ratio peakKB instr/frame
for m in "${modules[@]}"; do
  f=$corpus/$m
  [ -f "$f" ] || { printf '%-26s missing\n' "$m"; continue; }
  read -r kc ks krc xc xs xrc sc ss src kmem < <(measure "$korvan" "$f")
  kp=$(per_second "$kc" "$ks" "$krc"); xp=$(per_second "$xc" "$xs" "$xrc"); sp=$(per_second "$sc" "$ss" "$src")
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
    cs=$(awk -v n="$(stat -c %s "$out/c.wav" 2>/dev/null || echo 0)" 'BEGIN { print (n > 44 ? (n - 44) / 176400 : 0) }')  # korvan's header: 44 bytes
    ipf=$(awk -v i="${ir:-0}" -v s="$cs" 'BEGIN { if (s > 0 && i > 0) printf "%.1f", i / (s * 44100); else print "-" }')
  fi
  printf '%-26s %9s %9s %9s %8s %8s %10s%s\n' "$m" "$kp" "$xp" "$sp" "$ratio" "$kmem" "$ipf" "$note"
done
echo "(CPU seconds per second of audio; ratio = korvan's speed / the faster peer's, target >= 3;"
echo " instr/frame target <= 40 on a 4-channel MOD; peak resident memory target <= 8192 KB)"
