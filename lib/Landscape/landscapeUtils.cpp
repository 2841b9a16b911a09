// The landscape's small utilities: segment counts and distances, repeatable
// random values and value noise, the bound of the synthesized terrain over a
// square, satellite textures of terrain materials and file readiness.
#include <cstring>
#include <limits>

#include "El/Math/fastScalar.hpp"
#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/materialEnums.hpp"
#include "lib/Landscape/landSegmentBase.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Paths/operCache.hpp"
#include "lib/Landscape/terrainSynth.hpp"
#include "lib/World/world.hpp"

namespace {

// Fewer segments than this are never wanted.
constexpr int MinWantedSegments = 50;
// The largest half count: (2 x 23169 + 1)^2 is the last square below 2^31
// of that form.
constexpr float MaxWantedHalfCount = 23169.0f;
// The priority with which a file's data are asked to be ready.
constexpr int FileReadyPriority = 1000;
// Terrain materials carry their satellite texture in this stage.
constexpr int SatelliteStage = 2;
// The usage hint of terrain textures.
constexpr int32_t TerrainUsageHint = 1;

} // namespace

int Landscape::GetWantedSegmentCount(bool report, float side) const {
  const float visibility = GViewDistance;
  // The half count is kept where n x n still fits an int (and where the
  // rounding is exact); a side of a few centimetres, or none, saturates.
  float half = visibility / side + 0.5f;
  if (!(half <= MaxWantedHalfCount)) half = MaxWantedHalfCount;
  if (half < -MaxWantedHalfCount) half = -MaxWantedHalfCount;
  const int n = 2 * RoundToInt(half) + 1;
  const int count = n * n;
  if (report)
    LogDeveloperLine("Wanted %d (%dx%d) segments (side %f, visibility %f)", count, n, n, static_cast<double>(side),
                     static_cast<double>(visibility));
  return count < MinWantedSegments ? MinWantedSegments : count;
}

float Landscape::SegmentDistance(const Vector3P &position, float minDistance, int x0, int z0, int x1, int z1) const {
  const float dx =
      DistanceOutside(position.X(), static_cast<float>(x0) * _landGrid, static_cast<float>(x1) * _landGrid);
  const float dz =
      DistanceOutside(position.Z(), static_cast<float>(z0) * _landGrid, static_cast<float>(z1) * _landGrid);
  const float size2 = dx * dx + dz * dz;
  const float distance = size2 > 0.0f ? size2 * InvSqrt(size2) : 0.0f;
  return distance < minDistance ? minDistance : distance;
}

float Landscape::RandomForObject(const Object *object, int index) {
  return HashRandom(MortonCode6(object->GetId(), index));
}

float Landscape::Random3(int a, int b, int c) { return HashRandom(HashMix3(a, b, c)); }

float Landscape::ValueNoise(float x, float z, float scale) {
  const int ix = RoundToInt(x - 0.5f), iz = RoundToInt(z - 0.5f);
  const float fx = x - static_cast<float>(ix), fz = z - static_cast<float>(iz);
  const float v00 = HashRandom(MortonCode6(ix, iz)), v10 = HashRandom(MortonCode6(ix + 1, iz));
  const float v01 = HashRandom(MortonCode6(ix, iz + 1)), v11 = HashRandom(MortonCode6(ix + 1, iz + 1));
  const float top = v00 + (v10 - v00) * fx;
  const float bottom = v01 + (v11 - v01) * fx;
  return (top + (bottom - top) * fz - 0.5f) * scale;
}

float Landscape::GetSynthClearance(int x, int z, float y) const {
  if (_terrainSynth && (x < 0 || x >= _landRange || z < 0 || z >= _landRange)) {
    // The bound over the terrain vertices the square spans.
    const int scale = 1 << (_terrainRangeLog - _landRangeLog);
    return y - _terrainSynth->GetMaxEstimate(x * scale, z * scale, (x + 1) * scale, (z + 1) * scale);
  }
  return std::numeric_limits<float>::lowest();
}

void Landscape::FlushOperCache() {
  if (_operCache) _operCache->FreeOld();
}

bool Landscape::IsFileReady(const char *name) {
  if (!std::strchr(name, '.')) return true;
  QIFStreamB file;
  file.AutoOpen(name);
  return file.RequestRange(nullptr, nullptr, FileReadyPriority, 0, file.DataSize());
}

void Landscape::DrawDiags(AbstractScene *scene) {}

void SetMaterialSatelliteTexture(Texture *texture, TexMaterial *material) {
  if (!material) return;
  // Setting a stage loads the material first.
  material->SetStageTexture(SatelliteStage, texture ? texture : GetDefaultTexture());
  material->SetRenderFlag(RFLandShadow, true);
  const int last = material->GetLastStage();
  for (int stage = 0; stage <= last; ++stage)
    if (Texture *stageTexture = material->GetStageTexture(stage)) stageTexture->SetUsageHint(TerrainUsageHint);
}
