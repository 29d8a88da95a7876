#!/usr/bin/env python3
"""Fidelity comparison: korvan against openmpt123 (and xmp for the song length).

   peer_compare.py KORVAN [CORPUS] [--convert] [--only SUBSTRING]

Renders every module of the corpus's format folders with korvan --render and with openmpt123
(no interpolation, no ramping, mono, 22,050 Hz) and prints per module:
  corr   the correlation of the two loudness envelopes (RMS of every 100 ms) over the first 30 s
  length korvan's song length, the peers' (openmpt123 / xmp), and whether the structure agrees
         (korvan's length within 3 % or 1 s of either peer's)
With --convert the MOD, STM, 669 and MTM modules are first saved as S3M by korvan --convert,
and the S3M is rendered by both programs: how well a peer plays what korvan writes.
It measures and never fails; the peers' output changes with their versions, so this is no test.
"""
import array
import concurrent.futures
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave

RATE = 22050
SECONDS = 30
WINDOW = RATE // 10
FOLDERS = ["mod", "s3m", "stm", "mtm", "669", "okt", "med"]
# Why a module is known to differ on purpose (the player's design, or the peers disagreeing with
# each other), printed beside a correlation below 0.8. "Whole ticks" was measured by a player
# built with exact tick lengths, which brought those modules from 0.07-0.61 to 0.63-1.00.
WHOLE_TICKS = "whole ticks a second: its tempos round to a tick rate that drifts from the peers'"
KNOWN_REASONS = {
    "mod/condom_corruption.mod": WHOLE_TICKS,
    "mod/space_traveller_2.mod": WHOLE_TICKS,
    "mod/sundance.mod": WHOLE_TICKS,
    "s3m/data_jack.s3m": WHOLE_TICKS,
    "s3m/mm2flash.s3m": WHOLE_TICKS,
    "mtm/fall1.mtm": WHOLE_TICKS,
    "stm/st22_tempo.stm": "ST2 tempos; the peers disagree on its length (xmp 82 s, openmpt123 141 s)",
    "mod/WOC92.NRU": "pattern loops of one rule; the peers disagree with each other (0.15)",
    "mod/mod.sad-song": "the peers disagree with each other (xmp against openmpt123: 0.03)",
    "mtm/TEMPO.MTM": "the peers disagree with each other (0.56)",
    "stm/pattern_jump_st2_break.stm": "ST2 tempo byte of the header not used; the peers disagree",
    "669/sonic_boom.669": "669 at 32 ticks a second (tempo 80); the peers play 31.2",
    "s3m/s3m_sample_porta.s3m": "S3M loops taken from the loop points whatever the loop flag",
    "s3m/pattern_loop_imf.s3m": "pattern loops of another tracker's rules (one loop model)",
    "s3m/pattern_loop_mpt.s3m": "pattern loops of another tracker's rules (one loop model)",
    "s3m/pattern_loop_mpt_breakjump.s3m": "pattern loops of another tracker's rules (one loop model)",
    "s3m/pattern_loop_st301.s3m": "pattern loops of another tracker's rules (one loop model)",
    "s3m/pattern_loop_st301_breakjump.s3m": "pattern loops of another tracker's rules (one loop model)",
    "s3m/pattern_loop_st321.s3m": "pattern loops of another tracker's rules (one loop model)",
    "med/med_hold_1exx.med": "hold with pattern delays: korvan agrees with xmp (0.98); the peers disagree (0.78)",
    "med/med_hold_1f0x.med": "the peers disagree on its tempo (27.5 s against 36 s; korvan agrees with xmp)",
    "med/med_retrig_500.mmd1": "1Fxy retriggers within a line; the peers disagree with each other (-0.01)",
    "med/memories_of_anna.mmd1": "the peers disagree with each other (xmp against openmpt123: 0.62); korvan takes openmpt123's piece for each octave",
    "med/longest.med": "openmpt123 gives no length; xmp plays 5,863 s, korvan stops at an hour",
}
# Instruments the model cannot hold: AdLib voices, MED synth sounds.
OUTSIDE_MODEL = {"s3m/adlib.s3m-corrupted", "med/med_synth_diff_speeds.med", "med/Inertiaload-1.med"}


def run(argv, timeout=600):
    try:
        p = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        return p.returncode, p.stdout.decode("latin-1") + p.stderr.decode("latin-1")
    except subprocess.TimeoutExpired:
        return -1, "timeout"


def envelope(path):
    """RMS of every 100 ms of the first SECONDS of a 16-bit WAVE file, about the block's mean (a
    constant offset is no sound)."""
    try:
        with wave.open(path, "rb") as w:
            channels, width = w.getnchannels(), w.getsampwidth()
            frames = w.readframes(RATE * SECONDS)
    except (OSError, EOFError, wave.Error):
        return None
    if width != 2:
        return None
    a = array.array("h", frames)
    if sys.byteorder == "big":
        a.byteswap()
    step = WINDOW * channels
    out = []
    for i in range(0, len(a) - step + 1, step):
        block = a[i:i + step]
        mean = sum(block) / len(block)
        out.append(math.sqrt(max(0.0, sum(v * v for v in block) / len(block) - mean * mean)))
    return out


def correlation(x, y):
    n = min(len(x), len(y))
    if n < 2:
        return None
    x, y = x[:n], y[:n]
    mx, my = sum(x) / n, sum(y) / n
    sxy = sum((a - mx) * (b - my) for a, b in zip(x, y))
    sxx = sum((a - mx) ** 2 for a in x)
    syy = sum((b - my) ** 2 for b in y)
    if sxx == 0 or syy == 0:
        # A constant envelope on both sides (silence, a drone) is a match; on one side only, none.
        return 1.0 if sxx == syy and abs(mx - my) <= 0.1 * max(mx, my, 16) else 0.0
    return sxy / math.sqrt(sxx * syy)


def korvan_length(korvan, module, work):
    """Seconds of korvan's whole render (8 kHz 8-bit mono keeps an hour small)."""
    out = os.path.join(work, "len.wav")
    rc, text = run([korvan, "--render", out, "--rate", "8000", "--format", "8m", module])
    if rc != 0:
        return None, text.strip().splitlines()[-1] if text.strip() else "rc %d" % rc
    try:
        with wave.open(out, "rb") as w:
            return w.getnframes() / w.getframerate(), ""
    except (OSError, EOFError, wave.Error):
        return None, "no WAVE"


def duration_text(text):
    m = re.search(r"Duration\.*:\s*(?:(\d+):)?(\d+):(\d+(?:\.\d+)?)", text)
    if m:
        return int(m.group(1) or 0) * 3600 + int(m.group(2)) * 60 + float(m.group(3))
    m = re.search(r"Duration\s*:\s*(?:(\d+)min)?(\d+)s", text)
    if m:
        return int(m.group(1) or 0) * 60 + int(m.group(2))
    return None


def peer_lengths(module):
    _, t = run(["openmpt123", "--info", module], 60)
    mpt = duration_text(t)
    xmp = None
    if shutil.which("xmp"):
        _, t = run(["xmp", "--load-only", module], 60)
        xmp = duration_text(t)
    return mpt, xmp


def agrees(k, peer):
    return k is not None and peer is not None and abs(k - peer) <= max(1.0, 0.03 * peer)


def measure(korvan, module, name, convert):
    work = tempfile.mkdtemp(prefix="korvan_cmp.", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    try:
        target = module
        if convert:
            target = os.path.join(work, "conv.s3m")
            rc, text = run([korvan, "--convert", module, target])
            if rc != 0:
                return name, None, None, None, None, "convert: " + text.strip()
        kwav, mwav = os.path.join(work, "k.wav"), os.path.join(work, "m.wav")
        rc, text = run([korvan, "--render", kwav, "--rate", str(RATE), "--format", "16m",
                        "--seconds", str(SECONDS), target])
        if rc != 0:
            return name, None, None, None, None, "korvan: " + text.strip()
        run(["openmpt123", "--batch", "--quiet", "--force", "--samplerate", str(RATE), "--channels", "1",
             "--no-float", "--filter", "1", "--ramping", "0", "--end-time", str(SECONDS), "-o", mwav, target])
        ke, me = envelope(kwav), envelope(mwav)
        corr = correlation(ke, me) if ke is not None and me is not None else None
        # A song shorter than two envelope steps: the lengths decide (within a step).
        if corr is None and ke is not None and me is not None and min(len(ke), len(me)) < 2:
            corr = 1.0 if abs(len(ke) - len(me)) <= 1 else 0.0
        klen, why = korvan_length(korvan, target, work)
        mlen, xlen = peer_lengths(target)
        return name, corr, klen, mlen, xlen, why or ("" if me is not None else "openmpt123 wrote nothing")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def fmt(v, f="%.0f"):
    return "-" if v is None else f % v


def main():
    args = [a for a in sys.argv[1:]]
    convert = "--convert" in args
    only = None
    if "--only" in args:
        only = args[args.index("--only") + 1]
        del args[args.index("--only"):args.index("--only") + 2]
    args = [a for a in args if a != "--convert"]
    if not args:
        print(__doc__)
        return 0
    korvan = os.path.abspath(args[0])
    corpus = args[1] if len(args) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "shared", "corpus")
    if not shutil.which("openmpt123"):
        print("openmpt123 is not installed: nothing to compare")
        return 0
    folders = ["mod", "stm", "669", "mtm"] if convert else FOLDERS
    modules = []
    for folder in folders:
        d = os.path.join(corpus, folder)
        if os.path.isdir(d):
            modules += [(os.path.join(d, f), folder + "/" + f) for f in sorted(os.listdir(d))]
    if only:
        modules = [m for m in modules if only in m[1]]
    jobs = int(os.environ.get("BENCH_JOBS", "6"))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(lambda m: measure(korvan, m[0], m[1], convert), modules))
    print("%-40s %6s %8s %8s %8s %6s  %s" % ("module", "corr", "korvan", "openmpt", "xmp", "struct", "note"))
    held = good = same = counted = 0
    refused = 0
    for name, corr, klen, mlen, xlen, note in results:
        # A file of a format korvan does not read (an STX among the STM files) is refused by name.
        if "This is a" in note:
            refused += 1
            print("%-40s %6s %8s %8s %8s %6s  %s" % (name, "-", "-", "-", "-", "-", "refused: " + note.split(": ", 1)[-1]))
            continue
        inside = name not in OUTSIDE_MODEL
        structure = agrees(klen, mlen) or agrees(klen, xlen)
        if inside:
            held += 1
            good += corr is not None and corr >= 0.8
        counted += 1
        same += structure
        print("%-40s %6s %8s %8s %8s %6s  %s%s" % (name, fmt(corr, "%.2f"), fmt(klen, "%.1f"), fmt(mlen, "%.1f"),
                                               fmt(xlen, "%.0f"), "yes" if structure else "no",
                                               "" if inside else "(outside the model) ",
                                               note or (KNOWN_REASONS.get(name, "") if not convert and inside
                                                        and (corr is None or corr < 0.8) else "")))
    if held:
        print("correlation >= 0.8: %d of %d modules the model can hold (%.0f %%)" % (good, held, 100.0 * good / held))
    if counted:
        print("structure agrees with a peer: %d of %d (%.0f %%)" % (same, counted, 100.0 * same / counted))
    if refused:
        print("refused as formats korvan does not read: %d" % refused)
    return 0


if __name__ == "__main__":
    sys.exit(main())
