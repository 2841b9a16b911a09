#pragma once
// The target records a group keeps (TargetNormal, made as TargetInGroup),
// the record that answers from the entity itself (TargetMinimal) and the
// least form of the unit's ghost record.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAIType.hpp"

class EntityAI;
class EntityAIFull;
class EntityAIType;
class Landscape;
class TargetList;

// The world's landscape (lib/Landscape/landscape.hpp); the record's inline
// aim query only asks whether there is one.
extern Landscape *GLandscape;

// The full record: what the group believes of the entity, ageing with time.
class TargetNormal : public Target {
public:
  // The largest unit index "idSeen" may name: the bit array stays at most
  // 1024 bits whatever a saved game lists.
  static constexpr int MaxSeenIndex = 1023;

  explicit TargetNormal(EntityAI *entity = nullptr);

  // The sensing parameters of one unit: what the tracking fills in before
  // it updates the group's records from the unit's senses, and what the
  // updates hand back (the nearest enemy). One object serves every update
  // of the program, so the updates are not reentrant: while an update or a
  // tracking pass holds it (inUse), the events the updates send (danger
  // events, danger handling, reports of killed units) wait in the context
  // and reach the units once it is let go.
  class TrackContext : public SideInfo {
  public:
    TrackContext() = default;
    TrackContext(const TrackContext &) = delete;
    TrackContext &operator=(const TrackContext &) = delete;

    // Whether the context can serve an update (its side information is
    // there).
    virtual bool IsValid() const = 0;
    // The unit saw the record's entity fire (danger to the unit).
    virtual void OnTargetSeen(AIBrain *unit, TargetNormal *record) = 0;
    // The unit saw the dead unit (the group may report it killed).
    virtual void OnDeadUnitSeen(AIBrain *unit, AIBrain *deadUnit) = 0;
    // Lowers nearestEnemy2 by the side's own target knowledge.
    virtual void CollectNearestEnemy() = 0;

    // Marks the context held (by an update or a tracking pass); Release
    // lets it go and then delivers the events that waited.
    void Hold() { inUse = true; }
    void Release();
    // The event waits while the context is held, else it is delivered now.
    void SendDanger(AIBrain *unit, int cause, const Vector3P &position, Target *record, float delay);
    void SendDangerHandling(AIBrain *unit, int cause, const Vector3P &position, Object *entity, bool tellGroup);
    void SendUnitKilled(AIGroup *group, AIBrain *reporter, AIBrain *dead);
    int PendingEvents() const { return int(_pending.size()); }

    const EntityAIType *sensorType = nullptr;
    float abilityDistance = 1.0f;
    float abilityTime = 1.0f;
    float maxDistance = 0.0f;
    float irRange = 0.0f;
    bool sensorIsLocalAI = true;
    EntityAIFull *sensorVehicle = nullptr;
    Vector3P eyeDirection{0, 0, 1};
    Vector3P opticsDirection{0, 0, 1};
    float opticsFov = 0.3f;
    float opticsZoom = 1.0f;
    float opticsCos = 0.9539392f;
    float peripheralCos = 0.7f;
    float centralCos = 0.9659258f;
    float farCos = 0.5f;
    float darkness = 0.0f;
    float hearing = 0.0f;
    bool forced = false;
    float destroyedDelay = 1.05f;
    float nearestEnemy2 = 1e10f;
    TargetList *list = nullptr;
    // Whether an update or a tracking pass holds the context now.
    bool inUse = false;

  private:
    // An event that waits for the context to be let go.
    struct Pending {
      enum Kind { Danger, DangerHandling, UnitKilled } kind = Danger;
      LLink<AIBrain> unit, other;
      PermanentLink<AIGroup> group;
      int cause = 0;
      Vector3P position{0, 0, 0};
      LLink<Target> record;
      SoftLink<Object> entity;
      float delay = 0.0f;
      bool tellGroup = false;
    };
    static void Deliver(const Pending &event);
    std::vector<Pending> _pending;
  };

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
  // What the group knows of the entity: the record's accuracy.
  float KnowsAbout() const { return accuracy; }
  float GetAccuracy() const override { return accuracy; }
  float GetFadingSpotability() const override;
  // The game time through its address, taken once: Glob() is out of line,
  // and these queries run for every unit and target each AI step. The
  // address is kept once the first query asked Glob() for it (ReadGameTime;
  // the first call of Glob() installs the archive clock, so it is not made
  // any earlier than before); KnownGameTime is null until then. A plain
  // pointer: records belong to the main thread, as their soft links do,
  // and a caller that makes the queries one after the other reads it once.
  static const int32_t *KnownGameTime() { return _gameTime; }
  static int32_t ReadGameTime();
  // The queries every AI step asks of every record (the error, IsKnownBy
  // and the aim positions) are inline, so a caller whose record type is
  // known makes no call: a record whose entity is gone answers from its own
  // fields; a record with its entity, or a query before the clock is
  // known, goes on to the full query out of line, which asks the entity
  // (driver, visibility, size).
  float GetPositionError() const override {
    const int32_t *clock = KnownGameTime();
    if (!clock || idExact.GetLink()) [[unlikely]] return FullPositionError();
    // std::max(holdTime, 5.0f), the usual hold time (0, below 5 s) laid
    // out as the straight path.
    const float h = __builtin_expect(holdTime < 5.0f, 1) ? 5.0f : holdTime;
    const int64_t age = AgeMs(*clock, posAccuracyTime);
    if (age <= int64_t(h * 1000.0f)) return posAccuracy;
    // ErrorGrowthRate without an entity.
    const EntityAIType *known = type.GetRef();
    return GrownError(age, h, known ? ErrorGrowthPerKmh * known->GetMaxSpeed() : 1.0f);
  }
  void SetPositionAndAccuracy(const Vector3P &pos, float acc) override;
  bool IsKnownBy(const AIBrain *unit) const override {
    const int32_t *clock = KnownGameTime();
    if (!clock) [[unlikely]] return IsKnownThroughSensor(unit, ReadGameTime(), true);
    const int32_t now = *clock;
    if (!IsKnownAt(now)) return false;
    if (now >= delay.Ms()) return true;
    // The sensor's vehicle and own delays count only for a unit
    // (SameVehicle needs both brains), so without one the answer is false
    // here.
    return unit && IsKnownThroughSensor(unit, now, false);
  }
  bool IsKnownByAll() const override;
  bool IsKnownBySome() const override;
  void MarkKnown(const SideInfo *sideInfo) override;
  void RevealToVehicle(const Object *vehicle) override;
  bool IsPositionAccurateEnough(const AmmoType *ammo, const AIBrain *observer) const override;
  bool IsKnownBySomeAlt() const override { return IsKnownBySome(); }
  float GetSize() const override;
  Vector3P GetEstimatedPosition(const AIBrain *observer) const override;
  Vector3P GetAimPosition(const AIBrain *observer, const WeaponType *weapon, bool secondForm,
                          bool *exact) const override {
    const int32_t *clock = KnownGameTime();
    if (!clock || idExact.GetLink()) [[unlikely]] return AimPositionAt(observer, weapon, secondForm, exact, 10.0f);
    return AimPositionWithoutEntity(*clock, exact, 10.0f);
  }
  Vector3P GetLandPosition() const override { return GetAimPosition(nullptr, nullptr, false, nullptr); }
  Vector3P GetAimPositionShort(const AIBrain *observer, const WeaponType *weapon, bool secondForm,
                               bool *exact) const override {
    const int32_t *clock = KnownGameTime();
    if (!clock || idExact.GetLink()) [[unlikely]] return AimPositionAt(observer, weapon, secondForm, exact, 0.1f);
    return AimPositionWithoutEntity(*clock, exact, 0.1f);
  }
  int GetState(const AIBrain *observer) const override;
  bool IsMinimal() const override { return false; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // ---- sensing (aiSensing.cpp) ----
  // What the unit made out of the entity at the squared distance with the
  // context's senses, period the tracking period of the record's category
  // (s): whether it becomes known, its type, side, position and error, the
  // delays, destruction, disclosure and the nearest enemy. Records beyond
  // the context's reach cost one multiplication.
  void UpdateFromSensor(EntityAI *entity, AIBrain *unit, float distance2, TrackContext &context, float period) {
    // The reach first, here where the caller's loop sees it: the unit's
    // distance skill scales the squared distance.
    float k = (context.abilityDistance - 1.0f) * 0.4f + 1.0f;
    k = k < 0.001f ? 0.001f : 1000.0f < k ? 1000.0f : k;
    const float e = k * distance2;
    if (e > context.maxDistance * context.maxDistance) return;
    UpdateWithinReach(entity, unit, e, context, period);
  }
  // The unit learnt that the victim (this record's entity) was destroyed
  // by the killer: an enemy killer becomes a target of the unit's group,
  // and the unit gets a danger event (cause 5 when other belongs to the
  // unit's group, else 6).
  void ReactToDestruction(EntityAI *killer, TrackContext &context, EntityAI *victim, AIBrain *unit, AIBrain *other,
                          float factor);
  // The spot value above which the unit makes the record known: 0.1 in
  // infrared, else 0.75, times 0.67 while the unit has another assigned
  // target; for a unit that is no local AI 0.75 with "AutoSpot" on, else
  // never (100), at most 0.6 for an entity of a friendly or neutral side.
  float SpotThreshold(const EntityAI *entity, const AIBrain *unit, const TrackContext &context,
                      bool infrared) const;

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
  // The target is seen fleeing; a group that cannot engage such a target
  // flees itself. Cleared when the group's own flight ends.
  bool fleeing = false;
  // Brains are weakly linked (they are no soft-linked objects).
  LLink<AIBrain> idSensor;
  PermanentLink<Object> idKiller;
  float damagePerMinute = 0.0f, subjectiveCost = 0.0f;
  // How recently the group saw the target, faded by time, 0..1: the
  // suppression weights rate the target's fire by 1 minus it. Nothing
  // here fades it yet; it stays 0 until set.
  float RecentWeight() const { return _recentWeight; }
  void SetRecentWeight(float weight) { _recentWeight = weight; }

protected:
  float _recentWeight = 0.0f;

  // The update of a record within the unit's reach at the scaled squared
  // distance e.
  void UpdateWithinReach(EntityAI *entity, AIBrain *unit, float e, TrackContext &context, float period);
  // The prediction the position queries share; cap caps the time, which
  // is handed back (0 for an exact answer).
  Vector3P Predict(const AIBrain *observer, const WeaponType *weapon, bool secondForm, float cap, float &time,
                   bool &exact) const;
  // The estimate put on the ground when its error and the distance
  // travelled in time exceed 0.1 m, unless it is an aircraft 5 m up.
  Vector3P OnGround(Vector3P predicted, float time) const;
  // The error's growth rate, m per second of age.
  float ErrorGrowthRate() const;
  // "maxSpeed" (km/h) to the error's growth per second of age.
  static constexpr float ErrorGrowthPerKmh = 0.045833338f;
  // Now minus a time, in 64 bits: TIME_MIN gives a very large age.
  static int64_t AgeMs(int32_t now, Time time) { return int64_t(now) - int64_t(time.Ms()); }
  // The queries at a clock read once by the caller.
  float FadingSpotabilityAt(int32_t now) const {
    const float t = float(AgeMs(now, spotabilityTime)) / 1000.0f - std::max(holdTime, 5.0f) - 1.0f;
    if (t < 0) return spotability;
    return std::clamp(spotability - t * (1.0f / 90.0f), 0.0f, 4.0f);
  }
  float PositionErrorAt(int32_t now) const;
  // Known while the spotability holds or the last sight is at most 120 s
  // old. The age is asked first: both tests are pure, and the age is one
  // subtraction where the fading needs a division.
  bool IsKnownAt(int32_t now) const {
    return isKnown && (AgeMs(now, lastSeen) <= 120000 || FadingSpotabilityAt(now) >= 0.06f);
  }
  // GetPositionError of a record with its entity (or before the clock is
  // known): out of line, so the query without the entity stays small.
  float FullPositionError() const;
  // The error of an age past the hold time h, growing at r per second.
  float GrownError(int64_t age, float h, float r) const {
    const float e = std::min(float(age) / 1000.0f, 180.0f) - h;
    if (e < 5) return posAccuracy + e * r;
    return posAccuracy + r * (5 + (e - 5) * 0.1f);
  }
  bool IsKnownThroughSensor(const AIBrain *unit, int32_t now, bool whole) const;
  // The aim position with the prediction time capped at cap: the full
  // query, and the one of a record whose entity is gone (Predict's last
  // step; only a landscape makes a call).
  Vector3P AimPositionAt(const AIBrain *observer, const WeaponType *weapon, bool secondForm, bool *exact,
                         float cap) const;
  Vector3P AimPositionWithoutEntity(int32_t now, bool *exact, float cap) const {
    // std::min(age, cap), a position older than the cap laid out as the
    // straight path.
    const float age = float(AgeMs(now, posAccuracyTime)) / 1000.0f;
    const float t = __builtin_expect(cap < age, 1) ? cap : age;
    if (exact) *exact = false;
    // The estimate is made on each branch, so a caller that reads one axis
    // makes that axis only where there is no landscape.
    if (!GLandscape) return position + speed * t + posErrorDirection * posAccuracy;
    return OnGround(position + speed * t + posErrorDirection * posAccuracy, t);
  }

  Vector3P _snappedPosition{0, 0, 0};
  AutoArray<uint32_t> idSeen;

private:
  static const int32_t *_gameTime;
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

  // The sensing parameters of a unit of a group: the side information is
  // the group's centre's.
  class TrackContext : public TargetNormal::TrackContext {
  public:
    bool IsFriendly(int side) const override { return centre && centre->IsFriendly(side); }
    bool IsEnemy(int side) const override { return centre && centre->IsEnemy(side); }
    bool IsNeutral(int side) const override { return false; }
    bool IsValid() const override { return group && centre; }
    // A danger event of cause 1 at the record's estimated position, unless
    // the entity's commanding unit belongs to this group or this group is
    // a player's.
    void OnTargetSeen(AIBrain *unit, TargetNormal *record) override;
    // A dead unit of this group seen by a local unit is reported killed
    // (when the dead unit is local or the seeing unit leads the group).
    void OnDeadUnitSeen(AIBrain *unit, AIBrain *deadUnit) override;
    // The centre's records of enemies updated within 450 s that are
    // neither destroyed nor vanished (pure laser targets left out).
    void CollectNearestEnemy() override;

    AIGroup *group = nullptr;
    AICenter *centre = nullptr;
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
