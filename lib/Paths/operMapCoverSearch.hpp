#pragma once
// The cover search of the operative map: the path search over the same
// nodes and costs that, on its way, collects the cover points near a
// centre that shield the unit from two positions, ends once enough are
// known or the way grows too dear, continues in a second phase from where
// the cost budget runs out, and finally scores the candidates and offers
// them to the unit until it takes one.
#include <memory>

#include "Es/Containers/array.hpp"
#include "lib/Paths/operMapSearch.hpp"

class AIBrain;

// Source position and text of the search's log line.
namespace OperCoverSource {
constexpr const char *LateFullCoverMessage = "Late full cover detection";
} // namespace OperCoverSource

// Scoring of cover candidates: weights by cover type, of the cost
// difference, the type, the lack of coverage, the candidate's cost, a
// penalty unit and a metre to the formation position.
namespace OperCoverScore {
constexpr float TypeWeights[NCoverTypes] = {0.0f, 0.0f, 0.1f, 2.2f, 0.5f, 0.6f, 2.7f, 0.45f, 1.6f, 2.5f};
constexpr float CostDifference = 1.0f, Type = 0.3f, LackOfCoverage = 5.0f, CandidateCost = 1.0f;
constexpr float Penalty = 0.1f, FormationDistance = 0.1f;
} // namespace OperCoverScore

// The search's interface: the operative map's, with the cover candidates.
class AStarCoverContext : public IAStarOperative {
public:
  const ASOCoverCandidate *GetCandidate(int index) const override {
    return index >= 0 && index < _candidates.Size() ? &_candidates[index] : nullptr;
  }
  int GetCandidateCount() const override { return _candidates.Size(); }

protected:
  AutoArray<ASOCoverCandidate> _candidates;
};

// The moves of the path search; near the centre and while the cost is
// below the maximum, the estimate counts half, so the search spreads there.
struct ASOCoverCostFunctions : ASOCostFunctions {
  float _maxCost = 0;
  float _radius = 0;
  int _centreX = 0, _centreZ = 0;

  ASOCoverCostFunctions() = default;
  ASOCoverCostFunctions(OperMap *map, float maxCost, float radius, int centreX, int centreZ)
      : ASOCostFunctions(map), _maxCost(maxCost), _radius(radius), _centreX(centreX), _centreZ(centreZ) {}
  float Combined(float g, const ASOField &from, const ASOField &node, const ASOField &destination) const;
};

// The end test of a cover search, which collects the candidates of each
// node it is shown and remembers the destination once reached.
struct AStarCoverEnd {
  int _phase = 0;
  OperMap *_map = nullptr;
  AutoArray<ASOCoverCandidate> *_candidates = nullptr;
  ASOField _destination;
  ASONode *_best = nullptr;
  float _radius = 0;
  Vector3P _p1{0, 0, 0}, _p2{0, 0, 0};
  float _maxCost = 0;
  int _centreX = 0, _centreZ = 0;

  bool IsEnd(ASONode &node);
};

using AStarCoverBase = AStar<ASOField, ASOCoverCostFunctions, ASOReadyFunction, ASOInterruptFunction, AStarCoverEnd,
                             ASOIterator, ASOClosedList, ASOOpenList, ASOParams, AStarCoverContext>;

class AStarCover : public AStarCoverBase {
public:
  // A search from start to destination for cover against P1 and P2
  // within the radius (cells) of the centre cell, up to the maximum cost;
  // phase 1 is the continuation that starts at cost g0.
  AStarCover(OperMap *map, const ASOField &start, const ASOField &destination, const Vector3P &p1,
             const Vector3P &p2, int centreX, int centreZ, float radius, float maxCost, int budget, int phase = 0,
             float g0 = 0);

  // How well the cover point shields against P1 and P2: 0 not at all, 0.8
  // to 1 fully (by the quality of its sides), a share of 0.8 in between.
  static float Coverage(const OperCoverPoint &point, const Vector3P &p1, const Vector3P &p2);
  // The score of a candidate (smaller is better) against the unit's
  // reference positions, with the formation position when given.
  float Score(const OperCoverPoint &point, const ASONode &node, float cost, const Vector3P &a, const Vector3P &b,
              const Vector3P *formation) const;

  bool IsDone() const override { return _done && _secondPhaseFinished; }
  bool IsFound() const override { return _end._best != nullptr; }
  ASONode *GetResult() const override { return _end._best; }
  int Process(const ASOContext &context) override;
  bool OnDone(const ASOContext &context) override;
  ASONode *GetCoverResult(const ASOContext &context, CoverInfo &cover, AIBrain *brain) override;
  RString GetDebugText() const override;
  IAStarOperative *GetSubSearch() const override { return _continuation.get(); }

  int GetPhase() const { return _end._phase; }
  float GetG0() const { return _g0; }
  float GetMaxCost() const { return _end._maxCost; }
  bool IsSecondPhaseFinished() const { return _secondPhaseFinished; }

protected:
  // The candidates worth offering, with their costs.
  struct Scored {
    ASOCoverCandidate candidate;
    float cost = 0;
    float score = 0;
  };
  void CollectOffers(AutoArray<Scored> &offers) const;
  // Whether a global cell lies within the radius of the centre.
  bool WithinRadius(int x, int z) const;

  bool _secondPhaseFinished = false;
  std::unique_ptr<AStarCover> _continuation;
  float _g0 = 0;
  int _budget = ASOInterruptFunction::DefaultBudget;
};
