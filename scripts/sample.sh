#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main jobs on samples it makes:
# a small configuration converted text -> binary -> text and text -> XML by
# ostmirel, and a picture converted to a texture with the shipped hints file
# by zolvatex and read back. The outputs stay in out/sample (printed at the
# end).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target ostmirel zolvatex
ostmirel="$PWD/$build/ostmirel/ostmirel"
zolvatex="$PWD/$build/img/zolvatex/zolvatex"
hints="$PWD/img/zolvatex/Glimvar.cfg"

sample="$PWD/out/sample"
rm -rf "$sample"
mkdir -p "$sample"
cd "$sample"
cat > config.cpp <<'CFG'
#define SPEED 100
class CfgVehicles
{
	class Car
	{
		displayName = "Car";
		max_speed = SPEED;
		mass = 1.5e3;
		wheels[] = {"front_left", "front_right", "rear_left", "rear_right", "spare"};
	};
	class Truck: Car
	{
		displayName = "Truck <heavy> & slow";
		max_speed = 80;
	};
};
CFG
"$ostmirel" -bin -dst config.bin config.cpp
"$ostmirel" -txt -dst config.txt config.bin
"$ostmirel" -txt -dst direct.txt config.cpp
"$ostmirel" -xml -dst config.xml config.cpp
echo "== binary form: $(stat -c %s config.bin) bytes, begins $(head -c 4 config.bin | od -An -tx1)"
echo "== text from binary:"; cat config.txt
echo "== XML:"; cat config.xml
if cmp -s config.txt direct.txt; then
  echo "text -> binary -> text equals text -> text"
else
  echo "text -> binary -> text differs from text -> text" >&2
  exit 1
fi

# The picture: a 32 x 32 gradient written as an uncompressed TGA (18-byte
# header, then blue, green, red, alpha per pixel, top row first), turned into
# a PNG by zolvatex's picture writer.
{
  printf '\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x00\x20\x00\x20\x28'
  for ((y = 0; y < 32; y++)); do
    for ((x = 0; x < 32; x++)); do
      printf "\\x$(printf %02x $((x * 8)))\\x$(printf %02x $((y * 8)))\\x$(printf %02x $((255 - x * 4)))\\xff"
    done
  done
} > gradient.tga

# zolvatex finds its hints file through the registry store.
cat > registry.txt <<REG
[HKEY_LOCAL_MACHINE\Software\Kelmstor\Glimvane]
configPath=string:$hints
REG
export CT_REGISTRY="$sample/registry.txt"
"$zolvatex" gradient.tga gradient.png
# A name ending in "_co" makes a colour map: DXT1 by the hints file.
"$zolvatex" gradient.png gradient_co.paa
# Read back: the texture's first level as a PNG.
"$zolvatex" gradient_co.paa back.png
code=$(od -An -tx1 -N2 gradient_co.paa | tr -d ' ')
echo "== texture: $(stat -c %s gradient_co.paa) bytes, format code bytes $code (01ff is DXT1)"
echo "== read back: back.png, $(stat -c %s back.png) bytes"
[ "$code" = 01ff ] || { echo "the texture is not DXT1" >&2; exit 1; }

echo "== outputs in $sample:"
ls -1 "$sample"
