#pragma once
// The mind of one AI unit, in the least form the rest of the engine reads:
// the vehicle the unit sits in. Weakly linkable (the interface's selection
// and teams hold units by weak links). Beside it the least group (its
// units, leader and network identity) and the least target record.
#include "Es/Containers/refArray.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Network/networkObject.hpp"
#include "lib/Objects/object.hpp"

class AIGroup;
class AIBrain;

// A side centre, in the least form the hit reactions read: its side and
// its friendship to the other sides.
class AICenter : public RefCount {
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
  bool IsFriendly(int side) const { return !IsEnemy(side); }

private:
  int _side;
  float _friendship[SideCount];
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

// A group of AI units, in the least form: its units, its leader, its
// identity in the centre and on the network. A network object, so script
// values hold it by a permanent link and saves name it by its network id.
class AIGroup : public NetworkObject {
public:
  AIGroup();
  ~AIGroup() override;
  AIGroup(const AIGroup &) = delete;
  AIGroup &operator=(const AIGroup &) = delete;
  // Adds a unit to the group and points it here.
  void AddUnit(AIBrain *unit) {
    unit->SetGroup(this);
    _units.Add(unit);
  }
  int NUnits() const { return _units.Size(); }
  AIBrain *GetUnit(int i) const { return _units[i]; }
  // The group's leader unit; null when it has none (or the unit is gone).
  AIBrain *Leader() const { return _leader.GetLink(); }
  void SetLeader(AIBrain *unit) { _leader = unit; }
  // The side centre the group belongs to; null for none.
  AICenter *GetCenter() const { return _center.GetRef(); }
  void SetCenter(AICenter *center) { _center = center; }
  // The group's number in its centre (0 for none).
  int GetId() const { return _id; }
  void SetId(int id) { _id = id; }
  // The name messages and script texts show; set by whoever names the
  // group, the address of the group until then.
  RString GetDebugName() const override;
  void SetDebugName(const RString &name) { _name = name; }
  // The group's reaction to danger of the kind; sender and cause may be
  // null.
  virtual void ReactToDanger(int kind, AIBrain *sender, Object *cause) {}

  // A reference to the group: the side of its centre ("side", 4 without
  // one) and its number ("idGroup"); LoadRef finds the existing group with
  // both, null when none has them.
  [[nodiscard]] LSError SaveRef(ParamArchive &ar);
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
  Ref<AICenter> _center;
  RefArray<AIBrain> _units;
  LLink<AIBrain> _leader;
  int _id = 0;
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
