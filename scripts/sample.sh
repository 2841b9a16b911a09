#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main jobs on samples it makes:
# a small configuration converted text -> binary -> text and text -> XML by
# ostmirel, a picture converted to a texture with the shipped hints file by
# zolvatex and read back, and an editable world with a hill converted to the
# binary world file by kovelize. The outputs stay in out/sample (printed at
# the end). It builds every program the README's examples use: the three
# converters, the make tool, bankinfo, setup and setup-pack.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-env.sh
echo "== installing what is needed"
./scripts/install-deps.sh
build=${BUILD_DIR:-build}
echo "== configuring $build"
cmake -S . -B "$build" -G Ninja >/dev/null
echo "== building the programs: a first build with an empty compiler cache takes some minutes (4 with 3 jobs)"
echo "   (later builds, also of other clones, reuse the compiler cache); [done/total] counts the steps"
cmake --build "$build" -j "$CT_JOBS" --target ostmirel zolvatex kovelize maketool bankinfo setup setup-pack
ostmirel="$PWD/$build/ostmirel/ostmirel"
zolvatex="$PWD/$build/img/zolvatex/zolvatex"
kovelize="$PWD/$build/kovelize/kovelize"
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
echo "== ostmirel: the configuration"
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

echo "== zolvatex: the picture"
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

echo "== kovelize: the world"
# The world: a tree with the main configuration (bin/config.cpp: the world
# class "hills" with its weather, the water surface, the location types) and
# an editable world of 8 x 8 squares of 50 m over 32 x 32 terrain vertices
# with a hill in the middle and one terrain material, converted by kovelize
# to the binary world file (magic "OPRW", version 24).
mkdir -p world/bin world/data world/src
cat > world/bin/config.cpp <<'CFG'
class CfgSurfaces
{
	class Water { files = "water"; rough = 0; dust = 0; soundEnviron = "water"; };
};
class CfgLocationTypes
{
	class Mount { drawStyle = "Mount"; importance = 0; };
	class Name { drawStyle = "Name"; importance = 5; };
};
class CfgWorlds
{
	class hills
	{
		class Rain { texture = ""; };
		class Weather
		{
			class ThunderboltNorm { model = ""; soundFar[] = {"", 1, 1}; soundNear[] = {"", 1, 1}; };
			class ThunderboltHeavy { model = ""; soundFar[] = {"", 1, 1}; soundNear[] = {"", 1, 1}; };
			class Overcast { class Clear { overcast = 0; sky = ""; skyR = ""; horizon = ""; alpha = 0; bright = 1; speed = 0; through = 1; cloudDiffuse = 0; waves = 0; lightingOvercast = 0; }; };
			class Lighting { class Day { overcast = 0; }; };
		};
		LandGrid = 50;
		midDetailTexture = ""; seaTexture = ""; seaMaterial = ""; shoreMaterial = "";
		shoreFoamMaterial = ""; shoreWetMaterial = ""; clouds[] = {"", "", "", ""};
		clutterGrid = 1; clutterDist = 50; noDetailDist = 40; fullDetailDist = 10;
	};
};
CFG
printf 'pixelShaderID="TerrainX"; vertexShaderID="Terrain";\n' > world/data/ground.qzmat
python3 - world/src/hills.wrp <<'PY'
import math, struct, sys
land, terrain, grid = 8, 32, 50.0
out = b"8WVR" + struct.pack("<4if", land, land, terrain, terrain, grid)
for z in range(terrain):          # heights in metres, rows of x
    for x in range(terrain):
        d = math.hypot(x - terrain / 2, z - terrain / 2)
        out += struct.pack("<f", 5.0 + 40.0 * math.exp(-d * d / 40.0))
out += struct.pack("<H", 1) * (land * land)   # every square: texture 1
name = b"data\\ground.qzmat"
out += struct.pack("<i", 2) + struct.pack("<i", 0)               # entry 0 empty
out += struct.pack("<i", len(name)) + name + struct.pack("<i", 0)
out += bytes(56)                  # the end of the object list: name length 0
open(sys.argv[1], "wb").write(out)
PY
# kovelize reports each job on standard output and writes the engine's
# messages on standard error, kept here in world/kovelize.log.
(cd world && "$kovelize" -binpath=. src dst 2> kovelize.log)
magic=$(od -An -tx1 -N8 world/dst/hills.wrp | tr -d ' ')
echo "== world: $(stat -c %s world/dst/hills.wrp) bytes, begins $magic (4f50525718000000 is version 24)"
[ "$magic" = 4f50525718000000 ] || { echo "the world file is not version 24" >&2; exit 1; }

echo "== outputs in $sample:"
ls -1 "$sample"
