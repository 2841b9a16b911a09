#pragma once
// The target records a group keeps (TargetNormal, made as TargetInGroup),
// the record that answers from the entity itself (TargetMinimal) and the
// least form of the unit's ghost record.
#include <cstdint>

#include "lib/AI/aiBrain.hpp"

class EntityAI;
class EntityAIType;

// The full record: what the group believes of the entity, ageing with time.
class TargetNormal : public Target {
public:
  // The largest unit index "idSeen" may name: the bit array stays at most
  // 1024 bits whatever a saved game lists.
  static constexpr int MaxSeenIndex = 1023;

  explicit TargetNormal(EntityAI *entity = nullptr);

  const EntityAIType *GetType() const override { return type.GetRef(); }
  Vector3P GetSpeed(const AIBrain *observer) const override;
  bool IsVanishedOrDestroyed() const override { return vanished || destroyed; }
  bool IsDestroyed() const override { return destroyed; }
  bool IsVanished() const override { return vanished; }
  bool HasDisclosedUs() const override { return hasDisclosedUs; }
  int GetSide() const override { return side; }
  bool IsSideChecked() const override { return sideChecked; }
  Time GetLastSeen() const override { return lastSeen; }
  float DistanceTo(const Vector3P &point) const override { return position.Distance(point); }
  Vector3P GetPosition() const override { return position; }
  Vector3P GetDirection() const override { return dir; }
  float GetSubjectiveCost() const override { return subjectiveCost; }
  void UpdateDamagePerMinute(AIGroup *group) override {}
  bool IsKindOf(const EntityType *kind) const override;
  void SetFromEntity(EntityAI *entity) override;
  AIBrain *GetSensor() const override { return idSensor.GetLink(); }
  void SetKiller(EntityAI *killer) override;
  void SetSuppressed(const AmmoType *ammo) override;
  float GetSideAccuracy() const override { return sideAccuracy; }
  float GetAccuracy() const override { return accuracy; }
  float GetFadingSpotability() const override;
  float GetPositionError() const override;
  void SetPositionAndAccuracy(const Vector3P &pos, float acc) override;
  bool IsKnownBy(const AIBrain *unit) const override;
  bool IsKnownByAll() const override;
  bool IsKnownBySome() const override;
  void MarkKnown(const SideInfo *sideInfo) override;
  void RevealToVehicle(const Object *vehicle) override;
  bool IsPositionAccurateEnough(const AmmoType *ammo, const AIBrain *observer) const override;
  bool IsKnownBySomeAlt() const override { return IsKnownBySome(); }
  float GetSize() const override;
  Vector3P GetEstimatedPosition(const AIBrain *observer) const override;
  Vector3P GetAimPosition(const AIBrain *observer, const WeaponType *weapon, bool secondForm,
                          bool *exact) const override;
  Vector3P GetLandPosition() const override { return GetAimPosition(nullptr, nullptr, false, nullptr); }
  Vector3P GetAimPositionShort(const AIBrain *observer, const WeaponType *weapon, bool secondForm,
                               bool *exact) const override;
  int GetState(const AIBrain *observer) const override;
  bool IsMinimal() const override { return false; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // Every field to its reset value with a new error direction; the entity
  // and the sensor are dropped, the seen bits and the killer kept.
  void Reset();
  // The first knowledge of a newly noticed entity.
  void InitFromEntity(EntityAI *entity);
  // Full knowledge at once, holding for the given seconds.
  void Reveal(EntityAI *entity, AIBrain *sensor, const SideInfo *sideInfo, float seconds);
  bool IsKnown() const;
  void ForgetKnown() { isKnown = false; }
  // Shrinks the error to error when it is at least that; the current error
  // is handed back in current when asked.
  bool ReducePositionError(float error, float *current = nullptr);
  int GetCategory(const SideInfo *sideInfo) const;
  float SuppressionLevel() const;
  float GetWatchPriority() const;
  void UpdateSnappedPosition();
  void NewErrorDirection();
  const Vector3P &GetSnappedPosition() const { return _snappedPosition; }

  // Which units of the group (by unit id) have seen the entity.
  bool IsSeenBy(int index) const;
  void SetSeenBy(int index);
  int SeenWords() const { return idSeen.Size(); }
  // Only the units of the mask stay among those that have seen the entity:
  // the bits are cut to the mask's length and and-ed with it.
  void KeepSeenBy(const AutoArray<uint32_t> &mask);

  Vector3P position{0, 0, 0};
  Vector3P dir{0, 0, 1};
  Vector3P posErrorDirection{0, 0, 0};
  Vector3P speed{0, 0, 0};
  Vector3P posReported{0, 0, 0};
  int side = TSideUnknown;
  int category = 0;
  bool sideChecked = false;
  Ref<const EntityAIType> type;
  float posAccuracy = 1000.0f;
  Time posAccuracyTime{Time::EarliestMs};
  float spotability = 0.0f;
  Time spotabilityTime{0};
  float accuracy = 0.0f, sideAccuracy = 0.0f;
  Time lastSeen{Time::EarliestMs};
  Time timeSuppressed{Time::EarliestMs};
  float suppressed = 0.0f;
  float holdTime = 0.0f;
  Time delay = Time::Never(), delayVehicle = Time::Never(), delaySensor = Time::Never();
  Time timeReported{Time::EarliestMs};
  float aggrGroupCost = 0.0f;
  bool aggrIsReported = false, aggrPresent = false;
  Vector3P aggrPosition{0, 0, 0};
  bool isKnown = false, vanished = false, destroyed = false, reactedToDestruction = false,
       hasDisclosedUs = false;
  // Brains are weakly linked (they are no soft-linked objects).
  LLink<AIBrain> idSensor;
  PermanentLink<Object> idKiller;
  float damagePerMinute = 0.0f, subjectiveCost = 0.0f;

protected:
  // The prediction the position queries share; cap caps the time, which
  // is handed back (0 for an exact answer).
  Vector3P Predict(const AIBrain *observer, const WeaponType *weapon, bool secondForm, float cap, float &time,
                   bool &exact) const;
  // The estimate put on the ground when its error and the distance
  // travelled in time exceed 0.1 m, unless it is an aircraft 5 m up.
  Vector3P OnGround(const Vector3P &predicted, float time) const;
  // The error's growth rate, m per second of age.
  float ErrorGrowthRate() const;
  // Now minus a time, in 64 bits: TIME_MIN gives a very large age.
  static int64_t AgeMs(int32_t now, Time time);
  // The queries at a clock read once by the caller.
  float FadingSpotabilityAt(int32_t now) const;
  float PositionErrorAt(int32_t now) const;
  bool IsKnownAt(int32_t now) const;

  Vector3P _snappedPosition{0, 0, 0};
  AutoArray<uint32_t> idSeen;
};

// A full record that remembers the group whose list holds it.
class TargetInGroup : public TargetNormal {
public:
  explicit TargetInGroup(AIGroup *group = nullptr, EntityAI *entity = nullptr);
  AIGroup *GetGroupOwner() const { return _groupOwner.GetLink(); }
  void SetGroupOwner(AIGroup *group) { _groupOwner = group; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  [[nodiscard]] LSError SerializeRef(ParamArchive &ar) override;
  const SideInfo *GetSideInfo() const override;

  // The sensing parameters of one unit, in their least form: the group
  // and its centre the list filled in, and whether an update uses it now.
  struct TrackContext {
    AIGroup *group = nullptr;
    AICenter *centre = nullptr;
    bool inUse = false;
  };

private:
  PermanentLink<AIGroup> _groupOwner;
};

// A record that answers every query from the entity itself, perfectly.
class TargetMinimal : public Target {
public:
  explicit TargetMinimal(EntityAI *entity);
  // The entity's minimal record, made on first use; null without entity.
  static TargetMinimal *ForEntity(EntityAI *entity);
  // Drops every minimal record made so (a world that ends releases them).
  static void ForgetAll();

  const EntityAIType *GetType() const override;
  Vector3P GetSpeed(const AIBrain *observer) const override;
  bool IsVanishedOrDestroyed() const override { return IsDestroyed(); }
  bool IsDestroyed() const override;
  bool IsVanished() const override { return false; }
  bool HasDisclosedUs() const override { return false; }
  int GetSide() const override;
  bool IsSideChecked() const override { return true; }
  Time GetLastSeen() const override;
  float DistanceTo(const Vector3P &point) const override { return GetPosition().Distance(point); }
  Vector3P GetPosition() const override;
  Vector3P GetDirection() const override;
  float GetSubjectiveCost() const override { return 0.0f; }
  void UpdateDamagePerMinute(AIGroup *group) override {}
  bool IsKindOf(const EntityType *kind) const override;
  void SetFromEntity(EntityAI *entity) override {}
  AIBrain *GetSensor() const override { return nullptr; }
  void SetKiller(EntityAI *killer) override {}
  float GetSideAccuracy() const override { return 4.0f; }
  float GetAccuracy() const override { return 4.0f; }
  float GetFadingSpotability() const override { return 4.0f; }
  float GetPositionError() const override { return 0.0f; }
  void SetPositionAndAccuracy(const Vector3P &pos, float acc) override {}
  bool IsKnownBy(const AIBrain *unit) const override { return true; }
  bool IsKnownByAll() const override { return true; }
  bool IsKnownBySome() const override { return true; }
  void MarkKnown(const SideInfo *sideInfo) override {}
  void RevealToVehicle(const Object *vehicle) override {}
  bool IsPositionAccurateEnough(const AmmoType *ammo, const AIBrain *observer) const override { return true; }
  bool IsKnownBySomeAlt() const override { return true; }
  float GetSize() const override;
  Vector3P GetEstimatedPosition(const AIBrain *observer) const override;
  Vector3P GetAimPosition(const AIBrain *observer, const WeaponType *weapon, bool secondForm,
                          bool *exact) const override;
  Vector3P GetLandPosition() const override { return GetEstimatedPosition(nullptr); }
  int GetState(const AIBrain *observer) const override;
  bool IsMinimal() const override { return true; }
  [[nodiscard]] LSError SerializeRef(ParamArchive &ar) override;
};

// The least form of the unit's ghost record: a stand-in whose entity is
// gone. Its answers are neutral until the unit AI gives it its form.
class TargetGhost : public Target {
public:
  TargetGhost() = default;
  const EntityAIType *GetType() const override { return nullptr; }
  Vector3P GetSpeed(const AIBrain *observer) const override { return Vector3P(0, 0, 0); }
  bool IsVanishedOrDestroyed() const override { return false; }
  bool IsDestroyed() const override { return false; }
  bool IsVanished() const override { return false; }
  bool HasDisclosedUs() const override { return false; }
  int GetSide() const override { return TSideUnknown; }
  bool IsSideChecked() const override { return false; }
  Time GetLastSeen() const override { return Time(Time::EarliestMs); }
  float DistanceTo(const Vector3P &point) const override { return GetPosition().Distance(point); }
  Vector3P GetPosition() const override { return _position; }
  // Reports that ghosts have no orientation and answers forward.
  Vector3P GetDirection() const override;
  float GetSubjectiveCost() const override { return 0.0f; }
  void UpdateDamagePerMinute(AIGroup *group) override {}
  bool IsKindOf(const EntityType *kind) const override { return false; }
  void SetFromEntity(EntityAI *entity) override {}
  AIBrain *GetSensor() const override { return nullptr; }
  void SetKiller(EntityAI *killer) override {}
  float GetSideAccuracy() const override { return 0.0f; }
  float GetAccuracy() const override { return 0.0f; }
  float GetFadingSpotability() const override { return 0.0f; }
  float GetPositionError() const override { return 0.0f; }
  void SetPositionAndAccuracy(const Vector3P &pos, float acc) override { _position = pos; }
  bool IsKnownBy(const AIBrain *unit) const override { return true; }
  bool IsKnownByAll() const override { return true; }
  bool IsKnownBySome() const override { return true; }
  void MarkKnown(const SideInfo *sideInfo) override {}
  void RevealToVehicle(const Object *vehicle) override {}
  bool IsPositionAccurateEnough(const AmmoType *ammo, const AIBrain *observer) const override { return true; }
  bool IsKnownBySomeAlt() const override { return true; }
  float GetSize() const override { return 0.0f; }
  Vector3P GetEstimatedPosition(const AIBrain *observer) const override { return _position; }
  Vector3P GetAimPosition(const AIBrain *observer, const WeaponType *weapon, bool secondForm,
                          bool *exact) const override {
    if (exact) *exact = false;
    return _position;
  }
  Vector3P GetLandPosition() const override { return _position; }
  int GetState(const AIBrain *observer) const override { return 2; }
  bool IsMinimal() const override { return false; }
  [[nodiscard]] LSError SerializeRef(ParamArchive &ar) override;

private:
  Vector3P _position{0, 0, 0};
};
