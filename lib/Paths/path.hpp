#pragma once
// The planned route of one AI unit: points with world positions and
// cumulative costs (expected seconds; 1e20 and above unreachable), the
// cover the route leads to and the marks for planning anew. The operative
// map fills it; the steering of soldiers and vehicles reads it every step.
// Segment i joins point i - 1 to point i. The queries walk the points and
// allocate nothing; on an empty path they answer neutral values (zero
// vectors and costs, or the given position).
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/gameTime.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Buildings/buildingType.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Paths/cover.hpp"

// The kinds of path points (saved by name; also the kind byte of search
// nodes).
enum NodeType { NTRoad = 0, NTBridge, NTHouse, NTGrid, NTError, NNodeTypes };
extern const EnumNameEntry NodeTypeNames[];

// One point of a route.
struct OperInfoResult : public SerializeClass {
  Vector3P _pos{0, 0, 0};
  float _cost = 0.0f;
  // The building the point belongs to (locked while held); null outside.
  SoftLink<Object> _house;
  // The building path point when _house is set.
  int _index = -1;
  // The action that starts or ends here.
  Ref<PathAction> _action;
  int _type = NTGrid;

  OperInfoResult() = default;
  OperInfoResult(const OperInfoResult &other) = default;
  OperInfoResult &operator=(const OperInfoResult &other) = default;
  ~OperInfoResult() override = default;

  // "pos", "cost" and "type" (not written for NTGrid). A type outside the
  // table loads as NTGrid with a report line.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// Whether two path actions belong together: ladder top and bottom, user
// action begin and end, either way round; a first action of another kind
// pairs with anything, none never does; without a second one a first of a
// kind above 3 pairs.
bool PathActionsPair(const PathAction *first, const PathAction *second);

class Path : public AutoArray<OperInfoResult>, public SerializeClass {
public:
  Path() = default;

  // The points go, the cover is none again and the path counts as
  // completed; the replan costs, the search time and the reached cost stay.
  void Clear();
  void SetCover(const CoverInfo &cover, bool openCover);

  // The point ending the segment nearest to the position (1..n-1); a later
  // segment wins over an earlier one at most 0.1 m² nearer. With advance,
  // segments ending below the reached cost are skipped. 0 on an empty path.
  int FindNext(const Vector3P &pos, bool advance) const;
  // The first point 1..n-2 whose cost is at least the cost, else n-1.
  int FindIndexByCost(float cost) const;
  // The cost of the route at the position; with advance, never below the
  // reached cost.
  float CostAtPosition(const Vector3P &pos, bool advance) const;
  Vector3P NearestPosition(const Vector3P &pos) const;
  // Measured in the ground plane; the height is the segment end's.
  Vector3P NearestPositionXZ(const Vector3P &pos) const;
  // Where the route is at the cost, extrapolated beyond the first segment.
  Vector3P PosAtCost(float cost) const;
  // Distance per cost of the segment the cost falls in.
  float SpeedAtCost(float cost) const;
  // How sharply the route turns ahead of the cost: the angle (radians,
  // 0..pi) in the ground plane between the segment the cost falls in and
  // the next one; 0 on the last segment, on a segment without horizontal
  // length and on paths of fewer than 3 points.
  float CurvatureAtCost(float cost) const;
  Vector3P End() const;
  float EndCost() const;
  // The steering target ahead on the route for a unit at pos whose route
  // cost is cost, looking ahead to costLimit and at least distance along
  // the route. The action of the segment (when its ends pair) and the
  // building of its start go to the outputs given.
  Vector3P SteerPosition(float costLimit, float distance, const Vector3P &pos, float cost,
                         Ref<PathAction> *action = nullptr, SoftLink<Object> *house = nullptr) const;

  float GetReachedCost() const { return _reachedCost; }
  // The owner stores the result of a cost query with advance here.
  void SetReachedCost(float cost) { _reachedCost = cost; }
  float GetCostReplan() const { return _costReplan; }
  float GetCostForceReplan() const { return _costForceReplan; }
  void SetReplanCosts(float replan, float forceReplan) {
    _costReplan = replan;
    _costForceReplan = forceReplan;
  }
  Time GetSearchTime() const { return _searchTime; }
  void SetSearchTime(Time time) { _searchTime = time; }
  const CoverInfo &GetCover() const { return _cover; }
  // Takes another object with the same cover as the record's payload.
  void SetCoverPayload(CoverVars *payload) { _cover._payload = payload; }
  bool IsOpenCover() const { return _openCover; }
  bool IsCompleted() const { return _completed; }

  // "Path" (the points), "costReplan" and "costForceReplan" (before
  // version 21 "maxIndex", naming the point whose cost both take),
  // "searchTime", the cover keys, "coverVars", "openCover", "completed".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  float _costReplan = 0.0f;
  float _costForceReplan = 0.0f;
  Time _searchTime;
  float _reachedCost = 0.0f;
  CoverInfo _cover;
  bool _openCover = false;
  bool _completed = true;
};

// The message of one path point (type 111): "pos" and "cost". Nothing sends
// it and it is never saved.
class NetworkMessagePathPoint : public NetworkMessage {
public:
  static constexpr int32_t Type = 111;
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  bool CanBeSaved() const override { return false; }

  Vector3P pos{0, 0, 0};
  float cost = 0.0f;

public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTPathPoint; }
};
