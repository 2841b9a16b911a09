// A path archive of any shape loaded in both passes; afterwards every
// segment, cost, position, speed and steering query runs on the result at
// positions and costs around its points.
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Paths/path.hpp"

namespace {

void RunPathQueries(Path &path, const Vector3P &pos, float cost) {
  (void)path.FindNext(pos, false);
  (void)path.FindNext(pos, true);
  (void)path.FindIndexByCost(cost);
  path.SetReachedCost(path.CostAtPosition(pos, true));
  (void)path.CostAtPosition(pos, false);
  (void)path.NearestPosition(pos);
  (void)path.NearestPositionXZ(pos);
  (void)path.PosAtCost(cost);
  (void)path.SpeedAtCost(cost);
  (void)path.End();
  (void)path.EndCost();
  Ref<PathAction> action;
  SoftLink<Object> house;
  (void)path.SteerPosition(cost + 2.0f, 3.0f, pos, cost, &action, &house);
  (void)path.SteerPosition(cost, 0.0f, pos, cost);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzLoadArchiveAtTime(100000, data, size, [](ParamArchiveLoad &ar) {
    Path path;
    if (path.Serialize(ar) == LSOK) {
      ar.SetPass(2);
      (void)path.Serialize(ar);
    }
    RunPathQueries(path, Vector3P(0, 0, 0), 0.0f);
    for (int i = 0; i < path.Size() && i < 8; ++i) {
      RunPathQueries(path, path[i]._pos + Vector3P(0.5f, 1.0f, -0.5f), path[i]._cost);
      RunPathQueries(path, path[i]._pos, path[i]._cost * 0.5f - 1.0f);
    }
    path.Clear();
    RunPathQueries(path, Vector3P(1, 2, 3), 4.0f);
  });
}
