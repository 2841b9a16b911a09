#pragma once
// Walks over the turret types of a vehicle type: the path that names one
// turret type through the nested lists, the one-operation functor the walk
// calls, and the functors the vehicle type runs when it loads.
#include <cstdint>
#include <cstring>
#include <memory>

#include "Es/Strings/rString.hpp"
#include "lib/Entities/turretContext.hpp"

class EntityAIType;
class Object;
class Turret;
class TurretType;

// Indices from the top-level turret types down: [i] names top-level turret
// type i, [i, j] its nested type j, and so on. Up to InlineSize indices
// live in the path itself; a deeper path moves to the heap, growing by half
// its capacity.
class TurretPath {
public:
  static constexpr int InlineSize = 8;

  TurretPath() = default;
  TurretPath(const int *indices, int count) {
    for (int i = 0; i < count; ++i) Add(indices[i]);
  }
  TurretPath(const TurretPath &other) : TurretPath(other.Data(), other.Size()) {}
  TurretPath &operator=(const TurretPath &other) {
    if (this != &other) {
      _size = 0;
      for (int i = 0; i < other.Size(); ++i) Add(other[i]);
    }
    return *this;
  }

  int Size() const { return _size; }
  const int *Data() const { return _heap ? _heap.get() : _local; }
  int operator[](int i) const { return Data()[i]; }
  void Add(int index) {
    if (_size == _capacity) Grow();
    (_heap ? _heap.get() : _local)[_size++] = index;
  }
  void RemoveLast() {
    if (_size > 0) --_size;
  }

private:
  void Grow() {
    const int grown = _capacity + (_capacity / 2 > 1 ? _capacity / 2 : 1);
    std::unique_ptr<int[]> items(new int[size_t(grown)]);
    std::memcpy(items.get(), Data(), size_t(_size) * sizeof(int));
    _heap = std::move(items);
    _capacity = grown;
  }

  int _local[InlineSize] = {};
  std::unique_ptr<int[]> _heap;
  int _size = 0;
  int _capacity = InlineSize;
};

// One step of a walk over turret types; true stops the walk. Functors live
// on the caller's stack for one walk.
class ITurretTypeFunc {
public:
  virtual bool operator()(const EntityAIType &vehicleType, const TurretType &turretType, const TurretPath &path) = 0;

protected:
  ~ITurretTypeFunc() = default;
};

// Stops at the first turret type of the primary gunner.
class HasPrimaryGunner : public ITurretTypeFunc {
public:
  bool operator()(const EntityAIType &vehicleType, const TurretType &turretType, const TurretPath &path) override;
};

// Stops at the first turret type of the primary observer.
class HasPrimaryObserver : public ITurretTypeFunc {
public:
  bool operator()(const EntityAIType &vehicleType, const TurretType &turretType, const TurretPath &path) override;
};

// Stops at the first turret type whose position commands (a commanding
// rank above 0).
class GunnerIsCommander : public ITurretTypeFunc {
public:
  bool operator()(const EntityAIType &vehicleType, const TurretType &turretType, const TurretPath &path) override;
};

// Raises the result to the largest range any weapon of a turret type
// reaches; never stops.
class ScanWeaponRange : public ITurretTypeFunc {
public:
  explicit ScanWeaponRange(float *result) : _result(result) {}
  bool operator()(const EntityAIType &vehicleType, const TurretType &turretType, const TurretPath &path) override;

private:
  float *_result;
};

// Adds the damage rate of a turret type's weapons over the distance band
// with the weight (WeaponsThreat); never stops.
class SumEntityTypeThreat : public ITurretTypeFunc {
public:
  SumEntityTypeThreat(float near, float far, float weight, float *sum)
      : _near(near), _far(far), _weight(weight), _sum(sum) {}
  bool operator()(const EntityAIType &vehicleType, const TurretType &turretType, const TurretPath &path) override;

private:
  float _near, _far, _weight;
  float *_sum;
};

// Adds the strategic damage rate of a turret type's weapons, with the
// sensitivities of the vehicle type that owns it; never stops.
class SumEntityTypeStrategicThreat : public ITurretTypeFunc {
public:
  SumEntityTypeStrategicThreat(float distance2, float weight, int selector, float *sum)
      : _distance2(distance2), _weight(weight), _selector(selector), _sum(sum) {}
  bool operator()(const EntityAIType &vehicleType, const TurretType &turretType, const TurretPath &path) override;

private:
  float _distance2, _weight;
  int _selector;
  float *_sum;
};

// ---- functors over the positions of a crewed vehicle ----
// Each step gets the vehicle and one position's context (turret and type
// null for the driver's position). Functors keep their inputs and pointers
// to the caller's results; none owns anything.

class AIBrain;
class Person;
class Texture;
class Transport;
struct GunnerProxyTransform;

// Assigns a unit to a position of the vehicle; true when the assignment
// succeeded.
class IAssignFunc {
public:
  virtual bool operator()(AIBrain *unit, Transport *vehicle) = 0;

protected:
  ~IAssignFunc() = default;
};

// Stops at a turret whose gunner is not dead.
class IsSomeGunner : public ITurretFunc {
public:
  bool operator()(EntityAI *entity, const TurretContext &context) override;
};

// Turns the head of each turret's AI gunner to its unit's watch heading
// within the turret's gunner view (Transport::MoveHeadToWatch); never
// stops.
class MoveGunnerHead : public ITurretFunc {
public:
  bool operator()(EntityAI *entity, const TurretContext &context) override;
};

// Ejects the gunner of every position whose turret type ejects dead
// gunners (Transport::EjectPerson); never stops.
class EjectGunner : public ITurretFunc {
public:
  bool operator()(EntityAI *entity, const TurretContext &context) override;
};

// Ejects every living turret gunner (Transport::EjectUnit); never stops.
class EjectAliveGunner : public ITurretFunc {
public:
  bool operator()(EntityAI *entity, const TurretContext &context) override;
};

// Moves the dead gunner out of every turret whose type ejects dead
// gunners (Transport::RemoveDeadUnit); never stops.
class EjectDeadGunner : public ITurretFunc {
public:
  bool operator()(EntityAI *entity, const TurretContext &context) override;
};

// Clears the gunner assignment of the unit on every turret; never stops.
class RemoveAssignementFunc : public ITurretFunc {
public:
  explicit RemoveAssignementFunc(const AIBrain *unit) : _unit(unit) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  const AIBrain *_unit;
};

// Lets go of every turret's gunner; never stops.
class CleanUpGunner : public ITurretFunc {
public:
  bool operator()(EntityAI *entity, const TurretContext &context) override;
};

// Hands every turret gunner to the crew functor; stops when it does.
class CrewInTurretFunc : public ITurretFunc {
public:
  explicit CrewInTurretFunc(ICrewFunc &func) : _func(func) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  ICrewFunc &_func;
};

// Each crew member plays its own sounds in the vehicle; never stops.
class CrewSoundFunc : public ICrewFunc {
public:
  CrewSoundFunc(EntityAI *vehicle, float deltaT) : _vehicle(vehicle), _deltaT(deltaT) {}
  bool operator()(Person *person) override;

private:
  EntityAI *_vehicle;
  float _deltaT;
};

// The first position of the person (the driver's counts), copied out.
class FindTurretFunc : public ITurretFunc {
public:
  FindTurretFunc(const Object *gunner, TurretContext *result) : _gunner(gunner), _result(result) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  const Object *_gunner;
  TurretContext *_result;
};

class FindTurretFuncEx : public ITurretFuncEx {
public:
  FindTurretFuncEx(const Object *gunner, TurretContextEx *result) : _gunner(gunner), _result(result) {}
  bool operator()(EntityAI *entity, const TurretContextEx &context) override;

private:
  const Object *_gunner;
  TurretContextEx *_result;
};

// The position of the turret, copied out.
class FindTurretContextFunc : public ITurretFunc {
public:
  FindTurretContextFunc(const Turret *turret, TurretContext *result) : _turret(turret), _result(result) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  const Turret *_turret;
  TurretContext *_result;
};

// The first turret the unit is assigned to as gunner, copied out.
class FindAssignedGunner : public ITurretFunc {
public:
  FindAssignedGunner(const AIBrain *unit, TurretContext *result) : _unit(unit), _result(result) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  const AIBrain *_unit;
  TurretContext *_result;
};

// The first turret whose type has "primaryGunner" (or "primaryObserver"),
// copied out.
class FindPrimaryGunnerTurretFunc : public ITurretFunc {
public:
  explicit FindPrimaryGunnerTurretFunc(TurretContext *result) : _result(result) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  TurretContext *_result;
};

class FindPrimaryGunnerTurretFuncEx : public ITurretFuncEx {
public:
  explicit FindPrimaryGunnerTurretFuncEx(TurretContextEx *result) : _result(result) {}
  bool operator()(EntityAI *entity, const TurretContextEx &context) override;

private:
  TurretContextEx *_result;
};

class FindPrimaryObserverTurretFunc : public ITurretFunc {
public:
  explicit FindPrimaryObserverTurretFunc(TurretContext *result) : _result(result) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  TurretContext *_result;
};

class FindPrimaryObserverTurretFuncEx : public ITurretFuncEx {
public:
  explicit FindPrimaryObserverTurretFuncEx(TurretContextEx *result) : _result(result) {}
  bool operator()(EntityAI *entity, const TurretContextEx &context) override;

private:
  TurretContextEx *_result;
};

// The brain of the first turret gunner that lives (ALIVE, ASLEEP or
// UNCONSCIOUS).
class FindAliveGunner : public ITurretFunc {
public:
  explicit FindAliveGunner(AIBrain **result) : _result(result) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  AIBrain **_result;
};

// The dead-crew report of every turret gunner to the reporting unit's
// notice (Transport::ReportDeadCrew); never stops.
class ReportDeadGunner : public ITurretFunc {
public:
  explicit ReportDeadGunner(AIBrain *reporter) : _reporter(reporter) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  AIBrain *_reporter;
};

// The texture of the flag the first position's gunner carries.
class GunnerFlagTexture : public ITurretFunc {
public:
  explicit GunnerFlagTexture(Texture **result) : _result(result) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  Texture **_result;
};

// The shadow of the index-th turret with a gunner proxy at the level
// (counted down, the index taken by each): at zero, when the gunner is
// turned out (crew-hidden at most 0.1), the proxy, the gunner and the
// type's "castGunnerShadow"; the walk stops there either way.
class CastGunnerShadow : public ITurretFunc {
public:
  CastGunnerShadow(int *index, const GunnerProxyTransform **proxy, Person **gunner, bool *cast, int level)
      : _index(index), _proxy(proxy), _gunner(gunner), _cast(cast), _level(level) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  int *_index;
  const GunnerProxyTransform **_proxy;
  Person **_gunner;
  bool *_cast;
  int _level;
};

// Counts the turrets whose type has a gunner proxy at the level, whether or
// not a gunner sits there; never stops.
class CountGunnerProxy : public ITurretFunc {
public:
  CountGunnerProxy(int *count, int level) : _count(count), _level(level) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  int *_count;
  int _level;
};

// The index-th turret with a gunner proxy at the level (counted down): at
// zero, when the gunner is turned out or the type has
// "viewGunnerInExternal", the proxy and the gunner; the walk stops there
// either way.
class GetGunnerProxy : public ITurretFunc {
public:
  GetGunnerProxy(int *index, const GunnerProxyTransform **proxy, Person **gunner, int level)
      : _index(index), _proxy(proxy), _gunner(gunner), _level(level) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  int *_index;
  const GunnerProxyTransform **_proxy;
  Person **_gunner;
  int _level;
};

struct CrewDrawPass;

// Draws the gunner of every turret whose type has a gunner proxy at the
// pass's level (Transport::DrawCrewProxy); with skipHidden (a view level)
// a turned-in gunner only where the type has "viewGunnerInExternal";
// never stops.
class PrepareGunnerForDrawing : public ITurretFunc {
public:
  PrepareGunnerForDrawing(const CrewDrawPass &pass, bool skipHidden) : _pass(pass), _skipHidden(skipHidden) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  const CrewDrawPass &_pass;
  bool _skipHidden;
};

// Clears the flag when the model of a gunner seated at a proxy of the
// level (with skipHidden only a turned-out one or one of a type with
// "viewGunnerInExternal") is not loaded for the squared distance; never
// stops.
class PreloadGunner : public ITurretFunc {
public:
  PreloadGunner(bool *ready, int level, float distance2, bool skipHidden)
      : _ready(ready), _level(level), _distance2(distance2), _skipHidden(skipHidden) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  bool *_ready;
  int _level;
  float _distance2;
  bool _skipHidden;
};

// Adds the drawing complexity of every gunner at a proxy of the level (the
// same choice as PreloadGunner); never stops.
class GetGunnerComplexity : public ITurretFunc {
public:
  GetGunnerComplexity(int *sum, int level, const Matrix4P &transform, float distance2, bool skipHidden)
      : _sum(sum), _level(level), _transform(transform), _distance2(distance2), _skipHidden(skipHidden) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  int *_sum;
  int _level;
  const Matrix4P &_transform;
  float _distance2;
  bool _skipHidden;
};

// The first turret whose gunner shows (crew-hidden below 0.5), lives and
// has a proxy at the level: its proxy and gunner.
class GunnerCanBeHit : public ITurretFunc {
public:
  GunnerCanBeHit(const GunnerProxyTransform **proxy, Person **gunner, int level)
      : _proxy(proxy), _gunner(gunner), _level(level) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  const GunnerProxyTransform **_proxy;
  Person **_gunner;
  int _level;
};

// Adds the "cost" of every turret gunner's type; never stops.
// On a turret with a gunner: its hidden and hidden-wanted values become 1
// when its type can hide the gunner and the hide flag is set or the type
// forces it, else 0; the gunner then plays the turret's action for that
// state and is refreshed.
class HideGunnerFunc : public ITurretFunc {
public:
  explicit HideGunnerFunc(bool hide) : _hide(hide) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  bool _hide;
};

// On a turret with a gunner: the vehicle's crew damage for that gunner,
// whose death is reported with the shooter.
class DammageGunner : public ITurretFunc {
public:
  DammageGunner(EntityAI *shooter, float amount, const RString &ammo)
      : _shooter(shooter), _amount(amount), _ammo(ammo) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  EntityAI *_shooter;
  float _amount;
  RString _ammo;
};

class GetGunnerCost : public ITurretFunc {
public:
  explicit GetGunnerCost(float *sum) : _sum(sum) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  float *_sum;
};

// The unit as driver, in a cargo seat (the first free one for a negative
// index) or as gunner of a turret (its index among the top-level turrets).
class AssignFuncDriver : public IAssignFunc {
public:
  bool operator()(AIBrain *unit, Transport *vehicle) override;
};

class AssignFuncCargo : public IAssignFunc {
public:
  explicit AssignFuncCargo(int index) : _index(index) {}
  bool operator()(AIBrain *unit, Transport *vehicle) override;

private:
  int _index;
};

class AssignFuncTurret : public IAssignFunc {
public:
  explicit AssignFuncTurret(int turret) : _turret(turret) {}
  bool operator()(AIBrain *unit, Transport *vehicle) override;

private:
  int _turret;
};

// The first dead turret gunner that carries a flag.
class FindFlagOwner : public ITurretFunc {
public:
  explicit FindFlagOwner(Person **result) : _result(result) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  Person **_result;
};

// Stops at a turret gunner whose apparent side the unit takes for an enemy
// (its centre's friendship; the unit's own rule without a centre).
class IsEnemyFunc : public ITurretFunc {
public:
  explicit IsEnemyFunc(const AIBrain *unit) : _unit(unit) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  const AIBrain *_unit;
};

// The position (its gunner, may be null) of the highest "commanding" above
// the best value, which starts at 0; never stops.
class FindCommanderPlace : public ITurretFunc {
public:
  explicit FindCommanderPlace(Person **result) : _result(result) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  Person **_result;
  float _best = 0.0f;
};

// The brain of the turret gunner with the highest "commanding" above the
// best value (the first on ties); never stops.
class FindCommander : public ITurretFunc {
public:
  FindCommander(AIBrain **result, float *best) : _result(result), _best(best) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  AIBrain **_result;
  float *_best;
};

// Stops at a turret gunner with a brain whose "commanding" exceeds the
// threshold.
class IsBetterCommander : public ITurretFunc {
public:
  explicit IsBetterCommander(float threshold) : _threshold(threshold) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  float _threshold;
};

// Stops at a turret the vehicle lets the person take.
class CanGetInSomeTurret : public ITurretFunc {
public:
  explicit CanGetInSomeTurret(const Person *person) : _person(person) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  const Person *_person;
};

// Lets every position's weapons fire, not only aim; never stops.
class OpenFireFunc : public ITurretFunc {
public:
  bool operator()(EntityAI *entity, const TurretContext &context) override;
};

// Clears the flag at every turret gunner that the vehicle's crew check
// finds also standing in the landscape ("Gunner invalid" when reporting);
// never stops.
class ValidateGunner : public ITurretFunc {
public:
  ValidateGunner(bool *valid, bool report) : _valid(valid), _report(report) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  bool *_valid;
  bool _report;
};

// Every turret gunner's own step while seated (SimulateInVehicle with the
// time factor 1); never stops.
class BasicGunnerSimulation : public ITurretFunc {
public:
  BasicGunnerSimulation(float deltaT, int32_t precision) : _deltaT(deltaT), _precision(precision) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  float _deltaT;
  int32_t _precision;
};

// The AI step of every turret with a gunner: the AI gunner's step where
// the turret has magazine slots, else its hiding step; never stops.
class SimulateGunnerFunc : public ITurretFunc {
public:
  SimulateGunnerFunc(float deltaT, int32_t precision) : _deltaT(deltaT), _precision(precision) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  float _deltaT;
  int32_t _precision;
};
