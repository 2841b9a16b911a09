#pragma once
// The mind of one AI unit, in the least form the rest of the engine reads:
// the vehicle the unit sits in. Weakly linkable (the interface's selection
// and teams hold units by weak links). Beside it the side centres with
// their target knowledge and groups, the groups (network objects) with their
// waypoints and mission machines, and the least target record.
#include <memory>
#include <vector>

#include "Es/Containers/refArray.hpp"
#include "Es/Types/gameTime.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Buildings/fsm.hpp"
#include "lib/Network/networkObject.hpp"
#include "lib/Objects/object.hpp"

class AIGroup;
class AIBrain;

// What a side centre knows of one target: the object, the side and type it
// is known as, where and when it was last seen, and whether it is known
// destroyed or vanished.
struct AITargetInfo {
  // The knowledge keeps full accuracy this long after the last sight, then
  // fades to nothing over FadeSeconds.
  static constexpr float FullSeconds = 2.0f, FadeSeconds = 7200.0f;

  SoftLink<Object> idExact;
  int side = 4;
  Ref<EntityType> type;
  Vector3P position{0, 0, 0};
  Time lastSeen;
  bool destroyed = false;
  bool vanished = false;

  // 1 for FullSeconds after the last sight, then falling linearly to 0
  // (reached at 7202 s and after).
  float Freshness(Time now) const {
    const float age = now.SecondsSince(lastSeen);
    if (age > FullSeconds + FadeSeconds) return 0.0f;
    const float value = 1.0f - (age - FullSeconds) / FadeSeconds;
    return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
  }
  // The side the record stands for: civilian once known destroyed.
  int GetSide() const { return destroyed ? 3 : side; }
};

// A side centre, in the least form the hit reactions and triggers read: its
// side, its friendship to the other sides, its target database and its
// groups by id.
class AICenter : public RemoveLLinks {
public:
  static constexpr int SideCount = 8;
  // Side 5 counts as enemy to every centre, side 6 as friend.
  static constexpr int SideEnemy = 5, SideFriendly = 6;

  explicit AICenter(int side = 0) : _side(side) {
    for (float &f : _friendship) f = 1.0f;
  }
  int GetSide() const { return _side; }
  void SetFriendship(int side, float value) {
    if (side >= 0 && side < SideCount) _friendship[side] = value;
  }
  float GetFriendship(int side) const { return side >= 0 && side < SideCount ? _friendship[side] : 1.0f; }
  // Friendship to the side below 0.6 (always for side 5).
  bool IsEnemy(int side) const { return side == SideEnemy || (side != SideFriendly && GetFriendship(side) < 0.6f); }
  // Friendship to the side at least 0.6 (always for side 6).
  bool IsFriendly(int side) const { return !IsEnemy(side); }

  // ---- target database ----
  AutoArray<AITargetInfo> &Targets() { return _targets; }
  const AutoArray<AITargetInfo> &Targets() const { return _targets; }
  // The record of the object; null when the centre knows nothing of it.
  const AITargetInfo *FindTargetInfo(const Object *object) const {
    if (!object) return nullptr;
    for (int i = 0; i < _targets.Size(); ++i)
      if (_targets[i].idExact.GetLink() == object) return &_targets[i];
    return nullptr;
  }

  // ---- groups ----
  // The highest group id a centre holds: ids come from saves and peers.
  static constexpr int MaxGroupId = 65535;
  // Adds the group under the id (0: one above the highest in use) and
  // points it here; false (nothing added) for an id outside 0..MaxGroupId.
  bool AddGroup(AIGroup *group, int id = 0);
  // The group of the id; null when there is none.
  AIGroup *GetGroup(int id) const {
    return id >= 1 && id <= _groups.Size() ? _groups[id - 1].GetRef() : nullptr;
  }
  int NGroupSlots() const { return _groups.Size(); }

private:
  int _side;
  float _friendship[SideCount];
  AutoArray<AITargetInfo> _targets;
  RefArray<AIGroup> _groups;
};

// A radio channel units speak on, in the least form: its identity only.
class RadioChannel : public RefCount {};

class AIBrain : public RemoveLLinks {
public:
  // The vehicle the unit sits in; null while it is on foot.
  Object *GetInVehicle() const { return _inVehicle.GetLink(); }
  void SetInVehicle(Object *vehicle) { _inVehicle = SoftLink<Object>(vehicle); }
  bool IsInVehicle() const { return _inVehicle.NotNull(); }
  // The unit's person.
  Object *GetPerson() const { return _person.GetLink(); }
  void SetPerson(Object *person) { _person = SoftLink<Object>(person); }
  // The vehicle the unit sits in, or its person when on foot.
  Object *GetVehicle() const { return IsInVehicle() ? GetInVehicle() : GetPerson(); }
  // The group the unit belongs to; null for none. The group keeps the
  // brain; the brain only points back.
  AIGroup *GetGroup() const { return _group; }
  void SetGroup(AIGroup *group) { _group = group; }
  // The radio channel on which the unit is speaking now, other than the
  // excluded one; null while it speaks on none (always, until the radio
  // exists).
  virtual RadioChannel *GetSpeakingChannel(const RadioChannel *excluded = nullptr) const { return nullptr; }
  // The side the unit fights for (4: unknown).
  int GetSide() const { return _side; }
  void SetSide(int side) { _side = side; }
  // Whether the unit counts the side as enemy: "ENEMY" (5) always, and
  // each of the fighting sides (EAST 0, WEST 1, GUER 2) other than its own
  // while it fights for one of them.
  virtual bool IsEnemy(int side) const {
    if (side == 5) return true;
    const bool fighting = _side >= 0 && _side <= 2;
    return fighting && side >= 0 && side <= 2 && side != _side;
  }

  // The brain's state value (what each value means is the AI's).
  int GetState() const { return _state; }
  void SetState(int state) { _state = state; }
  // Whether the brain knows any target yet.
  virtual bool HasTarget() const { return false; }
  // Adds the object to the unit's target knowledge; the units' knowledge
  // fills it in. hasPosition false stands for no position.
  virtual void AddTarget(Object *object, float accuracy, float sideAccuracy, float delay, const Vector3P &position,
                         bool hasPosition, float posError, float timeout) {}
  // The unit's reaction to danger of the kind at the position; cause may be
  // null.
  virtual void ReactToDanger(int kind, const Vector3P &position, Object *cause, bool tellGroup) {}
  // The unit's ability of a kind (0..1).
  virtual float GetAbility(int kind) const { return 1.0f; }

private:
  int _state = 0;
  SoftLink<Object> _inVehicle;
  SoftLink<Object> _person;
  AIGroup *_group = nullptr;
  int _side = 4;
};

// A waypoint of a group, as far as triggers read it: the synchronisations
// it takes part in.
struct AIWaypoint {
  AutoArray<int> synchronizations;
  bool IsSynchronizedWith(int id) const {
    for (int i = 0; i < synchronizations.Size(); ++i)
      if (synchronizations[i] == id) return true;
    return false;
  }
};

// A group of AI units, in the least form: its unit slots (a slot may be
// empty), its leader, its centre and id, its waypoints and the stack of its
// mission machines. A network object, so script values hold it by a
// permanent link and network messages name it by its network id.
class AIGroup : public NetworkObject {
public:
  AIGroup();
  ~AIGroup() override;
  AIGroup(const AIGroup &) = delete;
  AIGroup &operator=(const AIGroup &) = delete;
  // Adds a unit in a new slot and points it here.
  void AddUnit(AIBrain *unit) {
    unit->SetGroup(this);
    _units.Add(unit);
  }
  // Puts a unit (null: empties the slot) in a slot; the slots grow to hold
  // it.
  void SetUnit(int slot, AIBrain *unit);
  // The number of unit slots; GetUnit gives null for an empty one.
  int NUnits() const { return _units.Size(); }
  AIBrain *GetUnit(int i) const { return i >= 0 && i < _units.Size() ? _units[i].GetRef() : nullptr; }
  // The number of occupied slots.
  int CountUnits() const {
    int count = 0;
    for (int i = 0; i < _units.Size(); ++i) count += _units[i] ? 1 : 0;
    return count;
  }
  AIBrain *Leader() const { return _leader.GetLink(); }
  void SetLeader(AIBrain *leader) { _leader = leader; }
  // The side centre the group belongs to; null for none.
  AICenter *GetCenter() const { return _center.GetLink(); }
  // The group only points to its centre (the world owns centres, and a
  // centre holds its groups).
  void SetCenter(AICenter *center) { _center = center; }
  // The id of the group in its centre (1 and up; 0 for none).
  int ID() const { return _id; }
  void SetID(int id) { _id = id; }
  // The name messages and script texts show; set by whoever names the
  // group, the address of the group until then.
  RString GetDebugName() const override;
  void SetDebugName(const RString &name) { _name = name; }
  // The group's reaction to danger of the kind; sender and cause may be
  // null.
  virtual void ReactToDanger(int kind, AIBrain *sender, Object *cause) {}

  AutoArray<AIWaypoint> &Waypoints() { return _waypoints; }
  const AutoArray<AIWaypoint> &Waypoints() const { return _waypoints; }
  // The current mission machine: the top of the mission stack; null when
  // the stack is empty.
  FSM *GetCurrentMission() const { return _missions.empty() ? nullptr : _missions.back().get(); }
  void PushMission(std::unique_ptr<FSM> mission) { _missions.push_back(std::move(mission)); }
  void PopMission() {
    if (!_missions.empty()) _missions.pop_back();
  }

  // A reference to the group in a saved game: its centre's side and its
  // id.
  [[nodiscard]] LSError SaveRef(ParamArchive &ar);
  // The group a reference names through the world's centres; null when it
  // names none.
  static AIGroup *LoadRef(ParamArchive &ar);

  // ---- network object ----
  ObjectId GetObjectId() const override { return ObjectId(); }
  bool IsUnloadable() const { return false; }
  NetworkId GetNetworkId() const override { return _networkId; }
  void SetNetworkId(const NetworkId &id) override { _networkId = id; }
  Vector3P GetPosition() const override { return Vector3P(0, 0, 0); }
  bool IsLocal() const override { return _local; }
  void SetLocal(bool local) override { _local = local; }

private:
  LLink<AICenter> _center;
  RefArray<AIBrain> _units;
  LLink<AIBrain> _leader;
  int _id = 0;
  AutoArray<AIWaypoint> _waypoints;
  std::vector<std::unique_ptr<FSM>> _missions;
  RString _name;
  NetworkId _networkId;
  bool _local = true;
};

// A target record: what a unit knows of one object, in the least form the
// scripts read: the object it stands for (a soft link, locked while the
// record lives). Weakly linkable: script values and assignments hold
// records by weak links.
class Target : public RemoveLLinks {
public:
  explicit Target(Object *object);
  ~Target() override;
  Target(const Target &) = delete;
  Target &operator=(const Target &) = delete;
  // The object; null once it is gone.
  Object *GetObject() const { return _object.GetLink(); }
  // The object's debug name; the record's address text without one.
  RString GetDebugName() const;

  // A reference to the record: the reference of its object; LoadRef finds
  // the first existing record of the object it names, null when none.
  [[nodiscard]] LSError SaveRef(ParamArchive &ar);
  static Target *LoadRef(ParamArchive &ar);

private:
  SoftLink<Object> _object;
};
