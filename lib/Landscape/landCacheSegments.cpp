// The land cache's segment operations: looking segments up and building
// them, preparing the levels a viewer needs, and filling the cache around
// the camera; the landscape operations that drive them.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "El/Common/perfLog.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/globalAlive.hpp"
#include "Es/Memory/memFunctions.hpp"
#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landSegment.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Landscape/waterSegment.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"

namespace LandCacheSource {
// Source positions of the alignment checks.
constexpr const char *File = "lib/landscape";
constexpr int LandXLine = 1461, LandZLine = 1462, WaterXLine = 1562, WaterZLine = 1563;
} // namespace LandCacheSource

namespace {

// The nearest distance a segment's level is chosen for.
constexpr float MinSegmentDistance = 1.0f;

// Whether the level has been built and can be drawn.
bool LevelReady(const LandSegment::Level &level) {
  // A mesh whose vertex buffer has been released counts as not ready even though its vertices
  // remain, so GetSegment builds that level again. The null test must come first, since the other
  // two go through the mesh.
  return level.mesh && level.mesh->NVertex() > 0 && level.mesh->GetVertexBuffer();
}

} // namespace

// Returns the cached segment when the wanted level is ready. Otherwise it builds that level,
// either into the segment already found or as a new one, and the result can be null when the build
// gives nothing.
Ref<LandSegment> LandCache::GetSegment(Landscape &landscape, const SegmentRect &rect, int lod) {
  namespace S = LandCacheSource;
  if (RoundToSegment(rect.xBeg, _landSegmentSize, 0) != rect.xBeg)
    FailedAssertion(S::File, S::LandXLine, "RoundToSegment(rect.xBeg,_landSegmentSize,0)==rect.xBeg");
  // The z grid is shifted by the alignment offset while the x grid is not. The rectangle is the
  // lookup key, so callers have to round both axes the same way as here.
  if (RoundToSegment(rect.zBeg, _landSegmentSize, _landSegmentAlign) != rect.zBeg)
    FailedAssertion(S::File, S::LandZLine,
                    "RoundToSegment(rect.zBeg,_landSegmentSize,_landSegmentAlign)==rect.zBeg");
  LandSegment *found = static_cast<LandSegment *>(_landSet.Find(rect).GetRef());
  if (found) {
    // Each hit moves the segment to the tail, which leaves the least recently used one at the
    // head, where eviction takes it.
    _landList.MoveToTail(found);
    if (LevelReady(found->GetLevel(lod))) return Ref<LandSegment>(found);
  } else if (_landSet.Count() >= _maxLandSegments && _landList.First()) {
    // Eviction happens only when the rectangle is not cached, because building another level of a
    // found segment adds nothing to the set.
    RemoveSegment(_landList.First());
  }
  Ref<LandSegment> segment = landscape.BuildSegment(rect, found, lod);
  // A found segment is already in the set and list, so only a new one is added.
  if (!found && segment) AddSegment(segment);
  return segment;
}

// Works like GetSegment but without levels: a cached water segment is returned as it is.
Ref<WaterSegment> LandCache::GetWaterSegment(const Landscape &landscape, const SegmentRect &rect) {
  namespace S = LandCacheSource;
  PROFILE_SCOPE(lSegW, "land");
  if (RoundToSegment(rect.xBeg, _waterSegmentSize, 0) != rect.xBeg)
    FailedAssertion(S::File, S::WaterXLine, "RoundToSegment(rect.xBeg,waterSegmentSize,0)==rect.xBeg");
  if (RoundToSegment(rect.zBeg, _waterSegmentSize, 0) != rect.zBeg)
    FailedAssertion(S::File, S::WaterZLine, "RoundToSegment(rect.zBeg,waterSegmentSize,0)==rect.zBeg");
  if (WaterSegment *found = static_cast<WaterSegment *>(_waterSet.Find(rect).GetRef())) {
    _waterList.MoveToTail(found);
    return Ref<WaterSegment>(found);
  }
  // Making room before the new segment is added keeps the count from passing the limit.
  if (_waterSet.Count() >= _maxWaterSegments && _waterList.First()) RemoveWaterSegment(_waterList.First());
  Ref<WaterSegment> segment = landscape.GenerateWaterSegment(rect);
  AddWaterSegment(segment);
  return segment;
}

void LandCache::PrepareSegment(int x, int z, Landscape &landscape, const Vector3P &position) {
  const SegmentRect rect{x, z, x + _landSegmentSize, z + _landSegmentSize};
  const float distance =
      landscape.SegmentDistance(position, MinSegmentDistance, rect.xBeg, rect.zBeg, rect.xEnd, rect.zEnd);
  const float f = landscape.GetSegmentLod(*this, distance);
  const int floorF = static_cast<int>(std::floor(f));
  // The two levels lie on either side of the fractional one: with four levels, 1.4 gives 1 and 2,
  // while 3.2 gives 3 and 3 and -0.5 gives 0 and 0.
  const int levels[2] = {std::clamp(floorF, 0, _lodCount - 1), std::clamp(floorF + 1, 0, _lodCount - 1)};
  Ref<LandSegment> segments[2];
  // Both calls use the same rectangle, so the second normally finds the segment the first one
  // added and only supplies the other level.
  for (int k = 0; k < 2; ++k) segments[k] = GetSegment(landscape, rect, levels[k]);
  // Segments this far away keep their terrain levels but get no roads.
  if (distance >= GViewDistance2) return;
  for (int k = 0; k < 2; ++k) {
    // At either end of the level range both entries are equal, and one pass is enough.
    if (k == 1 && levels[1] == levels[0]) break;
    if (!segments[k]) continue;
    const LandSegment::Level &level = segments[k]->GetLevel(levels[k]);
    // A roads shape without vertices still counts as ready when its geometry is loaded.
    const bool roadsReady = level.roadsBuilt && level.roads &&
                            (level.roads->NVertex() > 0 || level.roads->IsGeometryLoaded());
    if (!roadsReady) landscape.GenerateRoads(rect, *segments[k], levels[k], _lodCount);
  }
}

void LandCache::Fill(Landscape &landscape, const Vector3P &camera) {
  ComputeLimits(landscape);
  const float side = landscape.GetLandGrid() * static_cast<float>(_landSegmentSize);
  // Adding a half before rounding covers a partly visible segment: a view distance of 900 with a
  // side of 400 gives 2.75, hence 3. The range is at least 2.
  const int range = std::max(RoundToInt(GViewDistance / side + 0.5f), 2);
  LogDebugLine("LandCache fill: range %d, pos %.1f,%.1f", range, static_cast<double>(camera.X()),
               static_cast<double>(camera.Z()));
  // Floor, not a plain cast, keeps negative positions in the right square: -0.3 becomes -1 instead
  // of 0.
  const int squareX = static_cast<int>(std::floor(camera.X() * landscape.GetInvLandGrid()));
  const int squareZ = static_cast<int>(std::floor(camera.Z() * landscape.GetInvLandGrid()));
  const int centreX = RoundToSegment(squareX, _landSegmentSize, 0);
  // Uses the offset that GetSegment checks, and steps of whole segments from this centre stay on
  // that grid.
  const int centreZ = RoundToSegment(squareZ, _landSegmentSize, _landSegmentAlign);
  int prepared = 0;
  // Rings grow outwards from the camera, so when the limit stops the fill, the nearest segments
  // are the ones prepared. Going on past the limit would evict the earliest, innermost ones.
  for (int r = 0; r <= range && prepared < _maxLandSegments; ++r) {
    for (int i = -r; i <= r && prepared < _maxLandSegments; ++i) {
      for (int j = -r; j <= r && prepared < _maxLandSegments; ++j) {
        // Only the border of the ring is new, as smaller rings covered the inside: r = 1 prepares
        // 8 segments and r = 2 another 16.
        if (i != -r && i != r && j != -r && j != r) continue;
        EmptyDebugHook();
        GlobalAlive();
        ProgressRefresh();
        landscape.PrepareSegment(centreX + i * _landSegmentSize, centreZ + j * _landSegmentSize, camera);
        ++prepared;
      }
    }
  }
  LogDebugLine("LandCache fill: end %d (of %d)", _landSet.Count(), _maxLandSegments);
}

// ---- the landscape's side ----

bool Landscape::PrepareSegment(int x, int z, const Vector3P &position) {
  if (_landCache) _landCache->PrepareSegment(x, z, *this, position);
  return true;
}

void Landscape::RecreateCaches(const Vector3P &camera) {
  const int32_t start = GetAppTimeMs();
  LogDebugLine("Recreate caches %.1f,%.1f", static_cast<double>(camera.X()), static_cast<double>(camera.Z()));
  if (_landCache) {
    _landCache->Fill(*this, camera);
    for (int lod = 0; lod < LandCache::WaterLevelCount; ++lod) GenerateWaterMesh(lod);
  }
  LogDebugLine("%s took %d ms", "Fill Terrain", GetAppTimeMs() - start);

  const int32_t objectsStart = GetAppTimeMs();
  EmptyDebugHook();
  int xMin, xMax, zMin, zMax;
  // Passing the camera as both end points gives the rectangle around a single position; its bounds
  // are inclusive.
  ObjRadiusRectangle(*this, xMin, xMax, zMin, zMax, camera, camera, GObjectViewDistance);
  int visited = 0;
  for (int z = zMin; z <= zMax; ++z) {
    for (int x = xMin; x <= xMax; ++x) {
      ProgressRefresh();
      if (visited++ % 11 == 0) EmptyDebugHook();
      // Bringing the list into use loads it; the handle lets it go again.
      ObjectListUsed used = UseObjects(x, z);
    }
  }
  EmptyDebugHook();
  LogDebugLine("%s took %d ms", "Fill Objects", GetAppTimeMs() - objectsStart);
}

void Landscape::ReleaseVertexBuffers() {
  if (_landCache) {
    // The buffers are released while the list can still be walked, before the segments are cleared
    // from it.
    for (LandSegmentBase *node = _landCache->LandSegmentList().First(); node; node = node->Next()) {
      LandSegment &segment = static_cast<LandSegment &>(*node);
      for (int lod = 0; lod < LandSegment::LevelCount; ++lod)
        if (Shape *mesh = segment.GetLevel(lod).mesh) mesh->ReleaseVertexBuffer();
    }
    _landCache->ClearLandSegments();
    // Water meshes stay in the cache and lose only their vertex buffers, unlike the land segments.
    for (int lod = 0; lod < LandCache::WaterLevelCount; ++lod)
      if (Shape *mesh = _landCache->FindWaterMesh(lod)) mesh->ReleaseVertexBuffer();
  }
  if (GScene) GScene->FlushShadows();
  for (int i = 0; i < _clutterTypes.Size(); ++i) {
    LODShape *model = _clutterTypes[i]._shape;
    if (!model) continue;
    if (Shape *level = model->LevelShape(0)) level->ReleaseVertexBuffer();
  }
}
