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
class Shape;
class WaterSegment;

// Whether the landscape's draws write their diagnostic lines ("Draw water
// segment ..."); off unless a debugging view turns it on.
bool DrawLandscapeDiagnostics();
void SetDrawLandscapeDiagnostics(bool on);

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
