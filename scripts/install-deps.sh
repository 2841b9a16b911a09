#!/usr/bin/env bash
# Installs the Debian packages the tool chain builds and tests with: one line
# per step, the package manager's own output only when it fails.
# Does nothing but say so when every package is already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  clang libclang-rt-14-dev
  libgtest-dev libbenchmark-dev python3
  zlib1g-dev libpng-dev liblzo2-dev libjpeg62-turbo-dev
  libogg-dev libvorbis-dev libspeex-dev nettle-dev libgmp-dev libcurl4-openssl-dev
  # Other block encoders the texture benchmark compares with, when present.
  libsquish-dev libstb-dev
  # The reference the contact solver's matrix tests and benchmark compare with.
  liblapack-dev
  binutils mold
)
# Tools used only by tests that read files made by other programs (pictures,
# sounds, keys).
if [ "${INSTALL_TEST_TOOLS:-0}" = 1 ]; then
  packages+=(imagemagick libjpeg-turbo-progs libnvtt-bin sox vorbis-tools openssl desktop-file-utils libxml2-utils gzip pigz tmux)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Runs one step quietly; on failure shows what the package manager said.
step() {
  local what=$1; shift
  echo "install-deps: $what"
  "$@" >"$log" 2>&1 || { cat "$log" >&2; echo "install-deps: failed: $what" >&2; exit 1; }
}
step "updating the package lists" $SUDO apt-get update -qq
step "installing ${missing[*]}" $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
