#!/usr/bin/env bash
# Render benchmark, 44,100 Hz 16-bit stereo, on modules of 4 to 16 channels in every format.
# Per module it prints
#   - korvan's render to a WAVE file beside a bare write of the same bytes in 256 KB blocks (dd)
#     to the same file system, once on a tmpfs and once on disk: wall time, as the ratio
#     korvan / bare write (1.00 would be the speed of the write itself). The render syncs its
#     file before the rename that gives it its name, so on disk the bare write syncs too
#     (dd conv=fsync); the ratio to the bare write without the sync is printed beside it;
#   - korvan, xmp and openmpt123 rendering the same length of the song to /dev/null: CPU time
#     (user + system of the whole process) in microseconds per second of audio, and korvan's speed over each
#     peer's and over the faster one;
#   - korvan's peak resident memory and, under callgrind, its instructions per output frame.
# Every figure is the median of $BENCH_ROUNDS runs (default 5) in one session, the programs taking
# turns so that a busy spell of the machine falls on all of them alike (the writes to files and the
# renders to /dev/null each in a phase of their own, every run after a sync). Every run starts without
# the output file of the run before. It measures; it never fails.
#   render_bench.sh KORVAN [CORPUS]
# BENCH_DISK names the directory on disk (default /var/tmp); BENCH_CALLGRIND=0 skips callgrind.
set -u
korvan=${1:?usage: render_bench.sh KORVAN [CORPUS]}
corpus=${2:-$(dirname "$0")/../../shared/corpus}
modules=(
  mod/APATHY.MOD             # 4 channels
  mod/sundance.mod           # 4
  mod/condom_corruption.mod  # 4
  mod/dammed_illusion.mod    # 8
  s3m/data_jack.s3m          # 8
  s3m/mm2flash.s3m           # 16
  stm/fracture.stm           # 4
  mtm/fall1.mtm              # 5
  669/sonic_boom.669         # 8
  okt/OKT.Yes-PartII         # 8
  med/memories_of_anna.mmd1  # 12
  med/Inertiaload-1.med      # 4
)
shm=$(mktemp -d /dev/shm/korvan_bench.XXXXXX)
disk=$(mktemp -d "${BENCH_DISK:-/var/tmp}/korvan_bench.XXXXXX")
trap 'rm -rf "$shm" "$disk"' EXIT
[ "$(stat -f -c %T "$disk")" = tmpfs ] && echo "note: $disk is a tmpfs, not a disk"
for m in "${modules[@]}"; do
  [ -f "$corpus/$m" ] || echo "note: $m is missing from $corpus"
done

python3 - "$korvan" "$corpus" "$shm" "$disk" "${BENCH_ROUNDS:-5}" "${BENCH_CALLGRIND:-1}" "${modules[@]}" <<'PY'
import os, re, resource, shutil, statistics, subprocess, sys, threading, time
korvan, corpus, shm, disk, rounds, callgrind = sys.argv[1:7]
rounds, callgrind = int(rounds), callgrind == "1" and shutil.which("valgrind") is not None
modules = sys.argv[7:]
xmp, openmpt = shutil.which("xmp"), shutil.which("openmpt123")
BYTES_PER_SECOND = 44100 * 4
# openmpt123 picks its writer by the name's extension; a link with one leads to /dev/null.
null_raw = os.path.join(shm, "null.raw")
os.symlink("/dev/null", null_raw)

# No file grows past 1 GB. The limit is set here, once, and inherited: set in each child between
# fork and exec (preexec_fn) it would run Python in the child, whose CPU time (about 1.3 ms, the
# copies of the interpreter's pages it writes to) would count as the measured program's.
resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 30, 1 << 30))

def run(argv, stdout=subprocess.DEVNULL):
    """Runs argv to its end: (exit code, wall seconds, CPU seconds of user and system)."""
    start = time.perf_counter()
    p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.DEVNULL)
    # A program that renders a song for ever is stopped, so that the tmpfs never fills.
    timer = threading.Timer(120, p.kill)
    timer.start()
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    timer.cancel()
    return os.waitstatus_to_exitcode(status), wall, ru.ru_utime + ru.ru_stime

def remove(path):
    for f in (path, path + ".korvan-save"):
        if os.path.lexists(f):
            os.remove(f)

def wave_data_bytes(path):
    try:
        d = open(path, "rb").read()
    except OSError:
        return 0
    i = 12
    while i + 8 <= len(d):
        cid, size = d[i:i + 4], int.from_bytes(d[i + 4:i + 8], "little")
        if cid == b"data":
            return min(size, len(d) - i - 8)
        i += 8 + size + (size & 1)
    return 0

def median(values):
    return statistics.median(values) if values else None

def fmt(v, spec):
    return "-" if v is None else format(v, spec)

def ratio(a, b):
    return None if a is None or b is None or b <= 0 else a / b

print("%-26s %7s | %5s %5s %6s | %8s %8s %8s | %6s %6s %6s | %7s %6s" % (
    "module", "seconds", "shm", "disk", "(nosync)", "korvan", "xmp", "openmpt", "/xmp", "/mpt", "/best", "peakKB", "instr"))
for m in modules:
    path = os.path.join(corpus, m)
    if not os.path.isfile(path):
        continue
    # The length korvan renders, which the peers are then asked for as well.
    probe = os.path.join(shm, "probe.wav")
    remove(probe)
    rc, _, _ = run([korvan, "--render", probe, path])
    size = os.path.getsize(probe) if rc == 0 and os.path.exists(probe) else 0
    seconds = wave_data_bytes(probe) / BYTES_PER_SECOND
    remove(probe)
    if rc != 0 or seconds <= 0:
        print("%-26s korvan cannot render it (exit %d)" % (m, rc))
        continue
    limit = str(int(seconds + 0.999))
    # Seconds of audio each peer writes for that limit (their ideas of a song's end differ).
    peer_seconds = {}
    if xmp:
        out = os.path.join(shm, "x.wav")
        run([xmp, "-q", "--nocmd", "--norc", "-f", "44100", "-b", "16", "-i", "nearest", "-t", limit, "-o", out, path])
        peer_seconds["xmp"] = wave_data_bytes(out) / BYTES_PER_SECOND
        remove(out)
    if openmpt:
        out = os.path.join(shm, "o.wav")
        run([openmpt, "-q", "--batch", "--samplerate", "44100", "--no-float", "--channels", "2", "--filter", "1",
             "--end-time", limit, "--force", "-o", out, path])
        peer_seconds["openmpt"] = wave_data_bytes(out) / BYTES_PER_SECOND
        remove(out)
    runs = {
        "korvan shm": ([korvan, "--render", os.path.join(shm, "k.wav"), path], os.path.join(shm, "k.wav")),
        "dd shm": (["dd", "if=/dev/zero", "of=" + os.path.join(shm, "d.raw"), "bs=256K", "iflag=count_bytes",
                    "count=%d" % size, "status=none"], os.path.join(shm, "d.raw")),
        "korvan disk": ([korvan, "--render", os.path.join(disk, "k.wav"), path], os.path.join(disk, "k.wav")),
        # The render makes its file durable before it takes the name (a sync, then the rename): the
        # bare write it is set beside does the same work, a sync at its end. The write without it is
        # timed as well, for the column beside.
        "dd disk": (["dd", "if=/dev/zero", "of=" + os.path.join(disk, "d.raw"), "bs=256K", "iflag=count_bytes",
                     "count=%d" % size, "status=none", "conv=fsync"], os.path.join(disk, "d.raw")),
        "dd disk unsynced": (["dd", "if=/dev/zero", "of=" + os.path.join(disk, "d.raw"), "bs=256K",
                              "iflag=count_bytes", "count=%d" % size, "status=none"], os.path.join(disk, "d.raw")),
        "korvan null": ([korvan, "--render", "-", "--seconds", "%.3f" % seconds, path], None),
    }
    if xmp:
        runs["xmp"] = ([xmp, "-q", "--nocmd", "--norc", "-f", "44100", "-b", "16", "-i", "nearest", "-t", limit,
                        "-o", "/dev/null", path], None)
    if openmpt:
        runs["openmpt"] = ([openmpt, "-q", "--batch", "--samplerate", "44100", "--no-float", "--channels", "2",
                            "--filter", "1", "--end-time", limit, "--force", "-o", null_raw, path], None)
    wall = {k: [] for k in runs}
    cpu = {k: [] for k in runs}
    failed = set()
    # Two phases: the writes to files, then the renders to /dev/null, and a sync before every run.
    # A run just after a write to disk shares the machine with the system's writeback of what was
    # written (measured: korvan's 2.2 ms render of mm2flash took 3.5 % more CPU right after a 9 MB
    # write than after a sync, xmp's 20 ms render no more): every run starts on a machine with
    # nothing of the files before it left to do.
    for phase in ([k for k, (_, out) in runs.items() if out], [k for k, (_, out) in runs.items() if not out]):
        for _ in range(rounds):
            for name in phase:
                argv, out = runs[name]
                if name in failed:
                    continue
                if out:
                    remove(out)
                os.sync()
                rc, w, c = run(argv)
                if out:
                    remove(out)
                if rc != 0:
                    failed.add(name)
                    continue
                wall[name].append(w)
                cpu[name].append(c)
    med_wall = {k: median(v) for k, v in wall.items()}
    per_second = {k: (median(v) / s if v else None) for k, v, s in
                  [("korvan", cpu["korvan null"], seconds)] +
                  [(p, cpu.get(p, []), peer_seconds.get(p, 0)) for p in ("xmp", "openmpt")
                   if peer_seconds.get(p, 0) > 0]}
    k = per_second.get("korvan")
    over = {p: ratio(per_second.get(p), k) for p in ("xmp", "openmpt")}
    peers = [per_second[p] for p in ("xmp", "openmpt") if per_second.get(p)]
    best = ratio(min(peers), k) if peers else None
    # Peak resident memory from one more render under /usr/bin/time (a child forked from Python
    # itself would count Python's pages from before the program replaced them).
    peak = None
    log = os.path.join(shm, "peak.log")
    if run(["/usr/bin/time", "-f", "%M", "-o", log, korvan, "--render", os.path.join(shm, "k.wav"), path])[0] == 0:
        peak = int(open(log).read().split()[-1])
    remove(log)
    remove(os.path.join(shm, "k.wav"))
    # Instructions per frame of a 20-second render under callgrind.
    instr = None
    if callgrind:
        out, cg = os.path.join(shm, "c.wav"), os.path.join(shm, "cg.out")
        p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + cg, korvan, "--render", out,
                            "--seconds", "20", path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, env=dict(os.environ, KORVAN_XMS_KB="16384"))
        found = re.search(r"Collected : (\d+)", p.stderr)
        frames = wave_data_bytes(out) / 4
        if found and frames > 0:
            instr = int(found.group(1)) / frames
        remove(out)
        remove(cg)
    notes = ""
    for p in ("xmp", "openmpt"):
        if (p == "xmp" and xmp) or (p == "openmpt" and openmpt):
            if p in failed or not per_second.get(p):
                notes += " (%s cannot render it)" % p
            elif abs(peer_seconds[p] - seconds) > 1:
                notes += " (%s: %.1f s)" % (p, peer_seconds[p])
    print("%-26s %7.1f | %5s %5s %6s | %8s %8s %8s | %6s %6s %6s | %7s %6s%s" % (
        m, seconds,
        fmt(ratio(med_wall["korvan shm"], med_wall["dd shm"]), ".2f"),
        fmt(ratio(med_wall["korvan disk"], med_wall["dd disk"]), ".2f"),
        fmt(ratio(med_wall["korvan disk"], med_wall["dd disk unsynced"]), ".2f"),
        fmt(k and k * 1e6, ".1f"), fmt(per_second.get("xmp") and per_second["xmp"] * 1e6, ".1f"),
        fmt(per_second.get("openmpt") and per_second["openmpt"] * 1e6, ".1f"),
        fmt(over["xmp"], ".1f"), fmt(over["openmpt"], ".1f"), fmt(best, ".1f"),
        fmt(peak, "d"), fmt(instr, ".1f"), notes))
    sys.stdout.flush()
print("seconds: the length korvan renders, which the peers are asked for too")
print("shm, disk: korvan's render to a WAVE file / a bare write of the same bytes in 256 KB blocks (wall time);")
print("  on disk the bare write ends with a sync, as the render does before it renames its file;")
print("  (nosync): the same render / the bare write without that sync")
print("korvan, xmp, openmpt: CPU microseconds per second of audio rendering to /dev/null")
print("/xmp, /mpt, /best: korvan's speed over xmp's, openmpt123's and the faster peer's")
print("peakKB: korvan's peak resident memory; instr: korvan's instructions per output frame (callgrind)")
print("medians of %d runs" % rounds)
PY
exit 0
