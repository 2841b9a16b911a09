// Drawing the landscape each frame: the frame's preparation, the order of
// the terrain, object, shore and water passes, the depth prime, the terrain
// segments front to back through their draw tasks, the shore and the water
// segments, the shadow map in cascades and the viewer's selection arrows.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "El/Common/perfLog.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/tempVehicle.hpp"
#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landSegment.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/landscapeDraw.hpp"
#include "lib/Landscape/terrainSynth.hpp"
#include "lib/Landscape/waterSegment.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/lightSun.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/materialEnums.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"

namespace {

// Source positions of the drawing's assertions.
constexpr const char *LandDrawFile = "lib/landscape";
constexpr int LandDrawLineVertexBuffer = 2713, LandDrawLineShadowGrid = 2790;

// The largest segment side the shadow grid of a segment holds.
constexpr int ShadowSegmentSize = 12;
// The depth range of the terrain and the objects.
constexpr float DepthRangeNear = 0.011f, DepthRangeFar = 0.999f;
// The pass states of the terrain and of everything else.
constexpr int32_t PassStateTerrain = 3, PassStateObjects = 0;
// The occlusion query of the ground clutter's area.
constexpr int32_t ClutterOcclusionQuery = 2;
// The depth prime covers at least this distance.
constexpr float MinDepthPrimeDistance = 100.0f;
// Water segments: 50 m cells whatever the land grid; the sea's drawing
// values; cells lower than the tide by this much are drawn.
constexpr float WaterCell = 50.0f;
constexpr float WaterTideMargin = 0.25f;
// One step of the depth map in metres, the inverse of the 20 steps per metre that InitDepthMap
// stores. A cell of -40 reads back as -2 m, and since cells are clamped to 127 steps either way,
// nothing beyond 6.35 m above or below zero can be told apart.
constexpr float WaterDepthUnit = 0.05f;
constexpr int WaterMaxLevel = 3;
// The shore texture's scale per metre and its coordinate source.
constexpr float ShoreScale = 0.02f;
// The selection arrows are turned by a quarter turn about x.
constexpr float SelectionArrowTurn = 1.5707963267948966f;
// The cascade marker of the frame.
constexpr uint32_t CascadeMarkerColor = 0xff80ff80;

bool drawLandscapeFarReduced = true;
// When set, DrawGround selects lights for its depth and shadow passes too; otherwise those passes
// draw with an empty light list.
bool landscapeLightsOnAllPasses = false;
bool groundClutterDisabled = false;

// Only a reversed rectangle counts as empty here. One with equal corners passes, but SegmentAxis
// then gives it a count of 0, so no segment is visited.
bool IsEmptyRect(const GridRect &rect) { return rect.x1 < rect.x0 || rect.z1 < rect.z0; }

// The starts of the segments of [begin, end) in steps of size, from the low
// end upwards when ascending, else from the high end downwards.
struct SegmentAxis {
  // The range [0, 20) in steps of 8 gives a count of 3: ascending visits 0, 8, 16, descending
  // starts at 16 with step -8. The last segment may reach past end, here to 24. The size must be
  // above zero, as it divides; an empty range gives a count of 0.
  int first, step, count;
  SegmentAxis(int begin, int end, int size, bool ascending) {
    count = end > begin ? (end - begin + size - 1) / size : 0;
    step = ascending ? size : -size;
    first = ascending ? begin : begin + (count - 1) * size;
  }
  int At(int i) const { return first + i * step; }
};

// Visits the segments of rect front to back as seen along direction: the
// major axis is z when |z| >= |x|, and each axis runs from the camera's
// side.
template <class Visit> void ForEachSegmentFrontToBack(const GridRect &rect, int size, const Vector3P &direction,
                                                      Visit &&visit) {
  // A direction of (0.3, -0.2, -0.9) walks z downwards in the outer loop and x upwards in the
  // inner one. The two axes keep their own direction whichever of them is outer.
  const SegmentAxis xs(rect.x0, rect.x1, size, direction.X() >= 0);
  const SegmentAxis zs(rect.z0, rect.z1, size, direction.Z() >= 0);
  if (std::fabs(direction.Z()) >= std::fabs(direction.X())) {
    for (int j = 0; j < zs.count; ++j)
      for (int i = 0; i < xs.count; ++i) visit(xs.At(i), zs.At(j));
  } else {
    for (int i = 0; i < xs.count; ++i)
      for (int j = 0; j < zs.count; ++j) visit(xs.At(i), zs.At(j));
  }
}

// Whether the sphere, refined by the box where the sphere only crosses a
// plane, lies outside the view.
bool IsCulled(const Camera &camera, const Vector3P &centre, float radius, const Vector3P &minCorner,
              const Vector3P &maxCorner) {
  // IsClipped reports in this mask the planes that the sphere crosses. A sphere that crosses none
  // is wholly in view, so the box test is skipped and the object is drawn.
  uint32_t crossed = 0;
  if (camera.IsClipped(centre, radius, &crossed)) return true;
  return crossed && camera.IsBoxClipped(minCorner, maxCorner, crossed) != 0;
}

// Floor rather than truncation keeps the result from going negative: -0.25 gives 0.75, so a
// texture offset runs on evenly across the world's zero.
float Fraction(float v) { return v - std::floor(v); }

} // namespace

bool DrawLandscapeFarReduced() { return drawLandscapeFarReduced; }
void SetDrawLandscapeFarReduced(bool on) { drawLandscapeFarReduced = on; }
bool LandscapeLightsOnAllPasses() { return landscapeLightsOnAllPasses; }
void SetLandscapeLightsOnAllPasses(bool on) { landscapeLightsOnAllPasses = on; }
bool GroundClutterDisabled() { return groundClutterDisabled; }
void SetGroundClutterDisabled(bool on) { groundClutterDisabled = on; }

// Grows the view rectangle outwards to whole segments. With size 8 and offset 0, x from -3 to 13
// becomes -8 to 16, and an edge already on a multiple stays put. The offset shifts only the z
// lines: with offset 2, z from 5 to 13 becomes 2 to 18. A size of zero or less leaves the
// rectangle as the scene gave it.
void AlignRectToSegments(GridRect &rect, const AbstractScene &scene, float distance, float cellSize, int size,
                         int offset) {
  scene.GetViewRectangle(rect, distance, cellSize);
  if (size <= 0) return;
  rect.x0 -= PositiveMod(rect.x0, size);
  rect.z0 -= PositiveMod(rect.z0 - offset, size);
  rect.x1 = (rect.x1 + size - 1) - PositiveMod(rect.x1 + size - 1, size);
  rect.z1 = (rect.z1 + size - 1) - PositiveMod(rect.z1 + size - 1 - offset, size);
}

// ---- the frame ----

void Landscape::PrepareDraw(DrawPassLists &passes, Scene &scene, float blendStep, float distance, int flags) {
  scene.PrepareDraw(passes, blendStep);
  // The clutter takes its distance and its rectangle from the scene.
  (void)distance;
  (void)flags;
  if (!GroundClutterDisabled()) PrepareClutter(scene);
}

// Returns before any pass when the engine cannot draw, or when the camera or the land cache is
// absent. Once the passes have run, the clutter's end step follows whatever the flags are.
void Landscape::Draw(DrawPassLists &passes, const GridRect &cameraRect, Scene &scene, float distance, int flags) {
  if (!_engine || !_engine->CanDraw()) return;
  _engine->SetDepthRange(DepthRangeNear, DepthRangeFar);
  const Camera *camera = scene.GetCamera();
  if (!camera || !_landCache) return;
  const GridRect landRect = GetSegmentRect(camera->Position(), distance);
  const int waterSize = _landCache->GetWaterSegmentSize();
  GridRect waterRect;
  // The water rectangle counts 50 m water cells while landRect counts land squares, so the two
  // must not be mixed or compared.
  AlignRectToSegments(waterRect, scene, distance, WaterCell, waterSize, 0);

  _landCache->ComputeLimits(*this);
  const int landSize = _landCache->GetSegmentSize();
  // The emptiness test matters for the product: a rectangle reversed on both axes would multiply
  // two negative sides into a positive area.
  auto area = [](const GridRect &r) {
    return IsEmptyRect(r) ? 0 : (r.x1 - r.x0) * (r.z1 - r.z0);
  };
  // Each area is turned into a number of segments: 64 by 48 squares with segments of 8 give 3072 /
  // 64 = 48. The lower bound of 1 keeps a segment size of zero from dividing.
  _landCache->RaiseLimits(area(landRect) / std::max(landSize * landSize, 1),
                          area(waterRect) / std::max(waterSize * waterSize, 1));

  DrawPasses(passes, landRect, waterRect, cameraRect, scene, flags);
  DrawClutterStep(scene, LandClutterEnd);
}

void Landscape::DrawPasses(DrawPassLists &passes, const GridRect &landRect, const GridRect &waterRect,
                           const GridRect &cameraRect, Scene &scene, int flags) {
  Engine *engine = _engine;
  if (!engine) return;
  // This flag drops the ground, the clutter, the shore and the water, but the scene's own passes
  // and the sky are still drawn.
  const bool shadowsOnly = (flags & LandDrawShadowsOnly) != 0;

  // Must come before DrawGround, because DrawSegment reads the land shadow depth at every corner
  // of a segment in the colour pass.
  scene.UpdateLandShadowMap(landRect, false);
  if (!engine->KeepsOwnSkyLight()) {
    // The term falls as the night factor rises: a factor of 0.25 with a light level of 0.8 gives
    // 0.6. Without a main light the defaults give exactly 1.
    const LightSun *light = scene.MainLight();
    const float a = light ? light->NightFactor() : 0.0f;
    const float b = light ? light->LightLevel() : 1.0f;
    engine->SetSkyLightTerm((1.0f - a) * b);
  }
  engine->FlushQueues();

  if (!shadowsOnly) {
    engine->SetPassState(PassStateTerrain);
    // Clutter without alpha lays its depth before the ground is drawn. Alpha clutter instead takes
    // its depth step at the end, after its colour step, so exactly one of the two places runs it
    // in a frame.
    if (!IsClutterAlpha()) {
      engine->SetDepthPrime(true);
      engine->SetPassState(PassStateTerrain);
      if (!engine->QueryOcclusion(ClutterOcclusionQuery)) DrawClutterStep(scene, LandClutterDepth);
      engine->SetDepthPrime(false);
    }
    DrawGround(landRect, cameraRect, scene, false, false);
  }
  scene.DrawOnSurfacePass(passes);

  scene.DrawOpaquePass(passes);
  NetworkManager::GetInstance().OnDraw();
  DrawSky(scene);
  engine->SetPassState(PassStateObjects);
  scene.DrawMainPass(passes);
  // The queued opaque draws are flushed before the phase is closed, so that none of them is left
  // over for the shore and water that follow.
  engine->FlushQueues();
  engine->EndOpaquePhase();

  if (!shadowsOnly) {
    engine->SetDepthPrime(true);
    engine->SetPassState(PassStateObjects);
    // The wet shore goes first, then the shore, then the water over both. The depth prime state is
    // switched on for the three and off again before the clutter's colour.
    DrawShore(landRect, scene, LandSegment::PairShoreWet);
    DrawShore(landRect, scene, LandSegment::PairShore);
    DrawWater(waterRect, scene);
    engine->SetDepthPrime(false);
    DrawClutterStep(scene, LandClutterColour);
    if (IsClutterAlpha()) DrawClutterStep(scene, LandClutterDepth);
  }

  engine->FlushQueues();
  scene.DrawTransparentPass(passes);
  engine->FlushQueues();
}

void Landscape::DrawDepthPrime(DrawPassLists &passes, Scene &scene, int flags) {
  PROFILE_SCOPE(pdDrw, "land");
  if (DrawLandscapeDiagnostics()) LogDebugLine("( DrawDepthPrime");
  const Camera *camera = scene.GetCamera();
  if (_engine && camera) {
    // A shadow distance of 60 is raised to 100 here, while one of 250 is used as it is.
    const GridRect rect = GetSegmentRect(camera->Position(), std::max(GShadowDistance, MinDepthPrimeDistance));
    _engine->SetDepthRange(DepthRangeNear, DepthRangeFar);
    _engine->SetDepthPrime(true);
    if (!(flags & LandDrawShadowsOnly)) {
      _engine->SetPassState(PassStateTerrain);
      // The same rectangle serves as the pass rectangle, which has no effect here: DrawSegment
      // compares against it only in colour passes. Unlike in DrawPasses, the ground comes before
      // the clutter's depth.
      DrawGround(rect, rect, scene, true, false);
      if (!_engine->QueryOcclusion(ClutterOcclusionQuery)) DrawClutterStep(scene, LandClutterDepth);
    }
    scene.DrawQueryPass(passes, false, 0);
    _engine->SetDepthPrime(false);
  }
  if (DrawLandscapeDiagnostics()) LogDebugLine(") DrawDepthPrime");
}

// LandClutterEnd has no case of its own: it and any other unlisted step end the clutter draw.
void Landscape::DrawClutterStep(Scene &scene, int step) {
  switch (step) {
  case LandClutterColour: DrawGroundClutter(scene); break;
  case LandClutterDepth: DrawGroundClutterDepth(scene); break;
  default: EndGroundClutterDraw(); break;
  }
}

// ---- terrain segments ----

void Landscape::DrawGround(const GridRect &rect, const GridRect &passRect, Scene &scene, bool depthOnly,
                           bool shadow) {
  PROFILE_SCOPE(lDGnd, "land");
  const Camera *camera = scene.GetCamera();
  if (IsEmptyRect(rect) || !_landCache || !camera) return;
  const Vector3P position = camera->Position();
  // The camera's height above the surface, but at least the near plane distance. At 130 m over
  // ground at 100 m it is 30; a camera below the surface gives a negative height and so falls back
  // to the near plane. SegmentDistance takes it for each segment.
  const float minDistance =
      std::max(camera->Near(), position.Y() - SurfaceY(position.X(), position.Z()));
  const int size = _landCache->GetSegmentSize();
  const int lastLod = _landCache->GetLodCount() - 1;

  SegmentDrawFrame frame;
  frame.rect = passRect;
  frame.scene = &scene;
  frame.depthOnly = depthOnly;
  frame.shadow = shadow;
  frame.camera = position;
  frame.nearDistance = GViewDistance2;
  frame.fogDistance = scene.GetObjectFogEnd();
  const bool sceneLights = !(depthOnly || shadow) || LandscapeLightsOnAllPasses();

  ForEachSegmentFrontToBack(rect, size, camera->Orientation().Direction(), [&](int x, int z) {
    const SegmentRect segmentRect{x, z, x + size, z + size};
    const float d = SegmentDistance(position, minDistance, x, z, x + size, z + size);
    // The level is rounded down, so 2.7 draws level 2, and then kept inside the cache's levels.
    // The cache must hold at least one level, or the clamp's bounds would be reversed.
    const int lod = std::clamp(static_cast<int>(std::floor(GetSegmentLod(*_landCache, d))), 0, lastLod);
    // The reference is held until the end of the visit, and the task below is run before it is
    // released. A task run later would need its own hold on the segment and the frame.
    Ref<LandSegment> segment = _landCache->GetSegment(*this, segmentRect, lod);
    if (!segment) return;
    const Shape *mesh = segment->GetLevel(lod).mesh;
    if (!mesh) return;
    // Mesh coordinates are relative to the segment's centre, so the sphere and the box are both
    // moved by it before they are compared with the camera.
    const Vector3P &offset = segment->GetCentre();
    const Vector3P centre = mesh->BoundingCenter() + offset;
    const float radius = mesh->BoundingSphere();
    if (IsCulled(*camera, centre, radius, mesh->MinBox() + offset, mesh->MaxBox() + offset)) return;
    // Takes the larger of two estimates: with d at 40 and a sphere of radius 30 centred 100 m
    // away, the result is 70. The level was already chosen from d alone; this value decides the
    // near detail and the roads.
    const float distance = std::max(d, position.Distance(centre) - radius);
    LightList lights;
    if (sceneLights) scene.SelectLights(centre, radius, lights);
    LandDrawTask task(-1, *this, *segment, x, z, frame, lod, distance, lights);
    task.Run(nullptr, 0);
  });

  if (_engine) {
    _engine->EndSingleThreadBatch();
    _engine->SetNearDetailDistance(GViewDistance2);
  }
}

void Landscape::DrawSegment(int32_t cb, LandSegment &segment, int x, int z, const SegmentDrawFrame &frame, int lod,
                            float distance, const LightList &lights, int pair) {
  if (DrawLandscapeDiagnostics()) LogDebugLine("Draw landscape segment %d,%d, lod %d", x, z, lod);
  const int size = _landCache ? _landCache->GetSegmentSize() : 0;
  // The shadow grid holds the corners of at most ShadowSegmentSize squares
  // per side; a larger segment is not drawn rather than overrun it.
  if (size > ShadowSegmentSize) {
    FailedAssertion(LandDrawFile, LandDrawLineShadowGrid, "landSegmentSize<=shadowSegmentSize");
    return;
  }
  LandSegment::Level &level = segment.GetLevel(lod);
  Shape *mesh = level.mesh;
  if (!mesh || !_engine) return;

  const bool colour = !(frame.depthOnly || frame.shadow);
  // A segment of 8 squares has 9 corners per side, so 81 entries are filled. Rows are packed by
  // side, not by the array's full width of 13, and the engine is told the same side.
  const int side = size + 1;
  float shadowGrid[(ShadowSegmentSize + 1) * (ShadowSegmentSize + 1)];
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i)
      shadowGrid[j * side + i] = colour && frame.scene ? frame.scene->GetLandShadowDepth(x + i, z + j) : 0.0f;
  _engine->SetLandShadowGrid(cb, shadowGrid, side, _landGrid);

  PROFILE_SCOPE(dPrim, "other");
  // The transform only moves the mesh to the segment's centre; there is no turn or scale. The
  // roads below share it.
  Matrix4P transform = MIdentity;
  transform.SetPosition(segment.GetCentre());
  const float distance2 = distance * distance;

  if (colour) PrepareGroundTextures(segment, lod, distance, frame.camera);
  _engine->SetTerrainFog(cb, frame.fogDistance, _landGrid);
  if (colour) {
    // True only for a segment wholly within the pass rectangle: with size 8 and a right edge at
    // 20, the segment at 16 ends at 24 and is not inside.
    const bool inside = x >= frame.rect.x0 && x + size <= frame.rect.x1 && z >= frame.rect.z0 &&
                        z + size <= frame.rect.z1;
    _engine->SetSegmentInside(cb, inside);
  }

  // The task's constructor builds roads under this same condition. The two must stay alike, or
  // near segments would be drawn without their roads prepared.
  const bool near = distance < frame.nearDistance;
  // A negative pair asks for the terrain, whose sections are chosen here. The shore passes hand in
  // their own pair, which is used unchanged and draws no roads.
  const bool terrain = pair < 0;
  if (terrain) {
    const bool reduced = !colour || (!near && DrawLandscapeFarReduced());
    pair = reduced ? LandSegment::PairReduced : LandSegment::PairTerrain;
    // A level without a reduced set draws its terrain sections: an empty
    // range would stand for every section, the shore ones too.
    if (level.pairs[pair].IsEmpty()) pair = LandSegment::PairTerrain;
  }
  const LandSegment::SectionRange &range = level.pairs[pair];
  DrawParameters pars = DefaultDrawParameters;
  pars.SetShadowPass(frame.shadow);
  const Color white(1, 1, 1, 1);
  mesh->Draw(cb, nullptr, white, range.beg, range.end, lights, Camera::ClipAll, 0, transform, distance2, pars);

  if (terrain && colour && near) {
    if (Shape *roads = level.roads) {
      PrepareRoadTextures(segment, lod, distance, frame.camera);
      // The equal bounds 0, 0 form an empty range, which stands for all the sections of the road
      // mesh.
      roads->Draw(cb, nullptr, white, 0, 0, lights, Camera::ClipAll, 0, transform, distance2, pars);
    }
  }
}

Landscape::LandDrawTask::LandDrawTask(int jobIndex, Landscape &landscape, LandSegment &segment, int x, int z,
                                      const SegmentDrawFrame &frame, int lod, float distance, const LightList &lights)
    : _jobIndex(jobIndex), _landscape(landscape), _segment(segment), _x(x), _z(z), _frame(frame), _lod(lod),
      _distance(distance), _lights(lights) {
  LandSegment::Level &level = segment.GetLevel(lod);
  const bool colour = !(frame.depthOnly || frame.shadow);
  LandCache *cache = landscape.GetLandCache();
  if (colour && cache && distance < frame.nearDistance) {
    // Roads flagged as built still count as missing when their shape is gone, or when it has no
    // vertices and its geometry is not loaded; they are then generated again.
    const bool roadsReady =
        level.roadsBuilt && level.roads && (level.roads->NVertex() > 0 || level.roads->IsGeometryLoaded());
    if (!roadsReady) {
      const int size = cache->GetSegmentSize();
      landscape.GenerateRoads({x, z, x + size, z + size}, segment, lod, cache->GetLodCount());
    }
  }
  // The buffers are taken after the roads are generated, and level is a reference, so a newly made
  // road shape is seen below. Without a terrain buffer the assertion is reported and Run draws
  // nothing.
  if (level.mesh) _terrainBuffer = level.mesh->GetVertexBuffer();
  if (!_terrainBuffer) FailedAssertion(LandDrawFile, LandDrawLineVertexBuffer, "segLod._table.GetVertexBuffer()");
  if (colour && level.roads) _roadBuffer = level.roads->GetVertexBuffer();
}

Landscape::LandDrawTask::~LandDrawTask() = default;

void Landscape::LandDrawTask::Run(MicroJobContext *, int32_t threadIndex) {
  if (!_terrainBuffer) return;
  Engine *engine = _landscape.GetEngine();
  const int32_t cb = engine ? engine->StartCB(_jobIndex, threadIndex, -1) : -1;
  _landscape.DrawSegment(cb, _segment, _x, _z, _frame, _lod, _distance, _lights);
  if (engine) engine->StopCB(cb, _jobIndex, "");
}

// ---- shore and water ----

void Landscape::DrawShore(const GridRect &rect, Scene &scene, int pass) {
  PROFILE_SCOPE(lDSho, "land");
  const Camera *camera = scene.GetCamera();
  if (IsEmptyRect(rect) || !_landCache || !camera) return;
  // The pass indexes the level's section pairs, so values outside the shore's range are turned
  // away before any segment is looked up.
  if (pass < LandSegment::PairShore || pass > LandSegment::PairShoreWet) return;
  const Vector3P position = camera->Position();
  const float minDistance =
      std::max(camera->Near(), position.Y() - SurfaceY(position.X(), position.Z()));
  const int size = _landCache->GetSegmentSize();
  const int lastLod = _landCache->GetLodCount() - 1;
  // The wet pass has no material here, so its texture coordinates are left as they are and only
  // its sections are drawn.
  TexMaterial *material = pass == LandSegment::PairShore       ? _shoreMaterial.GetRef()
                          : pass == LandSegment::PairShoreFoam ? _shoreFoamMaterial.GetRef()
                                                               : nullptr;

  SegmentDrawFrame frame;
  frame.rect = rect;
  frame.scene = &scene;
  frame.camera = position;
  frame.nearDistance = GViewDistance2;
  frame.fogDistance = scene.GetObjectFogEnd();

  ForEachSegmentFrontToBack(rect, size, camera->Orientation().Direction(), [&](int x, int z) {
    const SegmentRect segmentRect{x, z, x + size, z + size};
    const float d = SegmentDistance(position, minDistance, x, z, x + size, z + size);
    const int lod = std::clamp(static_cast<int>(std::floor(GetSegmentLod(*_landCache, d))), 0, lastLod);
    Ref<LandSegment> segment = _landCache->GetSegment(*this, segmentRect, lod);
    if (!segment) return;
    const LandSegment::Level &level = segment->GetLevel(lod);
    // DrawSegment would take an empty range as every section and draw the whole terrain, so a
    // segment without this kind of shore has to be left out here.
    if (!level.mesh || level.pairs[pass].IsEmpty()) return;
    const Shape &mesh = *level.mesh;
    const Vector3P &offset = segment->GetCentre();
    const Vector3P centre = mesh.BoundingCenter() + offset;
    const float radius = mesh.BoundingSphere();
    if (IsCulled(*camera, centre, radius, mesh.MinBox() + offset, mesh.MaxBox() + offset)) return;
    const float distance = std::max(d, position.Distance(centre) - radius);
    if (material) {
      // The shore texture moves with the world, not with the segment.
      TexGenInfo gen = material->GetTexGen(0);
      Matrix4P scale = MIdentity;
      scale.SetOrientation(Matrix3P(Vector3P(ShoreScale, 0, 0), Vector3P(0, ShoreScale, 0), Vector3P(0, 0, 1)));
      // Only the fraction of the centre's scaled position is kept: a centre at x = 130 gives 2.6
      // and so 0.6. The scale repeats the texture every 50 m, so dropping whole repeats leaves
      // neighbouring segments matching.
      scale.SetPosition(Vector3P(Fraction(offset.X() * ShoreScale), Fraction(offset.Z() * ShoreScale), 0));
      gen._uvTransform = scale;
      gen._uvSource = UVTexShoreAnim;
      material->SetTexGen(0, gen);
      // Stages 1 and 2 get only the coordinate source; their own transforms are kept.
      for (int i = 1; i <= 2; ++i) {
        TexGenInfo other = material->GetTexGen(i);
        other._uvSource = UVTexShoreAnim;
        material->SetTexGen(i, other);
      }
    }
    LightList lights;
    scene.SelectLights(centre, radius, lights);
    DrawSegment(-1, *segment, x, z, frame, lod, distance, lights, pass);
  });
}

void Landscape::DrawWater(const GridRect &rect, Scene &scene) {
  PROFILE_SCOPE(lDWat, "land");
  const Camera *camera = scene.GetCamera();
  if (!_engine || !_landCache || !camera) return;
  // Opened after the early return, so every batch begun here reaches the matching end below.
  _engine->BeginSingleThreadBatch();
  const int b = std::max(_landCache->GetWaterSegmentSize(), 1);
  const float side = WaterCell * static_cast<float>(b);
  const float half = side * 0.5f;
  // For 8 cells a side is 400 m and the radius about 282.8 m, half the square's diagonal. The 0.25
  // is the square of the half metre that the box below allows above and below the sea level.
  const float radius = std::sqrt(2.0f * half * half + 0.25f);
  _engine->SetWaterDrawParams(_seaLevel, -0.5f, -3.0f, -1.0f, -8.0f, b + 1, b + 1, WaterCell);
  const Vector3P position = camera->Position();
  const float fieldOfView = std::sqrt(camera->Left() * camera->Top());
  const float toVertices = WaterCell * _invTerrainGrid;
  const int depthSize = GetDepthMapSize();

  for (int x = rect.x0; x < rect.x1; x += b) {
    for (int z = rect.z0; z < rect.z1; z += b) {
      float h;
      if (_terrainSynth) {
        // The range is widened by half a vertex at both ends, as InitDepthMap does for its cells,
        // so the vertices along the segment's edges are taken in.
        const int x0 = RoundToInt(static_cast<float>(x) * toVertices - 0.5f);
        const int x1 = RoundToInt(static_cast<float>(x + b) * toVertices + 0.5f);
        const int z0 = RoundToInt(static_cast<float>(z) * toVertices - 0.5f);
        const int z1 = RoundToInt(static_cast<float>(z + b) * toVertices + 0.5f);
        h = _terrainSynth->GetMinEstimate(x0, z0, x1, z1);
      } else if (depthSize > 0) {
        // A depth cell has the side of a water segment, so dividing by b gives its index: z = 16
        // with b = 8 is row 2. Rows follow z and columns x. The clamp lets water beyond the map
        // use the nearest edge cell.
        const int i = std::clamp(z / b, 0, depthSize - 1), j = std::clamp(x / b, 0, depthSize - 1);
        h = static_cast<float>(GetDepthMapCell(i, j)) * WaterDepthUnit;
      } else {
        h = 0.0f;
      }
      // The lowest height decides, so a segment with any ground near or below the tide is kept.
      // With the tide at 1 m, a lowest height of 1.5 m is skipped and one of 1 m is drawn.
      if (h > _tideLevel + WaterTideMargin) continue;

      Ref<WaterSegment> segment = _landCache->GetWaterSegment(*this, {x, z, x + b, z + b});
      if (!segment) continue;
      // Half of a 50 m cell is 25 m, which gives the middle without a division: x = 8 and b = 8
      // give 24 * 25 = 600, midway between 400 and 800.
      const Vector3P centre(static_cast<float>(2 * x + b) * 25.0f, 0, static_cast<float>(2 * z + b) * 25.0f);
      if (IsCulled(*camera, centre, radius, centre + Vector3P(-half, _seaLevel - 0.5f, -half),
                   centre + Vector3P(half, _seaLevel + 0.5f, half)))
        continue;
      const float d = position.Distance(centre) - radius;
      // Level 0 holds for near water, including a camera inside the sphere, where d is negative.
      // Beyond that each doubling of the distance adds a level: with a side of 400, d = 1400 gives
      // 1.31, so level 1, and d = 3000 gives 2.41, so level 2.
      int lod = 0;
      if (d * fieldOfView >= 100.0f)
        lod = std::clamp(RoundToInt(std::log2(std::max(camera->Near(), d) / side) - 0.5f), 0, WaterMaxLevel);
      GenerateWaterMesh(lod);
      LightList lights;
      scene.SelectLights(centre, radius, lights);
      PROFILE_SCOPE(mjPrp, "land");
      WaterDrawTask task(-1, *this, *segment, &scene, centre, x, z, lod, d, lights);
      task.Run(nullptr, 0);
    }
  }
  _engine->EndSingleThreadBatch();
}

// ---- shadow cascades and the viewer's selection ----

void Landscape::DrawShadowCascades(Scene &scene, DrawPassLists &passes) {
  PROFILE_SCOPE(sssmC, "*");
  if (!_engine) return;
  // Without shadow buffers the engine is told that there is no shadow map, and no cascade is
  // begun.
  if (!_engine->DrawsShadowBuffers()) {
    _engine->NoShadowMap();
    return;
  }
  const float d = GShadowDistance;
  // Each cascade reaches a third as far as the one before: a distance of 270 gives 270, 90, 30, 10
  // and 0. Cascade i covers splits[i + 1] to splits[i], which is why there are five bounds for
  // four cascades.
  const float splits[5] = {d, d / 3.0f, d / 9.0f, d / 27.0f, 0.0f};
  GFrameFunctions->BeginEvent(CascadeMarkerColor, "sssmC");
  // Runs from the nearest cascade, 3, to the farthest, 0. The engine is told which one is first
  // and which is last, so a change of order or count must change both tests.
  for (int i = 3; i >= 0; --i) {
    const float nearest = scene.CascadeNearestDepth(passes, i);
    const bool first = i == 3;
    _engine->BeginShadowCascade(nearest, i, splits[i], first);
    scene.DrawShadowMapCascade(passes, i);
    _engine->EndShadowCascade(splits[i + 1], splits[i], first, i == 0);
  }
  GFrameFunctions->EndEvent();
}

void Landscape::ShowSelection(const AutoArray<SelectionEntry> &entries) {
  PROFILE_SCOPE(arrow, "other");
  Scene *scene = dynamic_cast<Scene *>(GScene);
  // With diagnostic objects already in the scene nothing happens at all: no arrows are added and
  // the script variable keeps its earlier value.
  if (!scene || scene->DiagObjects().Size() > 0) return;
  GameArrayType selected;
  for (int i = 0; i < entries.Size(); ++i) {
    Object *object = FindObjectByIdNear(entries[i].id, entries[i].position).GetLink();
    // An entry whose object cannot be found is left out of both the arrows and the script array,
    // so the array may be shorter than entries.
    if (!object) continue;
    if (Ref<SelArrow> arrow = scene->NewSelArrow()) {
      Matrix3P orientation;
      orientation.SetRotationX(SelectionArrowTurn);
      arrow->SetOrientation(orientation);
      const LODShapeWithShadow *model = object->GetShape();
      const LODShapeWithShadow *arrowModel = arrow->GetShape();
      // The arrow is lifted by both radii, so the two bounding spheres just touch: 4 m and 1 m
      // raise it by 5 m. A missing shape counts as zero.
      const float raise = (model ? model->_boundingSphere : 0.0f) + (arrowModel ? arrowModel->_boundingSphere : 0.0f);
      arrow->SetPosition(object->Position() + Vector3P(0, raise, 0));
      scene->AddDiagObject(arrow, false);
    }
    // Added even when no arrow could be made, so the script array does not depend on the drawing.
    selected.Add(ObjectScriptValue(object));
  }
  // An empty selection is stored as an empty array, which replaces the previous one. Without a
  // world or a mission namespace the arrows still show, but nothing is stored.
  if (World *world = _world)
    if (GameDataNamespace *space = world->GetMissionNamespace())
      GlobalGameState().VarSet("qvx_tervalon_selection", GameValue(selected), true, false, space);
}
