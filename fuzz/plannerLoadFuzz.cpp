// A saved unit's "Planner" of any shape loaded in both passes; afterwards the
// plan queries run on the result at and around its points.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Paths/pathPlanner.hpp"

namespace {

float NoCost(int, int, bool, bool, float, void *) { return 1e30f; }

class PlannerHolder : public SerializeClass {
public:
  LSError Serialize(ParamArchive &ar) override { return ar.SerializeObject("Planner", planner, 1); }
  AIPathPlanner planner{&NoCost, nullptr};
};

// A square near the coordinate, for the square queries.
int SquareNear(float coordinate) {
  return std::isfinite(coordinate) ? int(std::clamp(coordinate, -1e6f, 1e6f)) : 0;
}

void RunPlanQueries(const AIPathPlanner &planner, const Vector3P &pos, int index) {
  (void)planner.FindNearestPlanIndex(pos);
  Vector3P out;
  (void)planner.GetPlanPosition(index, out);
  if (index >= 0 && index < planner.GetPlanSize()) (void)planner.GetPlanMode(index);
  const int x = SquareNear(pos.X()), z = SquareNear(pos.Z());
  (void)planner.IsSquareInPlan(x, z, 0, index);
  (void)planner.IsSquareInPlan(x, z, index, planner.GetPlanSize() - 1);
  (void)planner.GetPlanCost();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzLoadArchiveAtTime(100000, data, size, [](ParamArchiveLoad &ar) {
    PlannerHolder holder;
    if (holder.Serialize(ar) == LSOK) {
      ar.SetPass(2);
      (void)holder.Serialize(ar);
    }
    const AIPathPlanner &planner = holder.planner;
    RunPlanQueries(planner, planner.GetDestination(), -1);
    for (int i = 0; i < planner.GetPlanSize() && i < 8; ++i) {
      Vector3P point;
      (void)planner.GetPlanPosition(i, point);
      RunPlanQueries(planner, point, i);
      RunPlanQueries(planner, point + Vector3P(3, 0, -2), i + 1);
    }
  });
}
