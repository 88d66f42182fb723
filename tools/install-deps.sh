#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the game need.
# Idempotent: quiet when everything is present; runs apt-get update only when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache pkg-config
  libsdl2-dev
  libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libgles2
  libopenal-dev libopenal1 libexpat1-dev
  libpng-dev zlib1g-dev libmpg123-dev libenet-dev nlohmann-json3-dev
  libcurl4-openssl-dev libssl-dev libfreetype-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev xvfb
  libbullet-dev # the line tests' reference in the benchmarks only
  clang libclang-rt-14-dev lld
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
