#pragma once
// What drawing the landscape shares: the switch of its diagnostic lines and
// the micro jobs that draw one segment. The terrain drawing makes such a job
// on the spot, runs it at once on its own thread (job index -1) and
// destroys it.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/Multicore/jobs.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/lights.hpp"

class AbstractScene;
class LandSegment;
class Shape;
class VertexBuffer;
class WaterSegment;

// Whether the landscape's draws write their diagnostic lines ("Draw water
// segment ..."); off unless a debugging view turns it on.
bool DrawLandscapeDiagnostics();
void SetDrawLandscapeDiagnostics(bool on);
// Whether segments beyond the near-detail distance draw their reduced
// sections (on unless a debugging view turns it off).
bool DrawLandscapeFarReduced();
void SetDrawLandscapeFarReduced(bool on);
// Whether every pass, not only the colour passes, draws the terrain with
// the lights chosen from the scene (off unless a debugging view turns it on).
bool LandscapeLightsOnAllPasses();
void SetLandscapeLightsOnAllPasses(bool on);
// The switch that disables the ground clutter (off).
bool GroundClutterDisabled();
void SetGroundClutterDisabled(bool on);

// Landscape::Draw's flags: only the shadows are drawn (no terrain colour,
// shore or water).
constexpr int LandDrawShadowsOnly = 1;
// Landscape::DrawClutterStep's steps.
enum LandClutterStep { LandClutterColour, LandClutterDepth, LandClutterEnd };

// The view rectangle of cells of cellSize for the distance (the scene's
// GetViewRectangle), aligned outwards to whole segments of size cells:
// x without an offset, z with offset.
void AlignRectToSegments(GridRect &rect, const AbstractScene &scene, float distance, float cellSize, int size,
                         int offset);

// Draws one level of one land segment on the thread of its job index. It
// holds counted references on the level's terrain vertex buffer and, for
// colour passes, on its road vertex buffer, not on the segment: the caller
// runs it at once while the cache keeps the segment.
class Landscape::LandDrawTask : public IMicroJob {
public:
  LandDrawTask(int jobIndex, Landscape &landscape, LandSegment &segment, int x, int z,
               const SegmentDrawFrame &frame, int lod, float distance, const LightList &lights);
  ~LandDrawTask() override;
  LandDrawTask(const LandDrawTask &) = delete;
  LandDrawTask &operator=(const LandDrawTask &) = delete;

  // Opens the engine's command buffer of the job index for the thread,
  // draws the segment into it and closes it; a level without a terrain
  // vertex buffer draws nothing.
  void Run(MicroJobContext *context, int32_t threadIndex) override;

  VertexBuffer *GetTerrainBuffer() const { return _terrainBuffer; }
  VertexBuffer *GetRoadBuffer() const { return _roadBuffer; }

private:
  int _jobIndex;
  Landscape &_landscape;
  LandSegment &_segment;
  int _x, _z;
  const SegmentDrawFrame &_frame;
  int _lod;
  float _distance;
  LightList _lights;
  Ref<VertexBuffer> _terrainBuffer, _roadBuffer;
};

// Draws one water segment inside a command buffer of its own. From its
// construction to its destruction it holds one use of the land cache's
// water mesh of its level (the mesh's interlocked reference count), so the
// mesh outlives the draw even when the cache lets it go meanwhile. The
// segment and the scene are not counted: the caller keeps them.
class Landscape::WaterDrawTask : public IMicroJob {
public:
  WaterDrawTask(int jobIndex, Landscape &landscape, const WaterSegment &segment, AbstractScene *scene,
                const Vector3P &position, int x, int z, int lod, float distance, const LightList &lights);
  ~WaterDrawTask() override;
  WaterDrawTask(const WaterDrawTask &) = delete;
  WaterDrawTask &operator=(const WaterDrawTask &) = delete;

  // Opens the engine's command buffer of the job index for the thread,
  // draws the segment into it and closes it with an empty name.
  void Run(MicroJobContext *context, int32_t threadIndex) override;

private:
  int _jobIndex;
  Landscape &_landscape;
  const WaterSegment &_segment;
  AbstractScene *_scene;
  Vector3P _position;
  int _x, _z, _lod;
  float _distance;
  LightList _lights;
  Ref<Shape> _waterMesh;
};
