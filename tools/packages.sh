#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, only when missing (idempotent).
set -euo pipefail
PKGS=(g++ cmake ninja-build pkg-config ccache mold libsdl2-dev libglew-dev libpng-dev zlib1g-dev
      libopenal-dev libsquish-dev libavformat-dev libavcodec-dev libswscale-dev
      libswresample-dev libavutil-dev xvfb xauth libgl1-mesa-dri libegl-mesa0
      libgtest-dev libbenchmark-dev libxtst-dev)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^ii' || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=300 update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq \
      --no-install-recommends "${missing[@]}" >/dev/null
fi
