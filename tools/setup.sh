#!/usr/bin/env bash
# tools/setup.sh BUILD_DIR [TARGET...]: installs the Debian packages the build needs (as root,
# only those missing) and builds the project in Release mode: the TARGETs (with what they
# depend on), or everything when none is named.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/${1:-build}"
shift || true
targets=()
for t in "$@"; do targets+=(--target "$t"); done
packages=(cmake g++ make pkg-config googletest libgtest-dev libbenchmark-dev libsdl2-dev libx11-dev libpng-dev zlib1g-dev xvfb)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing Debian packages: ${missing[*]} (run as root, or install them)" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}" >&2
  apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >&2
fi
cmake --build "$build" -j"$(nproc)" "${targets[@]}" >&2
