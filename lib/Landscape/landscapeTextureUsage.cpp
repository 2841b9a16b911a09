// Texture usage of land segments: which textures each land square of a
// segment uses and how coarse they are on the ground, filled from the
// terrain materials and the road models, and the preparation of a segment's
// ground and road textures, per square for near segments and for the whole
// mesh for far ones. Also the preload question whether a square's terrain
// textures are ready.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landSegment.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/materialEnums.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"

namespace {

namespace TextureUsageSource {
constexpr const char *File = "lib/landscape";
constexpr int LineGroundSource = 4262;
constexpr int LineRoadSource = 4318;
constexpr const char *NotImplemented = "UVSource not implemented";
} // namespace TextureUsageSource

constexpr const char *NoTerrainMaterialText = "Strange - no material used on terrain %d,%d?";
// Half the diagonal of a unit square.
constexpr float HalfDiagonal = 0.70710677f;
// A segment at least this fraction of the way out beyond its own diagonal is
// far: its textures are asked for all at once.
constexpr float FarFraction = 0.7f;
constexpr float Sqrt2 = 1.4142135f;

// The determinant of the 2 x 2 part of a texture coordinate transform.
float Det2(const Matrix4P &m) { return m.Get(0, 0) * m.Get(1, 1) - m.Get(0, 1) * m.Get(1, 0); }
// |det₃|^(2/3) of the 3 x 3 part: how a position-based generator scales area.
float PositionAreaScale(const Matrix4P &m) { return std::pow(std::fabs(m.Orientation().Determinant()), 2.0f / 3.0f); }

bool IsPositionSource(int32_t source) { return source == UVPos || source == UVWorldPos; }

// The projected-area factor of the scene's camera: its two projection
// scales times the screen area; 1 without a scene.
float CameraAreaFactor() {
  if (!GScene) return 1.0f;
  return GScene->GetProjectionFactorX() * GScene->GetProjectionFactorY() * GScene->GetScreenArea();
}

} // namespace

// ---- filling the usage ----

void LandSegment::CollectTextureUsage(TextureUsage &usage, const Landscape &landscape) const {
  const float grid = landscape.GetLandGrid();
  const float area = grid * grid;
  const SegmentRect &rect = GetRect();
  const SegmentRect &cells = usage.GetRect();
  for (int z = rect.zBeg; z < rect.zEnd; ++z) {
    for (int x = rect.xBeg; x < rect.xEnd; ++x) {
      const int cx = x - cells.xBeg, cz = z - cells.zBeg;
      if (cx < 0 || cz < 0 || cx >= usage.Width() || cz >= usage.Height()) continue;
      TexMaterial *material = landscape.GetMaterial(z, x);
      if (!material) {
        if (landscape.GetBaseTerrainMaterial()) LogReportLine(NoTerrainMaterialText, x, z);
        continue;
      }
      // The accessors load the material when needed.
      const int last = std::min(material->GetLastStage(), TexMaterial::MaxStages - 1);
      for (int stage = 0; stage <= last; ++stage) {
        const TexStageInfo &info = material->GetStage(stage);
        Texture *texture = info._tex;
        if (!texture) continue;
        const TexGenInfo &gen = material->GetTexGen(info._texGen);
        float density;
        if (gen._uvSource == UVNone) {
          density = FLT_MAX;
        } else if (gen._uvSource == UVTex || gen._uvSource == UVTex1) {
          density = area / std::fabs(Det2(gen._uvTransform));
        } else if (IsPositionSource(gen._uvSource)) {
          density = 1.0f / PositionAreaScale(gen._uvTransform);
        } else {
          FailedCheck(TextureUsageSource::File, TextureUsageSource::LineGroundSource, TextureUsageSource::NotImplemented);
          density = 0;
        }
        usage.AddToCell(cx, cz, usage.Add(texture, density));
      }
      usage.TrimCell(cx, cz);
    }
  }
}

void Landscape::CollectRoadTextureUsage(TextureUsage &usage, int x, int z, const LODShape &model) const {
  if (usage.Width() <= 0 || usage.Height() <= 0) return;
  x = std::clamp(x, 0, usage.Width() - 1);
  z = std::clamp(z, 0, usage.Height() - 1);
  ShapeUsedLock lock(&model, 0);
  Shape *level = lock.GetShape();
  if (!level) return;
  const bool geometryLocked = level->GetVertexBuffer() != nullptr;
  if (geometryLocked) level->LockGeometryCount();
  for (int i = 0; i < level->NSections(); ++i) {
    const ShapeSection &section = level->GetSection(i);
    if (Texture *texture = section.GetTexture()) usage.AddToCell(x, z, usage.Add(texture, section.GetAreaOTex(0)));
    TexMaterial *material = section.GetMaterial();
    if (!material) continue;
    const int last = std::min(material->GetLastStage(), TexMaterial::MaxStages - 1);
    for (int stage = 0; stage <= last; ++stage) {
      const TexStageInfo &info = material->GetStage(stage);
      Texture *texture = info._tex;
      if (!texture) continue;
      const TexGenInfo &gen = material->GetTexGen(info._texGen);
      float density;
      if (gen._uvSource == UVNone) {
        density = FLT_MAX;
      } else if (gen._uvSource == UVTex) {
        density = std::fabs(Det2(gen._uvTransform)) * section.GetAreaOTex(0);
      } else if (gen._uvSource == UVTex1) {
        density = std::fabs(Det2(gen._uvTransform)) * section.GetAreaOTex(1);
      } else if (IsPositionSource(gen._uvSource)) {
        density = PositionAreaScale(gen._uvTransform);
      } else {
        FailedCheck(TextureUsageSource::File, TextureUsageSource::LineRoadSource, TextureUsageSource::NotImplemented);
        density = 0;
      }
      usage.AddToCell(x, z, usage.Add(texture, density));
    }
  }
  if (geometryLocked) level->UnlockGeometryCount();
}

// ---- asking for the textures ----

void Landscape::RequestUsedTextures(const TextureUsage &usage, const SegmentRect &rect, const Vector3P &camera,
                                    float minimum) const {
  const int n = usage.NEntries();
  if (n == 0) return;
  const int d = _terrainRangeLog - _landRangeLog;
  const int c = 1 << (std::max(d, 1) - 1);
  std::vector<float> nearest(size_t(n), FLT_MAX);
  const SegmentRect &cells = usage.GetRect();
  const float halfDiagonal = _landGrid * HalfDiagonal;
  for (int z = rect.zBeg; z < rect.zEnd; ++z) {
    for (int x = rect.xBeg; x < rect.xEnd; ++x) {
      const int cx = x - cells.xBeg, cz = z - cells.zBeg;
      if (cx < 0 || cz < 0 || cx >= usage.Width() || cz >= usage.Height()) continue;
      const TextureUsageCell &cell = usage.Cell(cx, cz);
      if (cell.Size() == 0) continue;
      // The centre vertex of an edge square, or of the last row and column
      // without subdivision, lies outside the grid: GetHeightFast reads
      // those through the clamping (or synthesized) height.
      const float y = GetHeightFast((z << d) + c, (x << d) + c);
      const Vector3P centre((static_cast<float>(x) + 0.5f) * _landGrid, y, (static_cast<float>(z) + 0.5f) * _landGrid);
      const float distance = centre.Distance(camera) - halfDiagonal;
      const float distance2 = distance > 0 ? distance * distance : 0.0f;
      for (int i = 0; i < cell.Size(); ++i) {
        float &value = nearest[cell[i]];
        if (distance2 < value) value = distance2;
      }
    }
  }
  const float minimum2 = minimum * minimum;
  const float areaFactor = CameraAreaFactor();
  for (int i = 0; i < n; ++i) {
    // Entries no square of the rectangle uses are not asked for.
    if (nearest[size_t(i)] == FLT_MAX) continue;
    const TextureUsage::Entry &entry = usage.GetEntry(i);
    Texture *texture = entry.texture;
    if (!texture || !texture->IsInUse()) continue;
    texture->PrepareMipmapLevel(entry.density * areaFactor, std::max(nearest[size_t(i)], minimum2), 0);
  }
}

namespace {
// Whether a segment at the distance is far enough to prepare it whole.
bool IsFarSegment(float distance, float segmentSide) {
  return distance > 0 && distance >= (distance + segmentSide * Sqrt2) * FarFraction;
}
} // namespace

void Landscape::PrepareGroundTextures(LandSegment &segment, int lod, float distance, const Vector3P &camera) {
  PROFILE_SCOPE(lDPGT, "land");
  Shape *mesh = segment.GetLevel(lod).mesh;
  if (!mesh) return;
  const float side = static_cast<float>(_landCache ? _landCache->GetSegmentSize() : 1) * _landGrid;
  // An incomplete usage leaves textures out: the whole mesh is asked for.
  if (mesh->NSections() <= 1 || IsFarSegment(distance, side) || !segment.GroundUsage().IsComplete()) {
    mesh->PrepareTextures(distance * distance);
    return;
  }
  RequestUsedTextures(segment.GroundUsage(), segment.GetRect(), camera, distance);
  if (distance < GViewDistance2) RequestUsedTextures(segment.RoadUsage(), segment.GetRect(), camera, distance);
}

void Landscape::PrepareRoadTextures(LandSegment &segment, int lod, float distance, const Vector3P &camera) {
  PROFILE_SCOPE(lDPRT, "land");
  Shape *roads = segment.GetLevel(lod).roads;
  if (!roads) return;
  if (roads->NSections() > 1) {
    const float side = static_cast<float>(_landCache ? _landCache->GetSegmentSize() : 1) * _landGrid;
    if (IsFarSegment(distance, side) || !segment.RoadUsage().IsComplete())
      roads->PrepareTextures(distance * distance);
    else
      RequestUsedTextures(segment.RoadUsage(), segment.GetRect(), camera, distance);
    return;
  }
  // The near distance is squared before it is compared with the plain
  // distance, and the larger of the two squared again.
  const float nearDistance = GScene ? GScene->GetCameraNear() : 1.0f;
  const float limit = std::max(distance, nearDistance * nearDistance);
  roads->PrepareTextures(limit * limit);
}

// ---- preloading ----

bool Landscape::TerrainSquareReady(int x, int z, float lodDistance) {
  TexMaterial *material = GetMaterial(z, x);
  const float area = _landGrid * _landGrid;
  const float areas[2] = {area, area};
  const float distance2 = lodDistance * lodDistance;
  bool ready = !material || material->PrepareTextures(areas, distance2, nullptr);
  // The lowest vertex of the square decides whether the sea shows there.
  const int d = _terrainRangeLog - _landRangeLog;
  float lowest = FLT_MAX;
  for (int vz = z << d; vz <= (z + 1) << d; ++vz)
    for (int vx = x << d; vx <= (x + 1) << d; ++vx) lowest = std::min(lowest, GetHeightFast(vz, vx));
  if (lowest < 0) {
    TexMaterial *const sea[4] = {_seaMaterial, _shoreMaterial, _shoreFoamMaterial, _shoreWetMaterial};
    for (TexMaterial *m : sea)
      if (m && !m->PrepareTextures(areas, distance2, nullptr)) ready = false;
  }
  return ready;
}
