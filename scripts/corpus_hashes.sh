#!/usr/bin/env bash
# Prints one line per corpus file: its path below the corpus, then the SHA-256 of what
# `korvan --render -` writes, of the KVS and S3M files `korvan --convert` writes and of what
# `korvan --info` prints (the refusals included), each followed by the exit code. A change to
# the readers, the player or the mixer that should not change what is heard or stored leaves
# this list the same.
#   scripts/corpus_hashes.sh [--check LIST] [BIN_DIR] [CORPUS]
# (build/bin and ../shared/corpus by default). With --check the list is compared with LIST
# (tests/data/corpus_hashes.txt in the test run): the differing lines are shown and the exit code
# is 1; without the corpus the exit code is 77, which the test run counts as skipped.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
check=
if [ "${1:-}" = "--check" ]; then check="$2"; shift 2; fi
if [ ! -d "${2:-$root/../shared/corpus}" ]; then echo "no corpus"; exit 77; fi
bin="$(cd "${1:-$root/build/bin}" && pwd)"
corpus="$(cd "${2:-$root/../shared/corpus}" && pwd)"
one() {
  local bin="$1" corpus="$2" rel="$3" tmp
  tmp="$(mktemp -d)"
  local r k s rc
  rc=0; (cd "$tmp" && "$bin/korvan" --render - "$corpus/$rel" >"$tmp/out.wav" 2>/dev/null) || rc=$?
  r="$(sha256sum <"$tmp/out.wav" | cut -c1-16):$rc"
  rc=0; (cd "$tmp" && "$bin/korvan" --convert "$corpus/$rel" "$tmp/out.kvs" >/dev/null 2>&1) || rc=$?
  if [ -f "$tmp/out.kvs" ]; then k="$(sha256sum <"$tmp/out.kvs" | cut -c1-16)"; else k=-; fi
  k="$k:$rc"
  rc=0; (cd "$tmp" && "$bin/korvan" --convert "$corpus/$rel" "$tmp/out.s3m" >/dev/null 2>&1) || rc=$?
  if [ -f "$tmp/out.s3m" ]; then s="$(sha256sum <"$tmp/out.s3m" | cut -c1-16)"; else s=-; fi
  s="$s:$rc"
  rc=0; i=$(cd "$corpus" && "$bin/korvan" --info "$rel" 2>&1 | sha256sum | cut -c1-16; exit "${PIPESTATUS[0]}") || rc=$?
  i="$i:$rc"
  rm -rf "$tmp"
  printf '%s render=%s kvs=%s s3m=%s info=%s\n' "$rel" "$r" "$k" "$s" "$i"
}
export -f one
list() {
  (cd "$corpus" && find . -type f ! -name README.md -printf '%P\n') | LC_ALL=C sort |
    xargs -d '\n' -P "$(nproc)" -I{} bash -c 'one "$@"' _ "$bin" "$corpus" {} | LC_ALL=C sort
}
if [ -z "$check" ]; then list; exit 0; fi
if diff <(LC_ALL=C sort "$check") <(list); then
  echo "$(wc -l <"$check") corpus files: the same"
else
  echo "corpus hashes differ from $check (< expected, > now)"; exit 1
fi
