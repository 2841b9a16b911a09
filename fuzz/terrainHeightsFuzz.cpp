// Terrain heights over fuzzed grids. The input gives the grid sizes (powers
// of two up to 256), the synthesis switch, the heights (raw floats, NaN and
// infinities included; the rest of the grid repeats them) and the query
// points, and each query of the height and synthesis code runs on them.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/terrainCache.hpp"
#include "lib/Landscape/terrainSynth.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

// Reads the input front to back; past its end every read gives zeros.
class TerrainFuzzInput {
public:
  TerrainFuzzInput(const uint8_t *data, size_t size) : _data(data), _size(size) {}
  uint8_t Byte() { return _pos < _size ? _data[_pos++] : 0; }
  float Float() {
    uint8_t bytes[4] = {Byte(), Byte(), Byte(), Byte()};
    float f;
    std::memcpy(&f, bytes, 4);
    return f;
  }
  int Small(int range) { return static_cast<int>(static_cast<int8_t>(Byte())) * range / 128; }
  bool AtEnd() const { return _pos >= _size; }

private:
  const uint8_t *_data;
  size_t _size, _pos = 0;
};

Landscape &TerrainFuzzLandscape() {
  static std::unique_ptr<Landscape> landscape = [] {
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}}, "sea_*");
    return std::make_unique<Landscape>(nullptr, nullptr, true);
  }();
  return *landscape;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  TerrainFuzzInput in(data, size);
  const int terrainLog = in.Byte() % 9, landLog = in.Byte() % (terrainLog + 1);
  const bool synth = (in.Byte() & 1) != 0;
  const int terrain = 1 << terrainLog, land = 1 << landLog;
  Landscape &l = TerrainFuzzLandscape();
  if (!l.SetDimensions(land, land, terrain, terrain, 50.0f)) return 0;

  // Heights: as many as the input gives (at most the grid), then repeated.
  const int given = static_cast<int>(std::min<size_t>((size - 3) / 8, size_t(terrain) * terrain));
  std::vector<float> heights(size_t(given > 0 ? given : 1), 0.0f);
  for (int i = 0; i < given; ++i) heights[i] = in.Float();
  for (int i = 0; i < terrain * terrain; ++i)
    l.SetHeight(i % terrain, i / terrain, heights[size_t(i) % heights.size()]);
  LandscapeTestAccess::EnableTerrainSynth(l, synth);
  l.InitTerrainSynth();

  std::vector<float> block(128 * 128);
  for (int round = 0; round < 8 && !in.AtEnd(); ++round) {
    const float x = in.Float(), z = in.Float();
    float slopeX, slopeZ;
    Texture *texture;
    (void)l.SurfaceY(x, z);
    (void)l.SurfaceYExt(x, z, &slopeX, &slopeZ, &texture);
    (void)l.SurfaceYAtLevel(x, z, in.Byte() % 17);
    (void)l.SurfaceYAboveWaterExt(x, z, &slopeX, &slopeZ, &texture);
    (void)l.GrassHeightAt(x, z);
    Vector3P normal;
    l.VertexNormal(normal, in.Small(1024), in.Small(1024));
    float levels[3];
    l.VertexLevelHeights(in.Small(512), in.Small(512), in.Byte() % 3, levels);

    // Cache rectangles of up to three squares, up to two squares beyond the map.
    const int cx = in.Small(land + 2), cz = in.Small(land + 2);
    Ref<TerrainCache> cache = l.UpdateTerrainCache(cx, cz, cx + 1 + in.Byte() % 3, cz + 1 + in.Byte() % 3);
    (void)l.GetHeight(in.Small(2048), in.Small(2048), cache);

    if (TerrainSynth *source = l.GetTerrainSynth()) {
      static const int steps[] = {1, 2, 3, 4, 8, 16, 0};
      const int step = steps[in.Byte() % 7];
      TerrainSynthRect rect;
      rect.x0 = in.Byte() % 130;
      rect.z0 = in.Byte() % 130;
      rect.x1 = rect.x0 + in.Byte() % 130;
      rect.z1 = rect.z0 + in.Byte() % 130;
      (void)source->GetBlock(block.data(), in.Small(4) * 128, in.Small(4) * 128, step, rect);
      const int width = 1 + in.Byte() % 130, height = 1 + in.Byte() % 130;
      std::vector<float> values(size_t(width) * height);
      (void)source->GetRect(values.data(), in.Small(700), in.Small(700), width, height, step);
      (void)source->GetMaxEstimate(in.Small(4096), in.Small(4096), in.Small(4096), in.Small(4096));
      (void)l.GetSynthClearance(in.Small(64), in.Small(64), 0.0f);
    }
  }
  return 0;
}
