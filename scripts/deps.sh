#!/usr/bin/env bash
# Installs the Debian packages korvan needs to build, run and test. Only what is missing is
# installed; sudo is used when not running as root.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config python3
  libsdl2-dev librtmidi-dev libasound2-dev zlib1g-dev libtermkey-dev console-setup-linux
  libsndfile1-dev
  googletest libgtest-dev
  sox  # the sampler the shipped INSTLIB.INI names (rec)
)
if [ "${1:-}" = "--test" ]; then
  # Peers and tools the tests compare against.
  packages+=(openmpt123 sox tmux clang libclang-rt-14-dev)
  # The manual page, desktop entry and MIME checks of the installed programs.
  packages+=(groff-base groff desktop-file-utils shared-mime-info libglib2.0-bin bash-completion)
  # The Debian package's check (cpack's dpkg-shlibdeps and lintian).
  packages+=(dpkg-dev file lintian)
fi
if [ "${1:-}" = "--package" ]; then
  # cpack -G DEB and the package's checks (README, "Install").
  packages+=(dpkg-dev fakeroot file lintian)
fi
if [ "${1:-}" = "--bench" ]; then
  # The peers and the instruction counter of the render benchmark (bench/render_bench.sh); the
  # virtual display and the key sender of the play screen and idle benchmarks
  # (bench/play_screen_bench.sh, bench/idle_bench.sh).
  packages+=(xmp openmpt123 schism valgrind tmux xvfb xdotool)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
