#!/usr/bin/env bash
# Installs a korvan package in a clean Debian root, runs it, removes it and shows that nothing is
# left behind. The root is made once with
#   debootstrap --variant=minbase bookworm ROOT http://deb.debian.org/debian
# and needs root rights and the network of the package mirror. man-db is installed first (the
# machine a user reads `man korvan` on has it); the files of the root are listed before the
# package comes and after it is purged, and the two lists must agree.
# With --recommends the recommended packages come too (as a plain `apt install` brings them) and
# go again with the package (purge --autoremove).
# Usage: packaging/chroot_check.sh [--recommends] ROOT korvan_VERSION_ARCH.deb
set -euo pipefail
recommends=--no-install-recommends
[ "${1:-}" = "--recommends" ] && { recommends=--install-recommends; shift; }
root=$1
deb=$2
[ -d "$root/etc" ] || { echo "no root at $root" >&2; exit 2; }
cp /etc/resolv.conf "$root/etc/resolv.conf"
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
trap 'umount "$root/proc"' EXIT
in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=dumb LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends man-db >/dev/null
# What the root holds, without what apt, man and the kernel keep for themselves.
listing() {
  in_root find / -xdev \( -path /proc -o -path /var/cache -o -path /var/log -o -path /var/lib/apt/lists \
    -o -path /tmp -o -path /var/lib/dpkg -o -path /var/lib/apt -o -path /root \) -prune -o -print | sort
}
listing > "$root/../before.txt"
cp "$deb" "$root/tmp/"
name=$(basename "$deb")
echo "== apt install $recommends ./$name"
in_root sh -c "cd /tmp && apt-get install -y $recommends ./$name" | grep -E "^(Setting up|The following NEW|Recommended|Suggested|  )" || true
echo "== korvan --version"
in_root korvan --version
echo "== man korvan (first lines)"
in_root man -P cat korvan 2>&1 | head -n 8
echo "== man wavin (a converter's page, through its link)"
in_root man -P cat wavin 2>&1 | head -n 4
echo "== korvan --window without SDL"
in_root env DISPLAY=:0 korvan --window </dev/null 2>&1 | tail -n 1 || true
echo "== korvan --info and --render of a module made here, wavin of the rendering"
in_root sh -c 'cd /tmp && printf installed > t.mod && truncate -s 1080 t.mod && printf M.K. >> t.mod &&
  truncate -s 2108 t.mod && korvan --info t.mod | head -n 3 && korvan --render t.wav --seconds 0.5 t.mod &&
  wavin t.wav | tail -n 1 && ls -l t.NTI t.HDR && rm -f t.*'
echo "== korvan --render to FLAC (libsndfile is recommended)"
in_root sh -c 'cd /tmp && printf x > t.mod && truncate -s 1080 t.mod && printf M.K. >> t.mod && truncate -s 2108 t.mod &&
  korvan --render t.flac t.mod; echo "exit $?"; ls t.flac 2>/dev/null; rm -f t.*'
echo "== apt purge korvan"
in_root apt-get purge -y -qq --autoremove korvan | grep -E "^Removing|^Purging" || true
rm -f "$root/tmp/$name"
listing > "$root/../after.txt"
echo "== files left behind or taken away"
if diff "$root/../before.txt" "$root/../after.txt"; then echo "none"; else exit 1; fi
