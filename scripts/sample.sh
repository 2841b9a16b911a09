#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job on a sample it makes:
# a small configuration converted text -> binary -> text and text -> XML by
# ostmirel.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target ostmirel
ostmirel="$PWD/$build/ostmirel/ostmirel"

sample=$(mktemp -d)
trap 'rm -rf "$sample"' EXIT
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
