// Water segments and the shared water meshes of the land cache.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "El/Common/perfLog.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/landscapeDraw.hpp"
#include "lib/Landscape/waterSegment.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// The water lattice: heights and mesh vertices are spaced in 50 m steps
// whatever the land grid.
constexpr float WaterLatticeStep = 50.0f;
// The scene complexity when no scene exists (the converter, tests, the
// world before its first landscape).
constexpr float DefaultSceneComplexity = 300000.0f;
// Neighbouring segments' meshes overlap by this much along their borders.
constexpr float WaterMeshOverlap = 0.01f;
constexpr uint32_t WaterSectionFlags = 0x9100;
constexpr float WaterAreaLow = -1000.0f, WaterAreaHigh = 2500.0f;
constexpr int WaterBufferKind = 4;
// Bounds of the quad budget that GenerateWaterMesh derives from the scene complexity; the default
// complexity of 300000 gives 15000, which lies between them.
constexpr int LowestQuadBudget = 10000, HighestQuadBudget = 300000;
constexpr int MostSubdivisions = 16;

// Water is drawn clipped against all six planes of the camera.
constexpr uint32_t WaterClipFlags = Camera::ClipAll;

bool drawLandscapeDiagnostics = false;

// Nearest integer, ties to even.
int NearestInt(float v) { return static_cast<int>(std::nearbyint(v)); }

} // namespace

// The origin is the rectangle's centre at height 0. The vertex array depends on the size alone: a
// size of 8 gives 9 x 9 = 81 vertices.
WaterSegment::WaterSegment(const SegmentRect &rect, float landGrid, int size)
    : LandSegmentBase(rect),
      _origin(static_cast<float>(rect.xBeg + rect.xEnd) * landGrid / 2, 0,
              static_cast<float>(rect.zBeg + rect.zEnd) * landGrid / 2),
      _size(size), _vertices(size_t((size + 1) * (size + 1))) {}

Ref<WaterSegment> Landscape::GenerateWaterSegment(const SegmentRect &rect) const {
  PROFILE_SCOPE(lGenW, "*");
  // This event is closed just before the return, so an early return added in between would leave
  // it open.
  if (GFrameFunctions) GFrameFunctions->BeginEvent(0, "lGenW");
  const int n = _landCache ? _landCache->GetWaterSegmentSize() : LandCache::InitialSegmentSize;
  Ref<WaterSegment> segment(new WaterSegment(rect, _landGrid, n));
  // Terrain vertices per land square along one axis: range logs that differ by 2 give a step of 4.
  // It turns land indices into the terrain indices GetHeightFast is called with.
  const int step = 1 << (_terrainRangeLog - _landRangeLog);
  const bool lattice50 = _landGrid == WaterLatticeStep;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      // Rows (i) advance along z and columns (j) along x, n steps from the rectangle's begin
      // corner; its ends are not read in this loop.
      const int lx = rect.xBeg + j, lz = rect.zBeg + i;
      WaterSegment::Vertex &vertex = segment->At(i, j);
      // Beyond the map edge the fast path clamps to the grid: no read
      // outside the height array.
      vertex.height = lattice50 ? GetHeightFast(lz * step, lx * step)
                                : SurfaceY(static_cast<float>(lx) * WaterLatticeStep,
                                           static_cast<float>(lz) * WaterLatticeStep);
      // The factor 0.02 is one over the 50 m lattice step, so on a 50 m land grid lx = 3 enters
      // SeaPolarCoordinates as u = 3.
      float u = static_cast<float>(lx) * _landGrid * 0.02f, v = static_cast<float>(lz) * _landGrid * 0.02f;
      SeaPolarCoordinates(u, v, n, true);
      vertex.u = u;
      vertex.v = v;
      vertex.one = 1.0f;
    }
  }
  if (GFrameFunctions) GFrameFunctions->EndEvent();
  return segment;
}

// Builds the flat mesh that the water segments share at one level of detail. The complexity sets a
// quad budget, the budget sets the subdivision of a lattice step, and each further lod halves the
// quads per side. Without a land cache there is nowhere to keep the mesh, so nothing happens.
void Landscape::GenerateWaterMesh(int lod) {
  if (!_landCache) return;
  const float complexity = GScene ? GScene->GetSceneComplexity() : DefaultSceneComplexity;
  const int quads = std::clamp(RoundToInt(complexity * 0.05f), LowestQuadBudget, HighestQuadBudget);
  const int n = _landCache->GetWaterSegmentSize();
  // Roughly how many segments span 800 m. For n = 8 this is 800 / 400 + 0.5 = 2.5, which the tie
  // rule rounds to 2.
  const int perSide = NearestInt(800.0f / (WaterLatticeStep * static_cast<float>(n)) + 0.5f);
  // The budget is shared among the perSide x perSide segments, then among their n x n lattice
  // squares; the root gives quads per step. 15000 quads with perSide 2 and n 8 give sqrt(58.6),
  // rounded to 8.
  int sub = NearestInt(std::sqrt(static_cast<float>(quads) / static_cast<float>(perSide * perSide) /
                                 static_cast<float>(n * n)));
  sub = std::clamp(sub, 1, MostSubdivisions);
  const int f = 8 / n;
  // Rounding down to a multiple of f lets the count halve evenly: for n = 4, f is 2, a sub of 7
  // becomes 6, and 24 quads per side divide by 8. The max keeps a sub smaller than f from becoming
  // 0. For n above 8, f is 0 and the test also keeps it out of the modulo.
  if (f > 1) sub = std::max(sub - sub % f, f);
  const int count = (n * sub) >> lod;
  // The side of one quad in lattice steps: with sub 8 it is 0.125 at lod 0, a spacing of 6.25 m,
  // and 0.25 at lod 1.
  const float h = static_cast<float>(1 << lod) / static_cast<float>(sub);
  const float spacing = WaterLatticeStep * h;

  Shape &mesh = _landCache->WaterMesh(lod);
  const int vertices = (count + 1) * (count + 1);
  // An equal vertex count is the whole test for keeping the mesh; then only its buffer is updated,
  // and the faces, sea material and section below stay untouched.
  if (mesh.NVertex() == vertices && mesh.GetVertexBuffer()) {
    if (_engine) _engine->UpdateVertexBuffer(mesh.GetVertexBuffer(), mesh);
    return;
  }
  PROFILE_SCOPE(lMshW, "land");
  // A buffer of the old vertex count is dropped so that one of the new
  // count is made.
  mesh.ReleaseVertexBuffer();
  mesh.Clear();
  // Centres the mesh on its own origin, so drawing needs only a translation: 64 quads of 6.25 m
  // run from -200 to 200 before the overlap.
  const float half = static_cast<float>(count) / 2;
  const float uvEnd = static_cast<float>(count) * h;
  // The range ends at the largest coordinate the loop produces, count x h, for example 64 x 0.125
  // = 8.
  mesh.TexCoord(0).SetRange(0, 0, uvEnd, uvEnd);
  for (int i = 0; i <= count; ++i) {
    for (int j = 0; j <= count; ++j) {
      VertexData vertex;
      float x = (static_cast<float>(j) - half) * spacing, z = (static_cast<float>(i) - half) * spacing;
      // Only the positions of border vertices move outwards; their u and v below stay on the
      // regular grid.
      if (j == 0) x -= WaterMeshOverlap;
      if (j == count) x += WaterMeshOverlap;
      if (i == 0) z -= WaterMeshOverlap;
      if (i == count) z += WaterMeshOverlap;
      vertex.pos = Vector3P(x, 0, z);
      vertex.norm = Vector3P(0, 1, 0);
      vertex.u = static_cast<float>(j) * h;
      vertex.v = static_cast<float>(i) * h;
      mesh.AddVertexFull(vertex, VertexExtras());
    }
  }
  // Must match the order in which the loops above add vertices, row by row: with 64 quads per
  // side, at(1, 0) is 65.
  const auto at = [count](int i, int j) { return i * (count + 1) + j; };
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < count; ++j) {
      const int v00 = at(i, j), v01 = at(i, j + 1), v10 = at(i + 1, j), v11 = at(i + 1, j + 1);
      // A face is its corner count followed by the vertex indices. The diagonal alternates like a
      // chessboard, and all four triangles keep the same winding, which a changed index order
      // would flip.
      uint16_t a[4], b[4];
      if ((i + j) % 2 == 0) { // diagonal v00 - v11
        const uint16_t fa[4] = {3, uint16_t(v00), uint16_t(v10), uint16_t(v11)};
        const uint16_t fb[4] = {3, uint16_t(v00), uint16_t(v11), uint16_t(v01)};
        std::copy(fa, fa + 4, a);
        std::copy(fb, fb + 4, b);
      } else { // diagonal v01 - v10
        const uint16_t fa[4] = {3, uint16_t(v00), uint16_t(v10), uint16_t(v01)};
        const uint16_t fb[4] = {3, uint16_t(v01), uint16_t(v10), uint16_t(v11)};
        std::copy(fa, fa + 4, a);
        std::copy(fb, fb + 4, b);
      }
      mesh.AddFaceOnly(FaceView(a));
      mesh.AddFaceOnly(FaceView(b));
    }
  }
  // The sea material loses its colour's red, green and blue and draws its
  // first three stages with filter mode 2.
  if (_seaMaterial) {
    Color custom = _seaMaterial->GetCustomColor();
    custom.r = custom.g = custom.b = 0;
    _seaMaterial->SetCustomColor(custom);
    for (int stage = 0; stage < 3; ++stage) {
      TexStageInfo info = _seaMaterial->GetStage(stage);
      info._filter = 2;
      _seaMaterial->SetStage(stage, info);
    }
  }
  // One section spans the whole mesh, so its end can be read only after the faces have been added.
  ShapeSection section;
  section.SetTexture(_seaTexture);
  section.SetMaterial(_seaMaterial);
  section.SetSpecial(WaterSectionFlags);
  section.SetAreaOTex(0, WaterAreaLow);
  section.SetAreaOTex(1, WaterAreaHigh);
  section.beg = 0;
  section.end = mesh.Faces().Size();
  mesh.AddSection(section);
  mesh.CalculateMinMax();
  // Comes last, once the vertices, faces, section and bounds are complete.
  mesh.ConvertToVertexBuffer(WaterBufferKind, nullptr, -1);
}

// ---- drawing ----

bool DrawLandscapeDiagnostics() { return drawLandscapeDiagnostics; }
void SetDrawLandscapeDiagnostics(bool on) { drawLandscapeDiagnostics = on; }

void Landscape::DrawWaterSegment(int32_t cb, const WaterSegment &segment, AbstractScene *scene,
                                 const Vector3P &position, int x, int z, int lod, float distance,
                                 const LightList &lights) {
  // Nothing is drawn nearer than the camera's near clipping distance.
  if (scene) distance = std::max(distance, scene->GetCameraNear());
  const float distance2 = distance * distance;
  // A level outside the table, or a missing cache, leaves this null and the segment is not drawn.
  Shape *found = _landCache && lod >= 0 && lod < LandCache::WaterLevelCount ? _landCache->FindWaterMesh(lod) : nullptr;
  // Drawn directly, nothing else holds the mesh for this draw.
  Ref<Shape> held;
  if (cb < 0) held = found;
  if (!found) return;
  Shape &mesh = *found;
  mesh.RequestTextures(distance2, nullptr, 0, false);
  const int n = segment.GetSize();
  // The shared mesh is flat, so the segment's own grid of n + 1 points per side has to be handed
  // over before the draw.
  if (_engine) _engine->SetWaterGrid(cb, segment.GridData(), n + 1, n + 1);
  if (DrawLandscapeDiagnostics()) LogDebugLine("Draw water segment %d,%d, lod %d", x, z, lod);

  PROFILE_SCOPE(dPrim, "other");
  const Color white(1, 1, 1, 1);
  if (_engine) _engine->SetInstanceInfo(cb, white, 1.0f, true);
  Matrix4P transform = MIdentity;
  // The sea level is added here, on top of the height in the given position.
  transform.SetPosition(Vector3P(position.X(), _seaLevel + position.Y(), position.Z()));
  mesh.Draw(cb, nullptr, white, 0, 0, lights, WaterClipFlags, 0, transform, distance2, DefaultDrawParameters);
}

Landscape::WaterDrawTask::WaterDrawTask(int jobIndex, Landscape &landscape, const WaterSegment &segment,
                                        AbstractScene *scene, const Vector3P &position, int x, int z, int lod,
                                        float distance, const LightList &lights)
    : _jobIndex(jobIndex), _landscape(landscape), _segment(segment), _scene(scene), _position(position), _x(x),
      _z(z), _lod(lod), _distance(distance), _lights(lights) {
  LandCache *cache = landscape.GetLandCache();
  // Looks the mesh up when the task is made, with the same level check as the draw, and keeps it
  // for the task.
  if (cache && lod >= 0 && lod < LandCache::WaterLevelCount) _waterMesh = cache->FindWaterMesh(lod);
}

Landscape::WaterDrawTask::~WaterDrawTask() = default;

void Landscape::WaterDrawTask::Run(MicroJobContext *, int32_t threadIndex) {
  Engine *engine = _landscape.GetEngine();
  // Without an engine the buffer is -1, which DrawWaterSegment treats as a direct draw. StartCB
  // and StopCB must enclose the draw, and StopCB is reached even when the draw finds no mesh.
  const int32_t cb = engine ? engine->StartCB(_jobIndex, threadIndex, -1) : -1;
  _landscape.DrawWaterSegment(cb, _segment, _scene, _position, _x, _z, _lod, _distance, _lights);
  if (engine) engine->StopCB(cb, _jobIndex, "");
}
