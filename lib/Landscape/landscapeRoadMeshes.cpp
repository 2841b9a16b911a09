// Road meshes of land segments: the first level of every flat road piece in
// and around a segment merged into one mesh in the segment's coordinates,
// with road materials, fitted to the terrain, and per vertex the heights the
// terrain takes at the coarser levels, so that the roads follow whichever
// terrain level is drawn.
#include <algorithm>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/landSegment.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/landscapeGlobals.hpp"
#include "lib/Landscape/roadMeshMerge.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shape/surfaceSplit.hpp"

namespace {

namespace RoadMeshSource {
constexpr const char *File = "lib/landscape";
constexpr int LineNoBuffer = 5012;
constexpr int LineBufferMade = 5101;
} // namespace RoadMeshSource

constexpr const char *NoLevelsText = "Road %s has no LODs";
constexpr const char *NoSectionMaterialText = "Road %s with no material, lod %s";
constexpr const char *NoMaterialText = "Road with no material, texture %s";
// The special flags of a segment's road mesh.
constexpr uint32_t RoadMeshFlags = 0x8000100;
// The least vertices reserved, and those per square metre of the squares.
constexpr int MinRoadVertices = 350;
constexpr float RoadVerticesPerArea = 0.004f;

// The terrain as the surface split sees it, in world coordinates.
class RoadTerrainSurface : public TerrainSurface {
public:
  explicit RoadTerrainSurface(const Landscape &landscape) : _landscape(landscape) {}
  float GridStep() const override { return _landscape.GetTerrainGrid(); }
  float SurfaceYAtLevel(float x, float z, int level) const override {
    return _landscape.SurfaceYAtLevel(x, z, level);
  }

private:
  const Landscape &_landscape;
};

// Locks a level's geometry while the level has a vertex buffer (its
// vertices may then be streamed out).
class RoadGeometryLock {
public:
  explicit RoadGeometryLock(Shape *level) : _level(level && level->GetVertexBuffer() ? level : nullptr) {
    if (_level) _level->LockGeometryCount();
  }
  ~RoadGeometryLock() {
    if (_level) _level->UnlockGeometryCount();
  }
  RoadGeometryLock(const RoadGeometryLock &) = delete;
  RoadGeometryLock &operator=(const RoadGeometryLock &) = delete;

private:
  Shape *_level;
};

} // namespace

bool Landscape::AddRoadToSegment(Shape &roads, const RoadLink &road, RoadVertexIndex &pool, const Vector3P &origin) {
  LODShape *model = road.GetModel();
  if (!model) return false;
  // Roads and bridges with a geometry stay objects.
  if (road.IsBridge()) return false;
  if (model->NLevels() == 0) {
    LogReportLine(NoLevelsText, model->GetName());
    return false;
  }
  ShapeUsedLock lock(model, 0);
  Shape *level = lock.GetShape();
  if (!level) {
    LogReportLine(NoLevelsText, model->GetName());
    return false;
  }
  RoadGeometryLock geometry(level);
  for (int i = 0; i < level->NSections(); ++i)
    if (!level->GetSection(i).GetMaterial()) LogReportLine(NoSectionMaterialText, model->GetName(), model->LevelName(0));
  Matrix4P transform = road.Transform();
  transform.SetPosition(transform.Position() - origin);
  (void)MergeRoadShape(roads, *level, transform, &pool, true, false);
  return true;
}

void Landscape::GenerateRoads(const SegmentRect &rect, LandSegment &segment, int lod, int levels) {
  // The segment stays alive for the call, whatever its owner does.
  Ref<LandSegment> hold(&segment);
  LandSegment::Level &entry = segment.GetLevel(lod);
  entry.roadsBuilt = true;
  if (!_roadNet) return;

  PROFILE_SCOPE(lGenR, "*");
  GFrameFunctions->BeginEvent(0, "lGenR");
  if (!entry.roads) entry.roads = new Shape;
  Shape &roads = *entry.roads;
  if (roads.GetVertexBuffer())
    FailedAssertion(RoadMeshSource::File, RoadMeshSource::LineNoBuffer, "!roads.GetVertexBuffer()");
  const int d = _terrainRangeLog - _landRangeLog;
  levels = std::clamp(levels, 0, d);
  roads.Clear();

  // The squares in and around the segment, inside the map.
  const int x0 = std::max(rect.xBeg - 1, 0), z0 = std::max(rect.zBeg - 1, 0);
  const int x1 = std::min(rect.xEnd + 1, _landRange), z1 = std::min(rect.zEnd + 1, _landRange);
  const Vector3P origin = segment.GetCentre();
  RoadVertexIndex pool(static_cast<float>(rect.xBeg - 2) * _landGrid - origin.X(),
                       static_cast<float>(rect.zBeg - 2) * _landGrid - origin.Z(),
                       static_cast<float>(rect.xEnd - rect.xBeg + 4) * _landGrid);
  const int visited = std::max(x1 - x0, 0) * std::max(z1 - z0, 0);
  roads.Reserve(std::max(MinRoadVertices,
                         static_cast<int>(_landGrid * _landGrid * static_cast<float>(visited) * RoadVerticesPerArea)));

  TextureUsage &usage = segment.RoadUsage();
  bool merged = false;
  for (int z = z0; z < z1; ++z) {
    for (int x = x0; x < x1; ++x) {
      const RoadList *list = _roadNet->GetList(x, z);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) {
        const RoadLink *road = (*list)[i];
        if (!road || !AddRoadToSegment(roads, *road, pool, origin)) continue;
        if (!merged) usage.Reset(rect);
        merged = true;
        CollectRoadTextureUsage(usage, x - rect.xBeg, z - rect.zBeg, *road->GetModel());
      }
    }
  }

  // Road materials.
  if (roads.NSections() > 0) roads.MergeSections(0);
  TexMaterialBank &bank = GTexMaterialBank();
  for (int i = 0; i < roads.NSections(); ++i) {
    ShapeSection &section = roads.GetSection(i);
    if (TexMaterial *material = section.GetMaterial()) {
      section.SetMaterial(bank.NewDerived(material, GetTexMaterialTypeRoad()));
    } else {
      Texture *texture = section.GetTexture();
      LogReportLine(NoMaterialText, texture && texture->GetName().Data() ? texture->GetName().Data() : "<null>");
    }
  }

  // Fitted to the terrain over the segment's terrain vertices; the pieces
  // are flat, so every vertex lies on the surface plus the depth bias.
  roads.AddFlags(RoadMeshFlags);
  if (roads.NSections() > 0) roads.SortSections();
  if (roads.NFaces() > 0) {
    const int32_t vertices[4] = {rect.xBeg << d, rect.zBeg << d, rect.xEnd << d, rect.zEnd << d};
    const Matrix4P toWorld(M3Identity, origin);
    const float depthBias = GEngine ? GEngine->GetSurfaceOffset() : 0.0f;
    roads.SurfaceSplit(RoadTerrainSurface(*this), toWorld, depthBias, 0.0f, vertices, false, levels);
  }

  // Per vertex the heights at terrain levels 1 and 2 and the grass height.
  AutoArray<Vector3P> &extra = roads.ExtraVectors();
  extra.Resize(roads.NVertex());
  for (int v = 0; v < roads.NVertex(); ++v) {
    const Vector3P p = roads.Pos(v);
    const float wx = p.X() + origin.X(), wz = p.Z() + origin.Z();
    const float grass = LandSegment::VertexGrass(GrassHeightAt(wx, wz));
    float height[3];
    for (int i = 0; i <= 2; ++i)
      height[i] = i <= levels ? p.Y() : SurfaceYAtLevel(wx, wz, i) - origin.Y();
    extra[v] = Vector3P(height[1], height[2], grass);
  }

  // Sorting laid the faces out in section order, so sections of equal
  // road materials now follow on and join: a mesh whose pieces share one
  // material ends with one section covering all faces.
  if (roads.NSections() > 1) roads.MergeSections(0);
  roads.CalculateMinMax();
  roads.ConvertToVertexBuffer(LandSegment::MeshBufferKind, nullptr, -1);
  if (roads.NFaces() > 0 && !roads.GetVertexBuffer())
    FailedAssertion(RoadMeshSource::File, RoadMeshSource::LineBufferMade, "roads.GetVertexBuffer() || roads.NVertex()==0");
  GFrameFunctions->EndEvent();
}
