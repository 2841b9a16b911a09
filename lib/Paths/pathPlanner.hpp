#pragma once
// The strategic planner of an AI unit: a coarse route over land squares and
// road elements from the unit's position to a wanted position, kept as a
// list of plan points. The search runs in slices of 0.003 s, one slice per
// ProcessPlanning, so one search spreads over several AI steps. Nearby
// destinations (within two land squares, for vehicles that neither fly nor
// sail) and mode 3 get the direct plan {from, to} without a search.
//
// Main thread only.
#include <memory>

#include "El/Enum/enumNames.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "lib/Paths/plannerSearch.hpp"

enum PlanPointMode : int32_t { PlanMove = 0, PlanOnRoad = 1 };
// {0, "MOVE"}, {1, "ROAD"} and the end row.
extern const EnumNameEntry PlanPointModeNames[3];

struct PlanPoint : public SerializeClass {
  PlanPointMode _mode = PlanMove;
  Vector3P _pos{0, 0, 0};
  float _cost = 0; // from the start of the search; 0 in a direct plan

  PlanPoint() = default;
  PlanPoint(PlanPointMode mode, const Vector3P &pos, float cost) : _mode(mode), _pos(pos), _cost(cost) {}
  PlanPoint(const PlanPoint &) = default;
  PlanPoint &operator=(const PlanPoint &) = default;
  ~PlanPoint() override = default;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

class IAIPathPlanner : public SerializeClass {
public:
  ~IAIPathPlanner() override = default;
  virtual void ClearPlan() = 0;
  virtual bool IsPlanning() const = 0;
  virtual int GetPlanSize() const = 0;
  virtual float GetPlanCost() const = 0;
  virtual int FindNearestPlanIndex(const Vector3P &pos) const = 0;
  virtual bool GetPlanPosition(int index, Vector3P &out) const = 0;
  virtual PlanPointMode GetPlanMode(int index) const = 0;
  virtual bool IsSquareInPlan(int x, int z, int from, int to) const = 0;
  virtual bool StartPlanning(int mode, EntityAI *vehicle, const Vector3P &from, const Vector3P &to) = 0;
  virtual void StopPlanning() = 0;
  virtual bool ProcessPlanning() = 0;
  virtual const Vector3P &GetDestination() const = 0;
  virtual Vector3P GetSearchPosition() const = 0;
  virtual void GetOpenPositions(AutoArray<Vector3P> &out) const = 0;
  virtual void GetClosedPositions(AutoArray<Vector3P> &out) const = 0;
};

class AIPathPlanner final : public IAIPathPlanner {
public:
  // The exposure from which a square does not serve as a substitute start
  // or goal.
  static constexpr float UsableExposureLimit = 10000.0f;
  static constexpr float SliceTimeLimit = 0.003f;
  // The planning mode that always gets the direct plan.
  static constexpr int DirectPlanMode = 3;
  // Rings searched around an unusable start or goal square.
  static constexpr int UsableSquareRings = 9;

  AIPathPlanner(PlannerCostFunction function, void *context);
  AIPathPlanner(const AIPathPlanner &) = delete;
  AIPathPlanner &operator=(const AIPathPlanner &) = delete;
  ~AIPathPlanner() override;

  // "Plan" (the points) and "destination"; a loaded planner runs no search.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // Empties the plan, zeroes the destination and clears the planning flag;
  // a running search stays.
  void ClearPlan() override;
  bool IsPlanning() const override { return _planning; }
  int GetPlanSize() const override { return _plan.Size(); }
  // The last point's cost; 0 for an empty plan.
  float GetPlanCost() const override;
  // The index from which the owner continues along the plan: the point after
  // the end of the plan segment nearest to pos (horizontally), clamped to
  // the plan; -1 for an empty plan.
  int FindNearestPlanIndex(const Vector3P &pos) const override;
  // The point of the index clamped to the plan; true when it is the last.
  // An empty plan gives the destination and true.
  bool GetPlanPosition(int index, Vector3P &out) const override;
  // The point's mode; outside the plan "Out of plan" is reported and Move
  // answered.
  PlanPointMode GetPlanMode(int index) const override;
  // Whether a point of index from..to lies in land square (x, z); false
  // unless 0 <= from <= to < size.
  bool IsSquareInPlan(int x, int z, int from, int to) const override;
  // Starts a search (true) or makes the direct plan (true); false when no
  // plan can be made: no vehicle, a position that is not a number, or no
  // usable square near an impassable start or goal. A false answer leaves
  // the plan as it was.
  bool StartPlanning(int mode, EntityAI *vehicle, const Vector3P &from, const Vector3P &to) override;
  void StopPlanning() override;
  // One slice: true while the search goes on and when it ended with a plan
  // (IsPlanning then reads false); false when it failed (open list empty,
  // node budget reached, vehicle gone), the plan left as it was.
  bool ProcessPlanning() override;
  const Vector3P &GetDestination() const override { return _destination; }
  Vector3P GetSearchPosition() const override;
  void GetOpenPositions(AutoArray<Vector3P> &out) const override;
  void GetClosedPositions(AutoArray<Vector3P> &out) const override;

  // ---- the search's helpers ----
  // The heuristic's seconds per square, sampled along the straight line
  // from the start to the goal square.
  float EstimateCostPerSquare(int sx, int sz, int gx, int gz) const;
  // (x, z) when usable, else the first usable square of rings 1 to 9 around
  // it; false, (x, z) unchanged, when there is none.
  bool FindUsableSquare(int &x, int &z, float exposureLimit) const;
  // On the map, passable without road, and exposed below the limit.
  bool IsUsableSquare(int x, int z, float exposureLimit) const;
  // The exposure of the square in the vehicle's side's exposure map; 0
  // (reported) without a centre.
  float GetExposure(int x, int z) const;

  // For tests: the running search (null when none), its nodes expanded and
  // its node budget.
  const PlannerSearch *GetSearch() const { return _search.get(); }
  int GetExpandedNodes() const { return _expanded; }
  float GetNodeBudget() const { return _nodeBudget; }
  float GetCostPerSquare() const { return _costPerSquare; }

private:
  float Cost(int x, int z) const { return _function(x, z, false, true, 0, _context); }
  void MakeDirectPlan(const Vector3P &from, const Vector3P &to);
  void TakePlan(const PlannerNode &goal);

  AutoArray<PlanPoint> _plan;
  Vector3P _destination{0, 0, 0};
  std::unique_ptr<PlannerSearch> _search;
  int _expanded = 0;
  float _nodeBudget = 0;
  float _costPerSquare = 0;
  bool _planning = false;
  PlannerCostFunction _function;
  void *_context;
  SoftLink<EntityAI> _vehicle;
};

// A planner with the owner's cost function and context.
std::unique_ptr<IAIPathPlanner> CreateAIPathPlanner(PlannerCostFunction function, void *context);
