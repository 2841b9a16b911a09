#!/usr/bin/env bash
# Installs the Debian packages the tool chain builds and tests with.
# Does nothing when every package is already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev liblzo2-dev libogg-dev libvorbis-dev libspeex-dev
  libjpeg62-turbo-dev nettle-dev libgmp-dev libcurl4-openssl-dev
  libxml2-utils python3
  libsquish-dev libstb-dev
  binutils
)
# Tools used only by tests that read files made by other programs (pictures,
# sounds, keys).
if [ "${INSTALL_TEST_TOOLS:-0}" = 1 ]; then
  packages+=(imagemagick libjpeg-turbo-progs libnvtt-bin sox vorbis-tools openssl)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
