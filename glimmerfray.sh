#!/usr/bin/env bash
# Sets Glimmerfray up on a Debian 12 machine and either plays it or runs its tests.
#   ./glimmerfray.sh play   install what is missing, build a release build, start the game
#   ./glimmerfray.sh test   install what is missing, build with sanitizers, run every test
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake pkg-config clang libclang-rt-14-dev
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-ipafont-gothic
  libpng-dev zlib1g-dev libogg-dev libvorbis-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool imagemagick x11-utils xfonts-base)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

jobs() { nproc 2>/dev/null || echo 2; }

case "${1:-}" in
  play)
    install_packages
    cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DGF_TESTS=OFF -DGF_BENCH=OFF
    cmake --build build/release -j "$(jobs)"
    cd build/release/run
    exec ./glimmerfray
    ;;
  test)
    install_packages
    cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DGF_SANITIZE=ON
    cmake --build build/test -j "$(jobs)"
    # The fuzzers first, so that CTest's summary closes the output.
    tests/run_fuzzers.sh
    (cd build/test && ctest --output-on-failure -j "$(jobs)" --timeout 300)
    ;;
  *)
    echo "usage: $0 play|test" >&2
    exit 2
    ;;
esac
