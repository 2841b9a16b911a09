#pragma once
// Drawing the ground clutter: the choice of model levels by distance and
// the micro job that draws the clutter of one land square.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/Multicore/jobs.hpp"

class AbstractScene;
class Camera;
class GroundClutterCache;
class Landscape;
struct ClutterInfo;

// The clutter distance of a terrain grid setting: clutterDist on a 12.5 m
// grid, further on finer grids (3.535534 / sqrt(grid) x clutterDist).
float ClutterDrawDistance(float terrainGrid, float clutterDist);
// The finest model levels left out at a scene complexity.
int ClutterLevelsToSkip(float sceneComplexity);

// The model levels of a type that are drawn: the first one and how many.
struct ClutterLevels {
  int first = 0, count = 0;
  bool Any() const { return count > 0; }
};
// With n resolution levels: first = min(skip, n - 1), count = n - skip but
// at least 1; none without a model or resolution levels.
ClutterLevels ClutterLevelRange(const ClutterInfo &type, int skip);
// The largest index whose threshold (squared distances, ascending) is not
// above distance2; 0 when none is.
int FindLevelByDistance(const float *thresholds, int count, float distance2);

// How far the instances of a type reach, by their random byte 3: the
// squared draw distance L^2 = ((near + (far - near) b / 255) d)^2, near and
// far the type's draw distances over d (at most 0.5 and 1), and 2 / L.
struct ClutterReach {
  float reach2[256];
  float twoOverReach[256];
  static ClutterReach Of(const ClutterInfo &type, float distance);
};

// What every job of a frame's clutter draw reads; built on the main thread
// before the jobs are made and read-only while they run.
struct ClutterDrawShared {
  AbstractScene *scene = nullptr;
  const Camera *camera = nullptr;
  const Landscape *landscape = nullptr;
  const GroundClutterCache *cache = nullptr;
  // The draw distance and the smallest squared distance a draw is given.
  float distance = 0;
  float minDistance2 = 0;
  Matrix4P invTransform = MIdentity;
  // The direction towards the main light.
  Vector3P sunDirection{0, 1, 0};
  // Whether a type of the landscape blends its alpha: every square then
  // draws far to near.
  bool depthSorted = false;
  // Per present type: its reach, its drawn levels, the first of its level
  // bins and the first of its thresholds (one per drawn level).
  const ClutterReach *reach = nullptr;
  const ClutterLevels *levels = nullptr;
  const int *binStart = nullptr;
  const float *thresholds = nullptr;
  int typeCount = 0;
  int binCount = 0;
  // The order of the terrain cells: each axis from the far side of the
  // view towards the camera, z outer when zOuter.
  bool zOuter = false;
  bool xDown = false, zDown = false;
  int cellsPerSquare = 1;
  float terrainGrid = 1, landGrid = 1;
};

// Draws the clutter of one land square (x, z) into the command buffer of
// the worker that runs it. Made on the main thread, where it also asks for
// the model levels its cells may need.
class DrawClutter : public IMicroJob {
public:
  // The batch of records handed to one draw.
  static constexpr int BatchSize = 128;

  DrawClutter(int jobIndex, const ClutterDrawShared &shared, int squareX, int squareZ);
  void Run(MicroJobContext *context, int32_t worker) override;

  int JobIndex() const { return _jobIndex; }
  // The camera's distance to the square: along z when the camera lies
  // outside the square's z extent, else along x when outside in x, else 0.
  float Gap() const { return _gap; }

private:
  // Calls visit(cell x, cell z) for the terrain cells of the square in the
  // draw order.
  template <class Visit> void ForEachCell(Visit &&visit) const;
  // Asks for the level of every type of the cells that may be drawn at the
  // square's gap and every coarser drawn level.
  void RequestLevels() const;
  // The index of a type among the cache's present types; -1 when missing.
  int PresentIndex(const ClutterInfo *type) const;

  int _jobIndex;
  const ClutterDrawShared &_shared;
  int _squareX, _squareZ;
  float _gap = 0;
};
