#pragma once
// Crewed vehicles: an AI entity with a driver seat, a tree of turrets with
// their gunners and numbered cargo seats. The vehicle keeps the crew, the
// locks on the positions, the units on their way in or out, the
// commander's fire order, the driving orders, fuel and engine, the
// driver's hatch, its radio channel, the optics zoom and the respawn
// settings; it saves them in the save game and answers which position a
// person may take.
#include <cstdint>
#include <memory>

#include "El/Enum/enumNames.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Types/gameTime.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Mission/lockState.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/fireState.hpp"
#include "lib/Entities/viewPars.hpp"
#include "lib/Entities/zoom.hpp"
#include "lib/Vehicles/transportSounds.hpp"
#include "lib/Vehicles/turret.hpp"

// The vehicle-internal simple commands (transportRadio.hpp).
enum SimpleCommand : int32_t;

class CollisionBuffer;
class GroundContactArray;
class LODShapeWithShadow;
class SurfaceInfo;
class TransportType;
class TurretType;
struct GetInPoint;
struct OpticsEffect;
class AmmoType;
class WeaponsState;
class SoundParsEx;
class SoundEventPars;

extern const ObjectClassToken TransportClassToken;


// The driving order the commander gives the driver.
enum VehicleMoveMode : int32_t { VMMFormation, VMMMove, VMMBack, VMMStop, VMMSlow, VMMForward, VMMFast };
const EnumNameEntry *VehicleMoveModeNames();
enum VehicleTurnMode : int32_t { VTMNone, VTMLeft, VTMRight, VTMAbs };
const EnumNameEntry *VehicleTurnModeNames();

// What keeps the driver busy (the driver-busy value): 0 none, else busy.
enum LandMode : int32_t { LMNone, LMLand, LMGetIn, LMGetOut };
const EnumNameEntry *LandModeNames();
// The waypoint types by name ("MOVE" 1 ... "OR" 21); the third field of a
// row is the string id of the type's display text.
const EnumNameEntry *WaypointTypeNames();

namespace TransportSource {
// The assertion that a vehicle is made without a driver.
constexpr int ConstructorDriverLine = 1234;
constexpr const char *ConstructorDriverExpression = "driver==0";
} // namespace TransportSource

// One cargo seat: its occupant and its own lock.
struct ManCargoItem : public SerializeClass {
  Ref<Object> man;
  bool locked = false;

  Person *GetMan() const { return CastToPerson(man.GetRef()); }
  // "Man" (reference) and "locked".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// Where a person stands to get into a position: a world position and the
// unit direction the person faces there.
struct WorldGetInPoint {
  Vector3P position{0, 0, 0};
  Vector3P direction{0, 0, 1};
};

// The kind of crew position a get-in hook is asked about.
enum GetInPosition : int32_t { GIPDriver, GIPTurret, GIPCargo };

namespace TransportCrewSource {
// A living gunner in the turret a person is to take.
constexpr const char *File = "Lib/transport";
constexpr int GunnerAliveLine = 0;
constexpr const char *GunnerAliveExpression = "gunner->IsDamageDestroyed()";
constexpr int ValidCrewLine = 0;
constexpr const char *ValidCrewExpression = "ValidateCrew(soldier)";
} // namespace TransportCrewSource

// The arguments of one proxy drawing of the vehicle, handed to each crew
// member drawn in it.
struct CrewDrawPass {
  const AnimationContext *context = nullptr;
  int level = 0;
  const Matrix4P *parentTransform = nullptr;
  const DrawParameters *dp = nullptr;
  SortObject *entry = nullptr;
};

class Transport : public EntityAIFull {
public:
  // The slots Transport adds to EntityAIFull's, in their order (the list
  // below declares them in this order). The door keeps the count, the land
  // and water vehicle base adds two and the air vehicle base one.
  static constexpr int EntityAIFullSlotCount = 493;
  enum Slot {
    SlotMoveTurrets, SlotGetLightRandom, SlotGetCamPos, SlotGetThrust, SlotGetEngineOnValue, SlotGetRotorSpeed,
    SlotGetRotorThrust, SlotGetAngVelocitySound, SlotGetFlapsPosition, SlotGetFurtherValue, SlotGetGearValue,
    SlotGetRotorPosition, SlotGetSignedSpeed, SlotGetSurfaceSoundWeight, SlotGetBackwardDirection,
    SlotGetFurtherValue2, SlotGetDamperValue, SlotGetViewLevel, SlotPrepareViewLevel, SlotPrepareGetOut,
    SlotGetOutFinished, SlotPrepareGetIn, SlotGetInFinished, SlotIsOnLandHere, SlotCommanderAI, SlotAIDriver,
    SlotCommanderFire, SlotManualDriver, SlotManualDriverAlt, SlotHookAction2, SlotManualGunnerLook,
    SlotManualGunner, SlotCargoLook, SlotHookAction4, SlotHookAction3b, SlotHookQuery1, SlotRemoteDriver,
    SlotDrawCrewProxy, SlotGetDriverAction, SlotGetCargoAction, SlotGetDriverTimeFactor, SlotGetCargoTimeFactor,
    SlotGetIndexedQuery, SlotGetModelPoint, SlotGetEngineSound, SlotGetSecondSound, SlotGetSoundValues,
    SlotGetSoundEventValue, SlotGetSoundPosition, SlotGetOffsetVector, SlotSetDriverBusy, SlotCanExitNormally,
    SlotGetInPoint, SlotNearestGetInPointDriver, SlotNearestGetInPointCommander, SlotNearestGetInPointGunner,
    SlotNearestGetInPointTurret, SlotNearestGetInPointCargo, SlotGetInPointDriver, SlotGetInPointCommander,
    SlotGetInPointGunner, SlotGetInPointCargo, SlotGetInPointTurret, SlotPredictPosition, SlotGetInDriver,
    SlotGetInCargo, SlotCanBeUsed, SlotCanBeEntered, SlotCrewMustLeave, SlotCanReachDriver,
    SlotCanReachCommander, SlotCanReachGunner, SlotCanReachTurret, SlotCanReachCargo, SlotCanReachAssigned,
    SlotCanGetInDriver, SlotCanGetInGunner, SlotCanGetInCommander, SlotCanGetInTurret, SlotFindCargoPosition,
    SlotCanGetInAny, SlotSimulateRespawn, SlotDamageCrew, SlotUnitLeaves, SlotHookAction0, SlotHookAction0b,
    SlotGetAimAxes, SlotCount
  };
  static_assert(SlotCount == 87, "Transport adds 87 virtual operations");
  static_assert(EntityAIFullSlotCount + SlotCount == 580, "580 slots with EntityAIFull's");

  // How long before now a new vehicle counts as last left (ms).
  static constexpr int32_t GetOutTimeBeforeMs = 60000;
  // The largest wait before a unit gets in: one below never.
  static constexpr int32_t LatestGetInMs = Time::NeverMs - 1;

  // The vehicle of the type; driver must be null: a driver given here is
  // reported ("driver==0") and seated all the same. fullCreate goes to
  // EntityAIFull.
  Transport(TransportType *type, Person *driver, bool fullCreate);
  // The same on a model and an object id (type may be any AI type or none:
  // a vehicle of no crewed type has no seats).
  Transport(LODShapeWithShadow *shape, EntityAIType *type, const CreateObjectId &id);
  // Releases the crew, links, turrets, radio channel and effect handles.
  ~Transport() override;
  Transport(const Transport &) = delete;
  Transport &operator=(const Transport &) = delete;

  size_t GetClassSize() const override { return sizeof(Transport); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  // The crewed type; null for a vehicle made on another type.
  const TransportType *Type() const { return _transportType; }

  // Save and load (keys 1-31 of the crewed vehicle after EntityAIFull's);
  // an object status archive (version 0x10000-0x1FFFF) keeps fuel, engine,
  // hatch and effects only.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // ---- waiting lists ----
  // A unit ordered into the vehicle: it joins the get-in list, and the
  // waiting time grows to the unit's expected arrival (the driver waits in
  // STOPPED) or becomes never (the driver is told to stop).
  void AddGetInUnit(AIBrain *unit);
  // The unit's first entry goes; a player who left the list brings the
  // waiting time down to a minute from now unless another player waits.
  void RemoveGetInUnit(AIBrain *unit);
  // A unit ordered out: it joins the get-out list and the driver stops.
  void AddGetOutUnit(AIBrain *unit);
  void RemoveGetOutUnit(AIBrain *unit);
  // The units leaving the vehicle on an order of their group (listed
  // once each).
  void AddLeavingUnit(AIBrain *unit) {
    if (!unit) return;
    for (int i = 0; i < _leavingUnits.Size(); ++i)
      if (_leavingUnits[i].GetLink() == unit) return;
    _leavingUnits.Add(LLink<AIBrain>(unit));
  }
  const AutoArray<LLink<AIBrain>> &GetLeavingUnits() const { return _leavingUnits; }
  // The waiting time of the get-in list: now plus the longest expected
  // arrival, 2 x cost x distance + 30 s for each unit that still exists
  // (held below never); now for none.
  void UpdateGetInTimeout();
  // False while the driver is busy or some unit still on a list lives;
  // else the lists are emptied and the vehicle may move on.
  bool IsReadyToMove() override;

  // ---- positions ----
  // Whether the person may move to the seat from a place of the
  // compartment mask (the seat held by neither the person nor a player).
  bool CanTakeDriverPosition(const Person *person, int compartments) const;
  bool CanTakeTurretPosition(const Turret *turret, const TurretType *type, const Person *person,
                             int compartments) const;
  bool CanTakeCargoPosition(int index, const Person *person, int compartments) const;

  // ---- the slots Transport adds, in slot order ----
  // Each top-level turret is stabilised, with its own type, for the turn
  // of the vehicle from the old orientation to the new one.
  virtual void MoveTurrets(const Matrix3P &oldOrientation, const Matrix3P &newOrientation);
  // The sound controller "randomizer".
  virtual float GetLightRandom() const { return _lightRandom; }
  // The sound controller "camPos": 1 unless the camera is on this vehicle
  // and its controlling person is inside; then 0 for an internal or gunner
  // view, the blend while switching between such a view and the external
  // one, 1 otherwise (transportSounds.cpp).
  virtual float GetCamPos() const;
  virtual float GetThrust() const { return 0.0f; }
  virtual float GetEngineOnValue() const { return _engineOff ? 0.0f : 1.0f; }
  virtual float GetRotorSpeed() const { return 0.0f; }
  virtual float GetRotorThrust() const { return 0.0f; }
  virtual Vector3P GetAngVelocitySound() const { return VZero; }
  virtual float GetFlapsPosition() const { return 0.0f; }
  virtual float GetFurtherValue() const { return 0.0f; }
  virtual float GetGearValue() const { return 0.0f; }
  virtual float GetRotorPosition() const { return 0.0f; }
  // The length of the model-space speed, negative when it goes backwards.
  virtual float GetSignedSpeed() const;
  // The weight of the index in the surface record under the vehicle; 0
  // without a record or beyond its weights.
  virtual float GetSurfaceSoundWeight(int index) const;
  virtual Vector3P GetBackwardDirection() const { return Vector3P(0, 0, -1); }
  virtual float GetFurtherValue2() const { return 0.0f; }
  // The value of the damper with that index in the type's damper set (the
  // position itself or a travel derived from it); a vehicle without damper
  // state answers 0.
  virtual float GetDamperValue(int damper) const { return 0.0f; }
  // The model level of the view (1 observer, 2 and 3 driver, 4 gunner, 5
  // cargo), the query EntityAI's view readiness asks (its slot is
  // EntityAI's now): the cargo view level (resolution 1200), the pilot's
  // (1100) or the gunner's (1000), each with the fallback its seat takes;
  // -1 for other views or without one (transportRoles.cpp).
  int GetViewLevel(int viewKind) const override;
  virtual void PrepareViewLevel(int viewKind) {}
  // The get-out and get-in hooks: the vehicle's get-out activity asks
  // whether the vehicle is ready to let the unit out and tells it when the
  // unit left; the person's get-in activity asks before it starts the
  // get-in move and tells after the get-in. A plain vehicle is always ready
  // and does nothing after.
  virtual bool PrepareGetOut(AIBrain *unit) { return true; }
  virtual void GetOutFinished(AIBrain *unit) {}
  virtual bool PrepareGetIn(GetInPosition position, Turret *turret, int cargoIndex) { return true; }
  virtual void GetInFinished(GetInPosition position, Turret *turret, int cargoIndex) {}
  // The view of a boarding position (a UIActionType) made ready while the
  // player's man boards; nothing for a plain vehicle.
  virtual void PreloadGetIn(int position) {}
  virtual bool IsOnLandHere() const { return true; }
  // ---- the commander's orders (transportOrders.cpp) ----
  // The commander's fire management of the gunner's position (the primary
  // gunner's): its own fire state checked, a target it no longer holds
  // dropped, a new weapon ordered loaded, then, while the channel is idle,
  // the fire or target order (or the no-target report).
  virtual void CommanderFireOrders(AIBrain *commander, const TurretContext &context);
  // The weapon for the position: selected at once by the gunner's own
  // brain or under manual fire of the primary gunner turret; else a load
  // order to the gunner (to the owner of a remote vehicle over the
  // network).
  virtual void OrderSelectWeapon(AIBrain *brain, const TurretContext &context, int weapon);
  // The magazine of the identity into the weapon and muzzle of the primary
  // gunner: a load-magazine order (over the network for a remote vehicle).
  virtual void OrderLoadMagazine(const RString &weapon, const RString &muzzle, int creator, int id);
  // The AI commander's step: the driving orders (or the driving it does
  // itself as the driver), the gunnery of the primary gunner and its own
  // hatch on a type that hides its crew in combat.
  virtual void CommanderAI(AIBrain *commander, float deltaT);
  virtual void AIDriver(float deltaT) {}
  // The fire step of one weapon holder (transportCommander.cpp): without a
  // fire target the turret looks ahead until _turretFrontUntil, then along
  // the gunner's watch direction; with one it aims at it and, when the
  // weapon is ready, aimed (0.75), can fire at it and no manual fire holds
  // the primary gunner, fires and clears the fire-commanded flag. Nothing
  // while the vehicle is dead or upside down.
  virtual void CommanderFire(const TurretContext &context, float deltaT);
  // The AI gunnery step of one weapon holder; counted until the gunners'
  // own step comes.
  virtual void AIGunner(const TurretContext &context, float deltaT) { ++_aiGunnerSteps; }
  int GetAIGunnerSteps() const { return _aiGunnerSteps; }
  // The player's aiming of the gunner's weapon: the aim axes (heading and
  // dive), the vehicle's current and predicted heading, the step and the
  // view definition the aim stays within. Recorded until the view turning
  // comes.
  struct KeyboardAimCall {
    float heading = 0.0f, dive = 0.0f;
    float currentHeading = 0.0f, predictedHeading = 0.0f;
    float deltaT = 0.0f;
    const ViewPars *view = nullptr;
    int calls = 0;
  };
  virtual void KeyboardAim(float heading, float dive, float currentHeading, float predictedHeading, float deltaT,
                           const ViewPars &view) {
    _keyboardAim = {heading, dive, currentHeading, predictedHeading, deltaT, &view, _keyboardAim.calls + 1};
  }
  const KeyboardAimCall &GetKeyboardAimCall() const { return _keyboardAim; }
  virtual void ManualDriver(float deltaT) {}
  virtual void ManualDriverAlt(float deltaT) {}
  virtual void HookAction2(int a, int b) {}
  // The player's head and optics control from a seat (transportViews.cpp):
  // a gunner's look (the head, the target-lock zoom and the zoom step, from
  // the hiding step), the turret the gunner drives with the laser spot
  // (from the gunner step), and a cargo seat's look. Nothing while the
  // vehicle is dead or upside down.
  virtual void ManualGunnerLook(Turret *turret, float deltaT);
  virtual void ManualGunner(Turret *turret, float deltaT);
  virtual void CargoLook(Person *person, float deltaT);
  virtual void HookAction4(int a, int b, int c, int d) {}
  virtual void HookAction3b(int a, int b, int c) {}
  virtual bool HookQuery1(int value) const { return false; }
  virtual void RemoteDriver(float deltaT) {}
  // Draws one person at one crew proxy of the level (transportDrawing.cpp):
  // the proxy's record (its transform and object) animated for the level
  // and moved by the centre of the person's model; the camera's own person
  // at its inside view level (outside the external views and camera
  // effects), anyone else at the level for the distance; none for 127. A
  // person with proxies has them drawn at a second level, animated with the
  // vehicle as parent; a second level of 127 leaves the person untouched.
  virtual void DrawCrewProxy(const CrewDrawPass &pass, const Matrix4P &proxyTransform, const Object *proxyObject,
                             Person *person);
  // The type's "driverInAction" while the driver is turned in (hidden above
  // 0.1), else its "driverAction".
  virtual RStringB GetDriverAction() const;
  // The cargo move of the position: the last one for higher positions,
  // none for an empty list.
  virtual RStringB GetCargoAction(int position) const;
  virtual float GetDriverTimeFactor() const { return 1.0f; }
  virtual float GetCargoTimeFactor(int position) const { return 1.0f; }
  virtual int GetIndexedQuery(int index) const { return -1; }
  virtual Vector3P GetModelPoint() const { return VZero; }
  // The engine sound's frequency and volume (returned).
  virtual float GetEngineSound(float &frequency) const {
    frequency = 1.0f;
    return 0.0f;
  }
  virtual float GetSecondSound(float &frequency) const {
    frequency = 1.0f;
    return 0.0f;
  }
  // The entry's frequency expression over the controllers into frequency
  // (1 when it fails) and its volume expression (0 when it fails).
  virtual float GetSoundValues(float &frequency, const SoundParsEx &entry, const float *controllers,
                               int count) const;
  // The event's trigger expression over the controllers (0 when it fails).
  virtual float GetSoundEventValue(const SoundEventPars &entry, const float *controllers, int count) const;
  // Where the vehicle's sounds come from in model space.
  virtual Vector3P GetSoundPosition() const { return Vector3P(0, 0, 1); }
  virtual Vector3P GetOffsetVector() const { return Vector3P(0, -1, 2); }
  // With a driver brain: stores the driver-busy value (a land mode); a
  // busy driver stops (STOPPING unless stopping or stopped already), and
  // a driver no longer busy ends its handling of STOPPING. Nothing without
  // a driver brain.
  virtual void SetDriverBusy(int32_t mode);
  // The normal-exit test of the get-out action: the vehicle may be left
  // while it stops (CanLeaveStopped; transportUserActions.cpp).
  virtual bool CanExitNormally(const AIBrain *unit) const;
  // The get-in point at a position: its direction leads from the vehicle
  // to it, (0, 0, 1) within 0.1 m of the vehicle (transportGetIn.cpp).
  virtual WorldGetInPoint GetInPoint(const Vector3P &position) const;
  // The position's get-in point nearest to the point (the first on ties);
  // GetInPoint of the point when the position has none: the driver's, the
  // primary observer's, the primary gunner's, the turret's or the cargo
  // seat's (the last seat's list for higher seats).
  virtual WorldGetInPoint NearestGetInPointDriver(const Person *person, const Vector3P &point) const;
  virtual WorldGetInPoint NearestGetInPointCommander(const Person *person, const Vector3P &point) const;
  virtual WorldGetInPoint NearestGetInPointGunner(const Person *person, const Vector3P &point) const;
  virtual WorldGetInPoint NearestGetInPointTurret(const Turret *turret, const Person *person,
                                                  const Vector3P &point) const;
  virtual WorldGetInPoint NearestGetInPointCargo(int cargoIndex, const Person *person, const Vector3P &point) const;
  // The same measured from the person's position; the cargo form takes the
  // person's own seat (-1, the first list, when it has none).
  virtual WorldGetInPoint GetInPointDriver(const Person *person) const;
  virtual WorldGetInPoint GetInPointCommander(const Person *person) const;
  virtual WorldGetInPoint GetInPointGunner(const Person *person) const;
  virtual WorldGetInPoint GetInPointCargo(const Person *person) const;
  virtual WorldGetInPoint GetInPointTurret(const Turret *turret, const Person *person) const;
  virtual Vector3P PredictPosition() const { return GetPosition(); }
  // The person takes the driver's seat, or a cargo seat (-1: the first
  // usable one); a dead body there is put out first. With sendEvent the
  // get-in sound plays and "GetIn" is raised.
  virtual void GetInDriver(Person *person, bool sendEvent);
  virtual void GetInCargo(Person *person, bool sendEvent, int index);
  // Neither dead nor disabled.
  virtual bool CanBeUsed() const;
  // The vehicle can be entered: the same test.
  virtual bool CanBeEntered() const { return CanBeUsed(); }
  // The crew must leave a vehicle that cannot be both used and operated.
  virtual bool CrewMustLeave() const { return !(CanBeUsed() && CanBeOperated()); }
  // Whether the person stands within reach of the position's nearest
  // get-in point: dist2 (set) at most maxDist2 and, with checkDir, facing
  // within 45 degrees of the point's direction.
  virtual bool CanReachDriver(const Person *person, float maxDist2, float &dist2, bool checkDir) const;
  virtual bool CanReachCommander(const Person *person, float maxDist2, float &dist2, bool checkDir) const;
  virtual bool CanReachGunner(const Person *person, float maxDist2, float &dist2, bool checkDir) const;
  virtual bool CanReachTurret(const Turret *turret, const Person *person, float maxDist2, float &dist2,
                              bool checkDir) const;
  virtual bool CanReachCargo(int cargoIndex, const Person *person, float maxDist2, float &dist2,
                             bool checkDir) const;
  // The same for the position the person's unit is assigned to.
  virtual bool CanReachAssigned(const Person *person, float maxDist2, float &dist2, bool checkDir) const;
  // Whether the person (null: anybody) may take the driver's seat: not
  // locked, the vehicle can be entered and has a driver's seat, the person
  // can play the get-in move, and the seat is empty or its occupant dead.
  virtual bool CanGetInDriver(const Person *person) const;
  // Whether the primary gunner's (observer's) turret exists and the person
  // may take it.
  virtual bool CanGetInGunner(const Person *person) const;
  virtual bool CanGetInCommander(const Person *person) const;
  // The same for the turret of the type.
  virtual bool CanGetInTurret(const Turret *turret, const TurretType *type, const Person *person) const;
  // A cargo seat the person (null: anybody) may take, the preferred one
  // first (when it is one of the seats), then the person's unit's
  // assigned one, then the first free one, then the first holding a dead
  // body; -1 for none.
  virtual int FindCargoPosition(const Person *person, int preferred) const;
  // The driver's seat, a cargo seat or a turret may be taken.
  virtual bool CanGetInAny(const Person *person) const;
  virtual void SimulateRespawn(float deltaT) {}
  // Every crew member takes a share of the damage (cargo from the last
  // seat, the driver, then the gunners); the dead are reported with the
  // killer, and a vehicle its crew must leave gets its bail-out time 1.5 to
  // 7 s ahead (transportCrewDamage.cpp).
  virtual void DamageCrew(EntityAI *killer, float damage, const RString &ammo);
  virtual void UnitLeaves(AIBrain *unit) {}
  virtual void HookAction0() {}
  virtual void HookAction0b() {}
  // The aiming input of the crew: a plain crewed vehicle gives none and
  // leaves both axes as they are.
  virtual void GetAimAxes(float &heading, float &dive) const {}

  // ---- weapon holders ----
  // The vehicle's own weapons (the driver as gunner), then every turret in
  // order, each before its nested turrets; true when the functor stopped
  // the walk. The extended form hands every holder the vehicle's own
  // orientation.
  bool ForEachTurret(ITurretFunc &func) const override;
  bool ForEachTurretEx(ITurretFuncEx &func) const override;
  // The crew: the driver when there is one, the turret gunners in walk
  // order, then the cargo seats that are taken, in seat order; true when
  // the functor stopped the walk (transportCrew.cpp).
  bool ForEachCrew(ICrewFunc &func) const;
  // The position of a turret, or of a person (the driver's counts).
  bool FindTurretByTurret(const Turret *turret, TurretContext &context) const override;
  bool FindTurretByGunner(const Object *gunner, TurretContext &context) const override;
  bool FindTurretByGunnerEx(const Object *gunner, TurretContextEx &context) const override;
  // The optics of the turret the person sits in; none for the driver's
  // seat, cargo or a person not aboard.
  const ViewPars *GetOpticsView(const Person *person) const override;
  // The first turret the unit is assigned to as gunner.
  bool FindAssignedGunnerTurret(const AIBrain *unit, TurretContext &context) const;
  // The first turret of the primary gunner; else the driver's position
  // (still true). The Ex form carries the frames, the driver's being the
  // vehicle's orientation.
  bool GetPrimaryGunnerTurret(TurretContext &context) const;
  bool GetPrimaryGunnerTurretEx(TurretContextEx &context) const;
  // The first turret of the primary gunner only; false without one.
  bool FindPrimaryGunnerTurret(TurretContext &context) const override;
  // The primary weapons: GetPrimaryGunnerTurret.
  bool GetPrimaryTurret(TurretContext &context) const override { return GetPrimaryGunnerTurret(context); }
  // The first turret of the primary observer; false without one.
  bool GetPrimaryObserverTurret(TurretContext &context) const;
  bool GetPrimaryObserverTurretEx(TurretContextEx &context) const;
  // The effective commander: the linked effective commander while it sits
  // in this vehicle; else the driver, replaced by the turret gunner of the
  // highest "commanding" (above 0 while there is a driver); else the first
  // cargo member with a brain; else none.
  AIBrain *GetCommanderBrain() const override;

  // ---- getting in and out (transportGetIn.cpp) ----
  // The get-in point of a pair of memory points: the model's point (or
  // (0.75 r, 1, -0.75 r) of the bounding radius r without one) and the
  // direction to the direction point (or the negated position without
  // one, or when both coincide; (0, 0, 1) when that is zero too), in world
  // space.
  WorldGetInPoint GetInPointOf(const ::GetInPoint &indices) const;
  // The point of the position the unit is assigned to (cargo seat 0 when
  // none), and the point of the unit's own position.
  WorldGetInPoint GetInPointAssigned(const AIBrain *unit) const;
  WorldGetInPoint GetOutPoint(const AIBrain *unit) const;
  // The compartment mask of the person's position; 0 when not inside.
  int GetCompartments(const Person *person) const;
  // The cargo seats without a person (a dead body takes its seat).
  int FreeCargoPositions() const;
  // Driver, turret gunner or cargo person of this vehicle.
  bool IsInVehicle(const Person *person) const;
  // The gunner seats; a living gunner already there is asserted and stays.
  // Virtual, as the driver's and the cargo's seats, so that a test can
  // record where a person was put.
  virtual void GetInGunner(Person *person, bool sendEvent);
  virtual void GetInCommander(Person *person, bool sendEvent);
  virtual void GetInTurret(Turret *turret, Person *person, bool sendEvent);
  // Whether a script may put the person straight into the turret: the
  // turret is there, not locked, the vehicle takes the person into it
  // (CanGetInTurret with the turret's type) and no gunner that is not
  // destroyed holds its seat.
  bool CanMoveInTurret(const Person *person, const Turret *turret) const;
  // Puts the person into the turret at once, with the get-in events.
  void MoveInTurret(Person *person, Turret *turret) { GetInTurret(turret, person, true); }
  // The common steps of a get-in after the person took its seat.
  void GetInAny(Person *person, bool sendEvent, const char *positionName);
  // Whether the unit would command better than the effective commander.
  bool IsBetterEffCommander(const AIBrain *unit) const;
  // The person leaves the position and is put down at the transform; a
  // driver who does not eject switches the engine off.
  void GetOutDriver(const Matrix4P &transform, bool eject, bool sendEvent);
  void GetOutCargo(Person *person, const Matrix4P &transform, bool sendEvent);
  void GetOutGunner(const Matrix4P &transform, bool sendEvent);
  void GetOutCommander(const Matrix4P &transform, bool sendEvent);
  void GetOutTurret(const TurretContext &context, const Matrix4P &transform, bool sendEvent);
  // The common steps of a get-out before the seat is cleared.
  void GetOutAny(const Matrix4P &transform, Person *person, bool sendEvent, const char *positionName,
                 const RStringB &getOutAction);
  // Where a person is put down at a get-in point: facing away from the
  // vehicle, moved by the offset (aside, up, forward) of that frame.
  static Matrix4P GetOutTransform(const WorldGetInPoint &point, const Vector3P &offset);
  // False (with "Error: Crew %s of %s in landscape") for a crew member that
  // also stands in the landscape; CheckCrew runs it over the whole crew.
  bool ValidateCrew(const Person *person, bool complain = true) const;
  bool CheckCrew(bool complain = true) const;
  // The engine on (with fuel capacity, "Engine" true) and off ("Engine"
  // false); nothing when it is so already.
  void EngineOn() override;
  void EngineOff() override;
  // The crew's get-in and get-out sound while it plays.
  AbstractWave *GetCrewSound() const { return _crewSound.GetRef(); }

  // ---- ejection (transportCrew.cpp) ----
  // The unit leaves the vehicle at once, ejecting, moved by the offset.
  void EjectImmediately(AIBrain *unit, const Vector3P &offset);
  // A person whose brain has a group leaves at once and the group drops
  // the vehicle; false for anybody else.
  bool EjectPerson(Person *person);
  // The same for a living person that no player controls and whose brain
  // lives; the group step only with a group.
  bool EjectUnit(Person *person);
  // A dead person with a brain gets out at once, ejecting, with its
  // get-out events.
  bool RemoveDeadUnit(Person *person);
  // A crew member's brain that no longer lives makes its group check the
  // reporting unit within 10 s.
  void ReportDeadCrew(const Person *person, AIBrain *reporter) const;
  static constexpr int32_t DeadCrewReportMs = 10000;
  // A crew member died in his seat (his killed handler tells the vehicle);
  // counted until the vehicle's crew bookkeeping reacts to it.
  virtual void CrewMemberLost(Person *person) { ++_crewLosses; }
  int GetCrewLosses() const { return _crewLosses; }
  int _crewLosses = 0;
  // The crew is exposed to weapons that cannot defeat the armour when the
  // type hides it in combat ("hideProxyInCombat") or says so
  // ("crewVulnerable").
  bool IsCrewVulnerable() const override;

  // ---- leaving and changing seats (transportSeats.cpp) ----
  // The removals of a simulation step: once the bail-out time has passed
  // and the vehicle stands on land, the cargo is unloaded and the driver
  // and every turret gunner ejected; on the machine that owns the vehicle
  // the dead the type ejects ("ejectDeadDriver", the turrets'
  // "ejectDeadGunner", "ejectDeadCargo") get out.
  void SimulateCrewRemoval();
  // Every living cargo person no player controls, whose brain lives,
  // leaves at once, ejecting, the n-th of them moved aside by 0, 0.7 or
  // -0.7 m (n mod 3) and up by 0.7 m per three before it; its group drops
  // the vehicle. True when any left.
  bool UnloadCargo();
  // Every dead cargo person with a brain gets out at once, ejecting, with
  // the same offsets; the groups keep the vehicle. True when any got out.
  bool RemoveDeadCargo();
  // A fallen vehicle's crew leaves: the driver and the cargo when the type
  // ejects its dead ones, every gunner whose turret does.
  void EjectCrew();
  // No landscape square within the radius of the position (both horizontal
  // axes) is water: geography bit 2, or bit 4 without bit 8.
  static bool IsOnLand(const Vector3P &position, float radius);
  // Whether a unit may leave while the vehicle stops: always without a
  // driver's brain; an AI driver while in STOPPED (9), not in STOPPING
  // (7); else below 0.5 m/s.
  virtual bool CanLeaveStopped() const;
  // The report that the fuel ran out is due at the time; kept until the
  // crew's reports come.
  void SetOutOfFuelReport(Time time) {
    _outOfFuelReported = true;
    _outOfFuelReportTime = time;
  }
  bool IsOutOfFuelReported() const { return _outOfFuelReported; }
  Time GetOutOfFuelReportTime() const { return _outOfFuelReportTime; }
  // The player's get-out actions: the fade-out before getting out, and the
  // eject, which fades only when the vehicle may be left stopped and is
  // immediate otherwise.
  void GetOutAction(AIBrain *unit);
  void EjectAction(AIBrain *unit);
  // The vehicle's get-out activity for the unit; one already running for
  // it only takes the new eject flag.
  void StartGetOutActivity(AIBrain *unit, bool eject);
  // Whether the unit may move to another seat: under another commanding
  // unit only a player in a network game whose effective commander is no
  // AI; then unless the type hides its crew, the unit is turned in, sits
  // in a turret that cannot hide its gunner, or rides as cargo.
  bool CanChangePosition(const AIBrain *unit) const;
  // Moves the person to the seat of the action (a UIActionType from
  // MoveToDriver to MoveToTurret; the cargo seat or the turret of the
  // action), swapping with whoever sits there unless a player does. A
  // turret of another vehicle, or one this vehicle does not hold, and a
  // cargo seat out of range change nothing. A remote person involved asks
  // the owner through the network manager instead.
  void ChangePosition(int action, Person *person, Turret *turret = nullptr, int cargoIndex = -1);
  // The turret's index among the turrets in walk order (the index a unit is
  // assigned to).
  int GetTurretWalkIndex(const Turret *turret) const;
  void SetCrewBailOutTime(Time time) { _crewBailOutTime = time; }

  // ---- state ----
  // The number of cargo seats; a new count keeps the seats below it.
  int GetMaxCargo() const { return _manCargo.Size(); }
  void SetMaxCargo(int seats);
  const AutoArray<ManCargoItem> &GetManCargo() const { return _manCargo; }
  Person *GetCargoMan(int index) const;
  void SetCargoMan(int index, Person *person);
  bool IsCargoLocked(int index) const;
  void SetCargoLocked(int index, bool locked);
  AIBrain *GetCargoAssigned(int index) const;
  void SetCargoAssigned(int index, AIBrain *unit);
  int GetCargoAssignedCount() const { return _cargoAssigned.Size(); }
  // The tank's capacity: the type's, unless set.
  float GetFuelCapacity() const { return _fuelCapacity; }
  void SetFuelCapacity(float capacity) { _fuelCapacity = capacity; }
  // What an aircraft that needs support returns to: the support entity
  // named for it, else the nearest of the candidate supporters. None for a
  // vehicle that needs no support; NeedSupport makes it.
  struct SupportState {
    SoftLink<Object> entity;
    AutoArray<SoftLink<Object>> candidates;
  };
  const SupportState *GetSupportState() const { return _supportState.get(); }
  SupportState &NeedSupport() {
    if (!_supportState) _supportState = std::make_unique<SupportState>();
    return *_supportState;
  }
  // How far the driver is turned in: 1 hidden inside, 0 turned out.
  float GetDriverHidden() const { return _driverHidden; }
  void SetDriverHidden(float hidden) { _driverHidden = hidden; }
  // Turned in: more than 0.1 hidden.
  bool IsDriverHidden() const { return _driverHidden > 0.1f; }
  float GetDriverHiddenWanted() const { return _driverHiddenWanted; }
  void SetDriverHiddenWanted(float hidden) { _driverHiddenWanted = hidden; }
  Person *GetDriver() const { return CastToPerson(_driver.GetRef()); }
  void SetDriver(Person *driver) { _driver = driver; }
  Person *GetEffCommander() const { return CastToPerson(_effCommander.GetLink()); }
  void SetEffCommander(Person *person) { _effCommander = SoftLink<Object>(person); }
  bool IsDriverLocked() const { return _driverLocked; }
  void SetDriverLocked(bool locked) { _driverLocked = locked; }
  LockState GetLock() const { return _lock; }
  void SetLock(LockState lock) { _lock = lock; }
  bool IsEngineOff() const { return _engineOff; }
  void SetEngineOff(bool off) { _engineOff = off; }
  bool IsEngineOn() const override { return !_engineOff; }
  bool IsManualFire() const { return _manualFire; }
  void SetManualFire(bool manual) { _manualFire = manual; }
  VehicleMoveMode GetMoveMode() const { return _moveMode; }
  void SetMoveMode(VehicleMoveMode mode) { _moveMode = mode; }
  VehicleTurnMode GetTurnMode() const { return _turnMode; }
  void SetTurnMode(VehicleTurnMode mode) { _turnMode = mode; }
  const Vector3P &GetDriverPos() const { return _driverPos; }
  // The commander's order to drive to the position (the move mode MOVE).
  void SetDriverPos(const Vector3P &position) {
    _moveMode = VMMMove;
    _driverPos = position;
  }
  const Vector3P &GetDirWanted() const { return _dirWanted; }
  void SetDirWanted(const Vector3P &direction) { _dirWanted = direction; }
  void SetAzimutWantedValue(float azimut) { _azimutWanted = azimut; }
  Time GetLastNoTargetReport() const { return _lastNoTargetReport; }
  void SetLastFireReport(Time time) { _lastFireReport = time; }
  int32_t GetDriverBusy() const { return _driverBusy; }
  FireState &GetCommanderFire() { return _commanderFire; }
  const FireState &GetCommanderFire() const { return _commanderFire; }
  AIGroup *GetGroupAssigned() const { return _groupAssigned.GetLink(); }
  void SetGroupAssigned(AIGroup *group) { _groupAssigned = group; }
  AIBrain *GetDriverAssigned() const { return _driverAssigned.GetLink(); }
  void SetDriverAssigned(AIBrain *unit) { _driverAssigned = unit; }
  const AutoArray<LLink<AIBrain>> &GetGetInUnits() const { return _getinUnits; }
  const AutoArray<LLink<AIBrain>> &GetGetOutUnits() const { return _getoutUnits; }
  Time GetGetInTime() const { return _getinTime; }
  void SetGetInTime(Time time) { _getinTime = time; }
  Time GetGetOutTime() const { return _getoutTime; }
  void SetGetOutTime(Time time) { _getoutTime = time; }
  Time GetTurretFrontUntil() const { return _turretFrontUntil; }
  void SetTurretFrontUntil(Time time) { _turretFrontUntil = time; }
  const RefArray<Turret> &GetTurrets() const { return _turrets; }
  RadioChannel *GetRadio() const { return _radio.GetRef(); }

  // ---- the vehicle's own sounds (transportSounds.cpp) ----
  // The sound step: the type's sound sets and events, the engine start and
  // stop, the damage alarm, the crew's get-in and get-out sound, the crash
  // sound, then the turrets', the crew's and the weapons' sounds.
  void Sound(bool inside, float deltaT) override;
  // The entity's sound stop: StopSounds.
  void UnloadSound() override { StopSounds(); }
  // Every wave of the vehicle stopped and released, the holders let go, the
  // turrets' and weapons' sounds stopped.
  void StopSounds();
  static constexpr int SoundControllerCount = 23;
  // The controllers the sound expressions read, in the order of their
  // names (TransportType::SoundVariableNames).
  void GetSoundControllers(float (&values)[SoundControllerCount]) const;
  // The crash sound the collision code asks for: 0 none, 1 land, 2 water,
  // 3 any, 4 wood, 5 building, 6 armour; played by the next sound step.
  enum CrashKind : int32_t { CrashNone, CrashLand, CrashWater, CrashDefault, CrashWood, CrashBuilding, CrashArmor };
  void SetCrash(int32_t kind, float volume) {
    _crashKind = kind;
    _crashVolume = volume;
  }
  int32_t GetCrashKind() const { return _crashKind; }
  float GetCrashVolume() const { return _crashVolume; }
  static constexpr int32_t CrashSoundIntervalMs = 1000;
  const RefArray<SoundsHolder> &GetSoundsHolders() const { return _soundsHolders; }
  const RefArray<SoundsEventHolder> &GetSoundEventsHolders() const { return _soundEventsHolders; }
  StartStopHolder *GetStartStopHolder() const { return _startStopHolder.GetRef(); }
  AbstractWave *GetDamageSound() const { return _damageSound.GetRef(); }

  // ---- sound through the hull ----
  // Whether the person is inside: the driver and the gunners while turned
  // in (always on a type that does not hide its crew; never a gunner of a
  // turret viewed from outside), anyone else while moving into or riding
  // this vehicle (transportCrewDamage.cpp).
  bool IsPersonInside(const Object *person) const;
  const Zoom &GetZoom() const { return _zoom; }
  AutoArray<int32_t> &GetPPEHandles() { return _ppeHndls; }
  const AutoArray<int32_t> &GetPPEHandles() const { return _ppeHndls; }
  float GetAzimutWanted() const { return _azimutWanted; }
  Time GetCrewBailOutTime() const { return _crewBailOutTime; }
  Time GetExplosionTime() const { return _explosionTime; }
  bool IsDamageAlarm() const { return _damageAlarm; }
  Time GetDamageAlarmUntil() const { return _damageAlarmUntil; }
  bool AreOpticsEffectsHidden() const { return _opticsEffectsHidden; }
  bool AreOpticsEffectsDriver() const { return _opticsEffectsDriver; }
  Turret *GetOpticsEffectsTurret() const { return _opticsEffectsTurret.GetLink(); }
  int32_t GetLastInputFrame() const { return _lastInputFrame; }

  // ---- respawn settings ----
  bool respawning = false;
  bool respawnFlying = false;
  int32_t respawnSide = EntityAI::SideUnknown;
  SoftLink<Object> respawnUnit;
  float respawnDelay = -1.0f;
  int32_t respawnCount = 0;

  // ---- guided missiles on the pylons ----
  // The rounds of the guided magazines among the vehicle's own weapons:
  // missiles of a control range of at least GuidedControlRange.
  int CountGuidedMissiles() const;
  // The model a missile pylon (counted from 1) shows: the guided magazines
  // take the pylons in order, each as many as it holds when full; a pylon
  // past the rounds left shows nothing. Null for none.
  LODShapeWithShadow *GuidedMissileProxy(int pylon) const;
  static constexpr float GuidedControlRange = 10.0f;

  // ---- drawing the crew, missiles and instruments (transportDrawing.cpp) ----
  // The proxies of a level as the scene sees them: first the level's other
  // drawn proxies, then one per cargo proxy (seat order), the driver's
  // when the level has one, then the turrets' in walk order.
  int GetProxyCount(int level) const override { return CountLevelProxies(level); }
  // The object drawn at a proxy: an other proxy at its animated place; a
  // cargo person, the driver (turned out only) or a turret gunner at the
  // crew proxy moved by the centre of the person's model. None for an
  // empty seat or past the proxies.
  Object *GetProxy(Ref<LODShapeWithShadow> &shape, Shape *&levelShape, int level, Matrix4P &transform,
                   const Matrix4P &parentTransform, int index) const override;
  // Other proxies cast shadows; a taken cargo seat with "castCargoShadow";
  // a turned-out driver with "castDriverShadow"; a turret as its
  // CastGunnerShadow step says.
  bool CastsProxyShadow(int level, int index) const override;
  // Whether the crew of the level (the driver and gunners only where they
  // show or in the view levels), the missiles on the pylons and the
  // entity's own proxies are loaded for the distance; each one missing is
  // asked for.
  bool PrepareProxies(int level, const Matrix4P &transform, float distance2) const override;
  // The face count of the crew (hidden crew only in the cargo and pilot
  // view levels), of the missiles still carried and of the entity's own
  // proxies.
  int GetProxyComplexity(int level, const Matrix4P &transform, float distance2) const override;
  // The faces a crew member is drawn with at the distance: the camera's
  // own person (outside the external views) with level 0; 0 without a
  // level.
  int GetCrewComplexity(const Person *person, const Matrix4P &transform, float distance2) const;
  // Whether the level the person's model is drawn with at the distance is
  // loaded with its textures (asked for when not); none to draw is ready.
  bool PreloadCrewModel(const Person *person, float distance2) const;
  // The dashboard shown at night with the engine on, the damage light
  // blinking every half second while the damage alarm is on, the turrets'
  // muzzle flashes, then the entity's own animation; and its undoing.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  void Deanimate(int level, bool skinned) override;
  // The flag a gunner (the driver first) carries, else the first cargo
  // person's.
  Texture *GetFlagTexture() const override;
  // Whether the weapon proxy of a slot is drawn: a bullet weapon of a
  // vehicle in the camera's range only where the type's proxy sections
  // show at the camera's distance; any other (or an invalid slot, or one
  // without a magazine, muzzle or ammunition model) always.
  virtual bool IsWeaponProxyVisible(const WeaponsState &weapons, int slot) const;
  // The transform of level 0's missile proxy of the missile index (turned
  // half round the up axis), and whether one was found; the identity when
  // not.
  Matrix4P GetMissileProxyTransform(int index, bool &found) const;
  // The crew and missile proxies of the level, then the entity's own.
  void DrawProxies(const AnimationContext *context, int level, const Matrix4P &parentTransform,
                   const DrawParameters &dp, SortObject *entry) override;
  // The vehicle's own drawing under the main light scaled for the level
  // (restored on every way out), then the head-up displays in a normal pass
  // of a view level and the commander's squad title.
  void Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
            float distance2, const Matrix4P &transform, SortObject *entry) override;
  // The crew proxy's transform at the level moved by the animation of its
  // bone (the record's own transform without one).
  Matrix4P AnimatedCrewProxy(int level, const Object *proxyObject, const Matrix4P &recordTransform) const;

  // ---- turrets ----
  // The turret a path names (indices from the top-level turret down); null
  // after "Empty turret path" for a length of 0 or less, or after "Invalid
  // turret path" for an index outside its list.
  Turret *GetTurretByPath(const int *path, int length) const;
  // Where the turret's own part stands in the model: the identity without
  // a memory level, else its animated transform (the bodies of the turrets
  // it is mounted on, then its body and gun).
  Matrix4P GetTurretTransform(const Turret &turret) const;

  // ---- crew roles and vehicle queries (transportRoles.cpp) ----
  // The brains of the driver, of the primary gunner turret's person (none
  // when the driver stands in for it or the turret is empty) and of the
  // primary observer turret's person.
  AIBrain *DriverBrain() const override;
  AIBrain *GunnerBrain() const override;
  AIBrain *ObserverBrain() const;
  // The roles: the gunner is the driver on a type without a primary gunner
  // turret.
  AIBrain *GetDriverBrain() const override { return DriverBrain(); }
  AIBrain *GetGunnerBrain() const override;
  using EntityAI::GetGunnerBrain;
  AIBrain *GetObserverBrain() const override { return ObserverBrain(); }
  // The brain aiming the position's weapons: the effective commander's
  // under manual fire for a primary gunner turret, else the gunner's.
  AIBrain *GetTurretBrain(const TurretContext &context) const override;
  // Under manual fire whether there is an effective commander, else
  // whether the position's gunner has a brain.
  bool HasTurretBrain(const TurretContext &context) const;
  // The crew shows: the type hides it in combat, or is crew-vulnerable.
  bool IsCrewVisible() const override;
  // With the world's player control on and a player entity: the player is
  // the primary observer's person or the driver (commanding also as the
  // primary gunner's person); IsPlayerBrain whether the brain is the
  // player entity's.
  // Supply (vehicleSupply.cpp): whether a crew member is the player's
  // person, and whether no unit waits to get in or out.
  bool IsOrCarriesPlayer() const override;
  bool IsCrewSettled() const override;
  bool IsPlayerCommanding() const override;
  bool IsPlayerDriving() const override;
  bool IsPlayerBrain(const AIBrain *brain) const;
  // Bit 0x10 of the can-see flags of the person's role (primary observer,
  // driver, primary gunner); false for anyone else.
  bool RoleCanSeeFlag(const Person *person) const;
  // Takes the amount from the tank ("Fuel" when having fuel changed, held
  // in 0..capacity) and answers whether fuel is left; Refuel gives it.
  bool ConsumeFuel(float amount);
  void Refuel(float amount) override { ConsumeFuel(-amount); }
  // fuel / capacity; 0 for a capacity that is not positive.
  float GetFuelFraction() const;
  // The commander's order of a heading (radians): the wanted direction,
  // forward unless the driver was told a speed, turning to it.
  void SetAzimutWanted(float azimut);
  // Whether the driver drives by itself (FORMATION, MOVE, STOP), not by
  // direct orders.
  bool IsDriverFree() const;
  struct SteerResult {
    float speed = 0.0f;
    float heading = 0.0f;
  };
  // Steers at the driver brain's steer point: the heading to it (away from
  // it when reversing) and a speed from the distance, at least the speed
  // factor's share of maxSpeed / 36; the engine starts for a speed of at
  // least 0.01. A point that is not finite gives 0 and 0.
  void SteerToPoint(AIBrain *driver, SteerResult &out, float speedFactor);
  // ---- commanded driving (transportCommander.cpp) ----
  // The speed factor of the driving order (1, -1 BACK, 0.5 SLOW, 2 FAST)
  // and the point it drives at: 0.3 s of the speed ahead plus 30 m and
  // the speed term along _dirWanted (30 minus the term for BACK). The
  // point is out (the old _driverPos for FORMATION, MOVE and STOP), and
  // _driverPos takes it after a turn or while the vehicle is within
  // replanDistance of the old point horizontally. STOP with an absolute
  // turn gives the heading to _dirWanted (model space) and ends the turn
  // within 0.031415927. FORMATION reports "No command".
  float GetCommandedMovePoint(float &heading, float replanDistance, Vector3P &point);
  // The driver's steering under the commander's orders: nothing for a
  // driver whose movement or team switching is disabled; LEFT and RIGHT
  // turn on the spot at the forward speed; MOVE sends the driver's unit to
  // _driverPos (planned by the vehicle) and follows its path; the speed
  // orders steer at the point.
  void CommandedDriving(PilotOutput &out);
  // The driver's steering: nothing while stopped or without a driver
  // unit, the commanded driving under an order, else the entity's own
  // pilot (the leader's or the formation member's). The first answers
  // true.
  virtual bool DriverSteering(PilotOutput &out);
  virtual void DriverSteeringKeys(PilotOutput &out);
  // The stop-turning order: turns to the azimut (radians from +z towards
  // +x) and, while a driver drives by speed orders, recomputes the point
  // at once.
  void StopTurning(float azimut);
  // The first living unit among the holder's gunner, the commander, the
  // driver and the unit assigned to the turret, with weapons on a usable
  // vehicle.
  virtual bool CanBeOperatedBy(const TurretContext &context) const;
  // The turret aims along a world direction (the vehicle's own holder has
  // no turret to aim).
  void AimTurretAlong(const TurretContext &context, const Vector3P &direction);
  // Whether the commander's brain lets the vehicle engage the record
  // (AIBrain::MayEngage); false without a commander.
  bool CommanderMayEngage(const Target *target) const;
  // The vehicle cannot fire at what it was told to: the commander's group
  // hears a negative fire status, at most every 5 s.
  void ReportNoFire();
  Time GetNoFireReportTime() const { return _noFireReportTime; }
  // Whether the slot's weapon can reach the record: its ammunition can
  // attack the entity (WeaponSuitsTarget) and, with a fire mode, the
  // record lies within the mode's minimal and maximal range.
  bool CanReachTarget(const TurretContext &context, int weapon, const Target *target) const;
  // The holder's laser designator is switched on or off; switching it off
  // removes its laser target.
  void ToggleLaser(const TurretContext &context);
  // The world orientation of the frame the turret is mounted in: the
  // turrets it stands on composed onto the vehicle's; the vehicle's own for
  // a turret the vehicle does not hold.
  Matrix3P TurretParentOrientation(const Turret *turret) const;
  // Where the holder's gunner aims (world space): the vehicle's direction
  // here (ground vehicles answer from the turret's aim).
  virtual Vector3P GetGunnerEyeDirection(const TurretContext &context) const { return Transform().Direction(); }
  // Where the holder's gunner turns his head: where he looks.
  virtual Vector3P GetHeadDirection(const TurretContext &context) const { return GetHolderEyeDirection(context); }
  // Moves the holder's turret by the control input (elevation, turn and a
  // third axis); nothing here.
  virtual void MoveTurret(const TurretContext &context, float elevation, float turn, float third) {}
  // ---- vehicle radio orders (transportRadio.cpp) ----
  // The simple command's effect (the key commands and KEY FIRE resolved)
  // for the receiver.
  void ExecuteSimpleCommand(Person *receiver, int command);
  // The gunner reports a shot that could not be fired: queued on the
  // vehicle's channel when the gunner has a brain other than the
  // commander.
  void SendFireFailed(Person *gunner);
  // The formation order's effect: the driver takes formation, the
  // commander's subgroup joins the group's main one and the driver replans
  // to _driverPos.
  void CommanderJoin();
  // The holder the gunner mans targets the target: its fire state takes
  // the target and the holder's current weapon (the start state held at 3
  // under a commander who is a player); OrderTurretFire commands the shot,
  // OrderTurretTarget only aims and ignores this vehicle as target. False
  // when the gunner mans no holder with weapons.
  bool OrderTurretFire(Person *gunner, Target *target) { return OrderTurret(gunner, target, true); }
  bool OrderTurretTarget(Person *gunner, Target *target);
  bool OrderTurret(Person *gunner, Target *target, bool commanded);
  // The gunner of the turret watches the position or the target, with no
  // glance; recorded until the crew's watch handling carries them out.
  enum CrewOrderKind { CrewTurretWatchPosition, CrewTurretWatchTarget };
  struct CrewOrder {
    int kind = CrewTurretWatchPosition;
    // Only compared, never followed.
    const Turret *turret = nullptr;
    LLink<Target> target;
    Vector3P position{0, 0, 0};
  };
  void TurretWatchPosition(Turret *turret, const Vector3P &position);
  void TurretWatchTarget(Turret *turret, Target *target);
  const AutoArray<CrewOrder> &GetCrewOrders() const { return _crewOrders; }
  // ---- the commander's order senders (transportOrders.cpp) ----
  // Each needs the vehicle's commanding brain K and queues its order on the
  // vehicle's channel; the conditions of each are given with it.
  // A driver brain other than K; within 2 m of the vehicle K's unit is set
  // to state 4 instead.
  void SendMove(const Vector3P &destination);
  void SendWatchTarget(Person *gunner, Target *target);
  void SendWatchPosition(Person *gunner, const Vector3P &position);
  // A gunner brain other than K, no target order found on the channel
  // (ScanTargetOrders), the gunner's position found, and unless the scan
  // stopped and the target is the position's fire target already; the
  // channel steps once at once.
  void SendTarget(Person *gunner, Target *target);
  // A gunner brain other than K and no fire order pending; the channel
  // steps once at once.
  void SendFire(Person *gunner, Target *target);
  // A driver brain other than K.
  void SendFormation();
  // A gunner brain other than K and the gunner's position; a queued load
  // order takes the slot instead; nothing while a FIRE command is queued
  // or for the current slot when no load order is being spoken.
  void SendLoad(Person *gunner, int weapon);
  // A gunner brain other than K and no load-magazine order found on the
  // channel (ScanLoadMagazineOrders).
  void SendLoadMagazine(Person *gunner, int creator, int id, const RString &weapon, const RString &muzzle);
  // A driver brain other than K; stop turning cancels the queued turns
  // first.
  void SendAzimut(float azimut);
  void SendStopTurning(float azimut);
  // ---- seat assignments ----
  // The unit assigned to the primary gunner's (observer's) turret; nothing
  // without one.
  void AssignGunnerUnit(AIBrain *unit);
  void AssignCommanderUnit(AIBrain *unit);
  // The unit assigned to the cargo seat; a seat outside the seats writes
  // nothing and is reported.
  void AssignCargoUnit(int seat, AIBrain *unit);
  void ClearCargoAssignments();
  // Every assignment of the unit is cleared: driver, turrets and cargo.
  void RemoveAssignement(AIBrain *unit);
  // ---- the player commander's orders ----
  // Manual fire: the primary gunner's current weapon (else the first
  // usable) selected and MANUAL FIRE sent to the primary gunner; its
  // cancel sends CANCEL MANUAL FIRE.
  void ManualFire();
  void ManualFireCancel();
  // A no-target report waits this long after the last fire report, and
  // repeats no sooner than the interval (ms).
  static constexpr int32_t NoTargetAfterFireMs = 5000;
  static constexpr int32_t NoTargetIntervalMs = 30000;
  // Squared distance below which a move order is not worth giving.
  static constexpr float MoveOrderMinDist2 = 4.0f;
  // The constant that turns km/h into m/s over half a second.
  static constexpr float CommandSpeedCoef = 0.1388889f;
  static constexpr float TurnModeEndHeading = 0.031415927f;
  static constexpr float TurnOnSpotHeading = 0.7853982f;
  static constexpr float FireAimQuality = 0.75f;
  // The type's compartment mask of the cargo seat (the last one's for
  // higher seats, 0 for none).
  int GetCargoCompartments(int index) const;
  // The view level's shadow setting with its diffuse and ambient factors
  // (cargo, pilot or gunner view level); false with 1 and 1 otherwise.
  bool ViewShadow(int level, bool enabled, float &diff, float &amb) const;
  // The optics of the person's seat: the driver's or the turret's (the
  // out variants for a turret turned out on a type that hides its crew);
  // none, opaque black and false for anyone else.
  LODShapeWithShadow *GetOpticsModel(const Person *person) const override;
  PackedColor GetOpticsColor(const Person *person) const override;
  bool GetForceOptics(const Person *person, bool external) const override;

  // ---- views from crew positions (transportViews.cpp) ----
  // The camera's person is the person of the unit the world's camera
  // follows (World::GetControllingBrain); the camera type is the world's
  // blended one: 0 internal, 1 gunner optics, 2 external.
  // The queries, in their slot order:
  // The overlay of the camera person's seat: in optics (type 1) the seat's
  // optics model in its optics colour, then a black-out of opacity
  // CameraOverlayOpacity of the seat's hidden value (driver or turret).
  void DrawCameraOverlay() override;
  // The world camera of the seat: the vehicle's frame and the inside
  // transform; a gunner who may fire looks along the current weapon (the
  // vehicle's look without one), a turned-in driver along the vehicle;
  // then the person's head direction, upright with world up (the
  // vehicle's aside axis keeps a view straight up or down upright). False
  // without a camera person (out is the vehicle's frame).
  virtual bool GetCameraTransform(Matrix4P &out, int type) const;
  Matrix4P GetCameraTransform(int cameraKind) const override;
  // The zoom in use, only while the camera is on the camera unit's
  // vehicle (1 otherwise): in optics the seat's (driver: _zoom; gunner:
  // the turret's; anyone else: the person's own), else the person's own.
  float GetCameraFov() const;
  float GetCameraFOV() override { return GetCameraFov(); }
  // The world direction the seat's camera looks in.
  virtual bool GetCameraDirection(Vector3P &out, int type) const;
  Vector3P GetCameraDirection() const override;
  // Whether the view-centre input may reset the view: not in optics for
  // the primary gunner.
  virtual bool AllowsViewReset(int type) const;
  bool AllowsCameraCentering(int type) const override { return AllowsViewReset(type); }
  // False for the driver outside cargo in the internal and external types.
  virtual bool AllowsOwnView(int type) const;
  // The view kept within the seat's view definition (types 0 and 2), the
  // type's optics view (type 1), the entity's limits otherwise; a
  // turned-out gunner who may fire turned out looks straight ahead.
  void LimitView(int type, float &heading, float &dive, float &fov) const override;
  // The seat's initial view (radians); in optics the type's optics view.
  void GetInitAngles(int type, float &heading, float &dive, float &fov) const override;
  // The cursor's world direction: a gunner who does not look freely aims
  // with the current weapon, the cargo looks along the scene camera.
  virtual void AdjustCursorDirection(Vector3P &direction) const;
  // In optics the optics transform, else the inside-level transform (model
  // space); false and the identity without one.
  virtual bool GetInsideTransform(Matrix4P &out, int type) const;
  // The model level the seat shows as interior (0, the exterior, without
  // a camera person); NoInsideLevel for none. The world draws it
  // (GetCameraViewLevel; no level without a model).
  virtual int GetInsideLevel(int type) const;
  int GetCameraViewLevel(int cameraType) const override { return GetShape() ? GetInsideLevel(cameraType) : NoLevel; }
  virtual bool ShowCursor(int type) const;
  virtual bool ShowTurretCursor(const TurretContext &context, int index, int type, Person *person) const;
  bool ShowAimCursor(const TurretContext &context, int slot, int cameraKind, Person *person) const override;
  // The three look and aim directions of a position (world space): those
  // of the driver's person while the commander drives (and is not a
  // remote-controlled player), else weapon 0's direction for both aims and
  // the vehicle's forward direction for the look.
  virtual Vector3P GetSeatAimDirection(const TurretContext &context) const;
  virtual Vector3P GetSeatLookDirection(const TurretContext &context) const;
  virtual Vector3P GetSeatAimDirection2(const TurretContext &context) const;
  // The vehicle's own test that a gunner steers the turret by free look;
  // none here.
  virtual bool ManualLookHolds(const TurretContext &context) const { return false; }
  // The AI crew's heads: the driver (main view), the assigned cargo units
  // (ViewCargo) and the gunners (ViewGunner) turn their heads to the
  // heading of their unit's watch direction; players' persons stay.
  void MoveCrewHeads();
  // The head of a person with an AI unit turned to the watch heading,
  // clamped by the view (a rotation about up by minus the heading).
  void MoveHeadToWatch(Person *person, const ViewPars &view) const;
  // The parts of these answers the tests and callers read.
  static constexpr int NoInsideLevel = 127;
  // min(10 h, (1 - h) x 1.6666666), at most 1; 0 or less draws nothing.
  static float CameraOverlayOpacity(float hidden);
  // The inside-level transform (model space) of the person's seat in the
  // camera type; false without a level or a proxy record there.
  bool GetInsideLevelTransform(Matrix4P &out, const Person *person, int type) const;
  // The optics transform (model space) of the person's seat; false
  // without an optics point.
  bool GetOpticsTransform(Matrix4P &out, const Person *person) const;
  // Whether the gunner of the position looks freely (turns the head, not
  // the turret) in the camera type.
  bool LooksFreely(const TurretContext &context, int type) const;
  // Laser designator targets are placed this far along the weapon.
  static constexpr float LaserSpotDistance = 1500.0f;
  // The proxies of the level: the driver's, the cargo seats', the turrets'
  // and the other proxies drawn with the vehicle.
  int CountLevelProxies(int level) const;
  // The world transform of the crew member's proxy at the first level (the
  // vehicle's own without one), and its inverse.
  Matrix4P GetCrewProxyTransform(const Object *crew) const;
  Matrix4P GetCrewProxyInvTransform(const Object *crew) const;
  // The world point to aim at: a turned-out living driver with a proxy at
  // the crew level, else the first gunner that can be hit there, else the
  // object's default aiming point.
  Vector3P GetCrewAimPoint() const;
  // The entity's placement, then a type with a driver tilted to the
  // surface and lifted onto its lowest contact point, a driverless one
  // kept upright by its centre offset.
  void PlaceOnSurface(Matrix4P &transform) override;
  using Entity::PlaceOnSurface;
  // A hit point damaged while the engine runs sets the damage alarm for 5 s.
  void OnHitPointDamaged(int hitIndex, Object *killer) override;
  static constexpr int32_t DamageAlarmMs = 5000;
  // The pilot light, 0 or 1.
  float GetLightsValue() const override { return _lightOn ? 1.0f : 0.0f; }
  // Never while alive; a coming explosion within 60 s counts.
  Time GetTimeOfDeath() const override;
  void SetExplosionTime(Time time) { _explosionTime = time; }
  // Every level animated fully; the camera inside draws the vehicle in
  // pass 3.
  int IsAnimated(int level) const override { return 2; }
  int GetPass(int level) const override;
  // The engine's vibration from the engine sound pair.
  void GetForceFeedback(ForceFeedbackValues &values) const override;
  // The drag of air and water at the model-space speed (model space).
  Vector3P Friction(const Vector3P &speed) const;
  // Tracking per crew role with a brain: observer, gunner, driver, each
  // with its can-see flags.
  void TrackTargets(TargetList &list, bool forced, const float (&periods)[3]) override;
  void TrackTargetsNear(TargetList &list, float range) override;
  // The update message of a crewed vehicle is 94.
  int32_t GetNMType(int32_t messageClass) const override;
  static constexpr int32_t UpdateTransportMessage = 94;

  // ---- network transfer (transportNetwork.cpp) ----
  // The update format (94) appends the crew, locks, fuel, engine and
  // respawn items; other classes as the entity with weapons.
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // The update moves the crew, locks, fuel, engine and respawn state in the
  // context's direction; a receiving copy seats the persons named. A
  // message of another data class, a fuel that is not finite or a failing
  // item ends it with a non-zero code.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // How far the vehicle is from the update last sent.
  float CalculateError(NetworkMessageContext &context) override;
  // Whether the person may take a seat of this vehicle from a peer's
  // message: not already seated here or in another vehicle.
  bool NetworkMaySeat(const Person *person) const;

  // ---- the abandoned wreck ----
  // A dead vehicle resting on land, simulated as a plain rigid body.
  bool IsAbandoned() const { return _abandoned; }
  // The rigid-body step of the wreck; this form counts its calls.
  void SimulateRigidBody(float deltaT, SimulationImportance precision);
  int32_t GetRigidBodySteps() const { return _rigidBodySteps; }

protected:
  bool _abandoned = false;
  int32_t _rigidBodySteps = 0;

  // A receiving copy puts the seat's person out (its unit's own get-out,
  // else at the get-in point facing away) and seats the new one.
  void NetworkReceiveDriver(Person *driver);
  void NetworkReceiveCargo(int index, Person *person);

public:
  // The driver's brain fights: danger not over, or behaviour AWARE,
  // COMBAT or STEALTH.
  bool IsInCombatMode() const override;

  // ---- crew-dependent answers, crew damage and hiding (transportCrewDamage.cpp) ----
  // Whether a class in the entry's "Turrets", searched depth first through
  // nested "Turrets" (at most 16 deep), has the key true.
  static bool TypeHasPrimaryTurret(const ParamEntryPtr &entry, const char *key);
  // The person of the commanding brain; the units assigned to the primary
  // gunner and observer turrets (none without such a turret).
  Person *GetCommanderPerson() const;
  AIBrain *AssignedGunnerOf() const;
  AIBrain *AssignedObserverOf() const;
  // The unit's remote-control link points at the world's player person.
  static bool IsRemoteControlledByPlayer(const AIBrain *unit);
  // The surface most contacts (at depth 0 or more) touch, the first to reach
  // the highest count; none without such contacts.
  struct SurfaceContact {
    float depth = 0.0f;
    const SurfaceInfo *surface = nullptr;
  };
  void RecordMainSurface(const AutoArray<SurfaceContact> &contacts);
  const SurfaceInfo *GetSurface() const { return _surface; }
  void SetSurface(const SurfaceInfo *surface) { _surface = surface; }
  // The ground contacts a vehicle's step found, handed on before it turns
  // them into forces; nothing here.
  virtual void ProcessContacts(const GroundContactArray &contacts) {}
  // Until when (world time, ms) the vehicle counts as touching objects.
  int32_t GetObjectContactUntil() const { return _objectContactUntil; }
  void SetObjectContactUntil(int32_t timeMs) { _objectContactUntil = timeMs; }
  // Every turret's network object, with its path from the top-level turret.
  virtual void CreateNetworkTurrets();
  // Civilian while no crew member lives (the target side only while the
  // vehicle itself is not destroyed); else the side its commander gives.
  int GetTargetSide() const override;
  virtual int GetSide() const;
  // The type's cost and the cost of every crew member's type.
  float GetCost() const override;
  // The weapons' threat and the threat of every cargo person.
  Vector3P GetThreat(float distance2, float weight) const override;
  // 1 - store / capacity of "transportFuel", "transportAmmo" and
  // "transportRepair" (full without a store); 0 without capacity or when
  // destroyed. The store's ammunition and repair cargo, 0 without one.
  float NeedsFuelCargo() const override;
  float NeedsAmmoCargo() const override;
  float NeedsRepairCargo() const override;
  float GetAmmoCargo() const;
  float GetRepairCargo() const;
  // On the vehicle's owner: the damage to the vehicle, then (for a positive
  // amount) to the crew.
  void Damage(EntityAI *shooter, float amount, const RString &ammo, int flags);
  // A crew member takes half to the whole amount at its hit position;
  // true when that killed it (its sensor row then goes on its owner).
  bool DamageCrewMember(Person *person, EntityAI *shooter, float amount, const RString &ammo);
  // False while a driver without a unit sits and no driver is assigned;
  // else whether the vehicle can be used.
  virtual bool CanBeOperated() const;
  static constexpr int32_t BailOutAheadMs = 15000;
  // Hiding: turned in above 0.1 (driver or turret gunner); the wanted value
  // of the driver, or of a gunner whose turret can hide.
  bool IsPersonHidden(const Person *person) const;
  void SetPersonHiddenWanted(const Person *person, float value);
  void TurnIn(const Person *person) { SetPersonHiddenWanted(person, 1.0f); }
  void TurnOut(const Person *person) { SetPersonHiddenWanted(person, 0.0f); }
  // At mission start on a type that hides its crew: driver and gunners
  // turned in for a commander in combat (or as the type forces), each
  // playing the action of its state.
  virtual void InitCrewHiding();
  // The turret AI's hiding step: a player's gunner controls its view; an
  // AI gunner follows a living commander's example or the type's force.
  void UpdateGunnerHiding(const TurretContext &context, float deltaT);
  // Scales a sound's in-out coefficients for the listener's person (null
  // for a listener without one) by the type's "occludeSoundsWhenIn" and
  // "obstructSoundsWhenIn": mode 1 (a sound made inside this vehicle) for a
  // listener outside, the other modes (0 a sound from elsewhere, 2 this
  // vehicle's exterior sound) for a listener inside; mode 2 damps at most to
  // 0.5 and 0.8. The world's sound obstruction asks it for each hull between
  // source and listener.
  virtual void AdjustSoundForListener(const Person *listener, float &occlusion, float &obstruction, int mode) const;

  // ---- the vehicle's step (transportSimulate.cpp) ----
  // The AI step: the commander's, the gunners' and the driver's decisions
  // (the player's own seat steered by the player), the dead crew reported
  // and the driver turned in, then the entity's activities.
  void SimulateAI(float deltaT, SimulationImportance precision) override;
  // The simulation step: the driver's hatch, the crew and the turrets, the
  // radio channel, the AI entity's step, the upkeep, the lights, the
  // damage alarm and the optics effects of the camera's person.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // A dead vehicle's engine and lights go off; the crew bails out and the
  // dead are removed; a vehicle past its explosion time is destroyed by
  // its killer (the last shooter within 60 s, else the vehicle itself).
  // The explosion repeats on every later step: a second destruction must
  // be harmless.
  virtual void Upkeep();
  // The vehicle's user actions (getting out, engine, hatch, eject, seat
  // changes, manual fire, gear); any other goes to the AI entity.
  bool PerformAction(Action *action, AIBrain *unit) override;
  // A seat change of a move action: the owners of remote seats holding a
  // person are asked; the change runs here when the source side or else
  // the target side is local.
  void PerformPositionChange(int action, AIBrain *unit, Turret *turret, int cargoIndex);

  // ---- the user actions offered (transportUserActions.cpp) ----
  // The AI entity's actions, then: to a unit on foot the flag actions at a
  // dead crew member carrying a flag and the get-in actions; to a unit
  // inside the exits and seat changes; to the local player inside the
  // engine, manual fire and hatch. strict asks for the proximity variant
  // of the get-in actions with the facing test.
  void GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) override;
  // The get-in actions offered to a unit on foot, nothing while an enemy
  // sits inside. Free to the leader of its group, in a network game or
  // with the vehicle unlocked: every seat the unit may take; otherwise only
  // the seat it is assigned to. The proximity variant offers nothing on a
  // vehicle faster than 1.5 m/s or behind the unit, and a seat only within
  // "getInRadius" of its nearest get-in point (facing it within 45 degrees
  // with checkDir), at that point; a turret's priority drops by
  // 0.3 d^2 / radius^2. A radius of 0 or less offers no proximity action.
  void GetGetInActions(AutoArray<UIAction> &actions, AIBrain *unit, bool proximity, bool checkDir);
  // The speed (squared) above which nobody is offered to get in nearby.
  static constexpr float GetInOfferSpeed2 = 2.25f;
  static constexpr float GetInTurretDistancePenalty = 0.3f;
  // The AI gunner's step of one turret (the gunner's target search, the
  // commander's fire-state check, the fire control, the gunner's hatch
  // and the weapon step).
  void SimulateGunner(const TurretContext &context, float deltaT, SimulationImportance precision);
  // ---- contact physics of an unpowered vehicle (transportContacts.cpp) ----
  // The whole rigid-body step of a vehicle that no drive or flight model
  // moves: the crew step, the contacts with ground, water and objects
  // turned into forces, impulses, damage and a crash sound, the motion
  // integrated and the rest decided. Precision below 1 asks for the full
  // ground and water query, and below 2 for the object contacts.
  void SimulateContacts(float deltaT, SimulationImportance precision);
  // The response to the contact records first .. last - 1 with one other
  // entity: an impulse that stops the approach along the group's mean
  // normal, the crash damage of its size, and the size added to crashSum.
  void CollisionResponse(const CollisionBuffer &contacts, int first, int last, float &crashSum);
  float GetMaxGroundDepth() const { return _maxGroundDepth; }
  float GetRestEnergy() const { return _restEnergy; }
  bool IsRestEnergyValid() const { return _restEnergyValid; }
  // ---- damage, destruction, respawn and removal (transportDestruction.cpp) ----
  // The vehicle's destruction by the killer: the first one asks for the
  // respawn and runs the entity's destruction (kill processing with the
  // damage and the two figures passed through to the destruction effects);
  // every one damages the crew by the amount, sets every hit point to 1
  // credited to the killer, puts the pilot light out and frees the sensor
  // row; the first one also lets a stopping or stopped driver go on when
  // nobody is getting in or out. A repair below 1 makes the next one a
  // first one again.
  void Destroy(EntityAI *killer, float overkill, float minExplosion, float maxExplosion) override;
  bool IsDestroyedByDestroy() const { return _destroyedByDestroy; }
  // A crash of the strength at the model-space position on a local vehicle:
  // a hit of strength x inverse armour with the radius (the model's radius
  // for 0 or less) from the driver's person (the vehicle without a driver),
  // applied at once.
  void CrashDamage(float amount, const Vector3P &position, float radius);
  using EntityAIFull::CrashDamage;
  // An impulse on the vehicle: the speed change v = impulse x inverse mass
  // gives e = 0.024 v^2 + 0.06 v; the vehicle takes (inverse armour + 0.01)
  // e above 0.05 into the hit at half its radius, and on a local vehicle
  // the crew takes 0.5 e (inverse armour + 0.03) above 0.03.
  void ImpactDamage(DamageResult &hit, EntityAI *killer, float impulse, const Vector3P &position);
  // The object's impact entry: ImpactDamage.
  void HitBy(DamageResult &result, EntityAI *owner, float amount, const Vector3P &position) override {
    ImpactDamage(result, owner, amount, position);
  }
  using EntityAIFull::HitBy;
  // Asks the network manager to respawn the vehicle (at its own position
  // in the instant mode, at GetRespawnPosition at base) unless it has no
  // respawn side, respawns already, has a negative delay or the mission is
  // no multiplayer one; then sends its update at once.
  virtual void Respawn();
  // The first marker found by the beginning of its name: "respawn_" and the
  // script name, then the side's "respawn_vehicle_..." and "respawn_...",
  // then "respawn"; the vehicle's own position without one.
  Vector3P GetRespawnPosition() const;
  // Before deletion or unloading: the commander link and the driver
  // cleared, the gunners released, the cargo seats removed, the optics
  // effects destroyed, then the entity's clean-up and the sounds stopped.
  void CleanUp() override;
  // Before the vehicle is marked for deletion every crew member leaves:
  // the commander's seat, the driver, the primary gunner, each cargo seat,
  // then every other turret's gunner in walk order; a unit by its own
  // get-out (the camera following it to its person), a body put down at
  // its seat's get-in point.
  void OnDelete() override;
  // The damage setters reset the bail-out and explosion times on a repair
  // and the bail-out time whenever the crew need not leave.
  void SetDamage(float damage) override;
  void Repair(float amount) override;
  void RepairAll() override;
  // The commander's simple command to the person (transportOrders.cpp):
  // MANUAL FIRE and its cancel go to the commander when the person does not
  // take orders; any other needs a person with a brain other than the
  // commander's, and a driving command first cancels the queued ones.
  virtual void SendSimpleCommand(Person *person, SimpleCommand command);
  // The entity's check of a turret's fire state and its weapon-state step;
  // nothing until the fire control of the turrets.
  virtual void CheckTurretFireState(const TurretContext &context) {}
  // The entity's choice of target and weapon for the fire state (the
  // position's own or the commander's) of the position.
  virtual void CheckFireState(const TurretContext &context, FireState &fire) { SelectWeaponAndTarget(context, fire); }
  virtual void SimulateTurretWeapons(const TurretContext &context, float deltaT) {}
  // The optics post-process effects: every kept handle destroyed (the
  // array emptied), and the entries created and kept.
  void DestroyOpticsEffects();
  void CreateOpticsEffects(const AutoArray<OpticsEffect> &effects);
  // Whether the ammunition can hit the object's kind; any can until the
  // ammunition's kinds come.
  virtual bool AmmoCanHit(const AmmoType *ammo, const Object *object) const { return true; }
  // The turret of the walk index among the turrets (0 the first); null
  // outside them.
  Turret *GetTurretByIndex(int index) const;
  static constexpr int32_t KillerHitWindowMs = 60000;
  static constexpr int32_t DeadDriverReportMs = 10000;
  // ---- the land request of the "land" command ----
  // Stores the request (a LandMode) and moves the driver into or out of
  // the stopping state: the driver-busy value of SetDriverBusy. The air
  // vehicles override it; the entity's landing orders keep their names.
  using EntityAIFull::Land;
  virtual void Land(int32_t mode) { SetDriverBusy(mode); }
  // ---- the pilot hooks of the air vehicles (nothing or the plain answer here) ----
  // The AI pilot's and the player's piloting step of the driver's unit.
  virtual void AIPilot(AIBrain *unit, float deltaT) {}
  virtual void KeyboardPilot(AIBrain *unit, float deltaT) {}
  // The pilot step used instead of the player's while the world holds the
  // player suspended, and the one while the AI driver is simulated on
  // another machine; nothing here.
  virtual void SuspendedPilot(AIBrain *unit, float deltaT) {}
  virtual void RemotePilot(float deltaT) {}
  // The engine still turns (running or running down): while it is on here.
  virtual bool IsEngineTurning() const { return IsEngineOn(); }
  // The player's "EngineOff" action: the engine goes off.
  virtual void EngineOffAction() { EngineOff(); }
  // Puts the vehicle into flight along the direction; the height above the
  // surface at which the caller places it (0: on the ground).
  virtual float StartInFlight(const Vector3P &direction) { return 0.0f; }
  virtual float StartInFlightAhead() { return StartInFlight(Transform().Direction()); }
  // The landing order of a script is withdrawn.
  virtual void CancelLandAt() {}
  // The player's landing and cancel actions.
  virtual void LandAction() {}
  virtual void CancelLandAction() {}
  // Whether a unit may eject now.
  virtual bool CanEject() const { return true; }
  // The unit leaves the vehicle by ejection, moved by the offset.
  virtual void EjectCrew(AIBrain *unit, const Vector3P &offset) {
    if (unit) unit->LeaveVehicle(true, false, offset);
  }
  // The waiting lists for the owner's clean-up of dead entries.
  AutoArray<LLink<AIBrain>> &GetGetInUnitsToEdit() { return _getinUnits; }
  AutoArray<LLink<AIBrain>> &GetGetOutUnitsToEdit() { return _getoutUnits; }

protected:
  // Steps 9 and 10 of the AI step: the driver's hatch and the driving.
  void SimulateDriverAI(AIBrain *player, AIBrain *driver, bool commanderHidden, float deltaT);
  void SimulateOpticsEffects();
  // One role's tracking pass (the entity's tracking step).
  virtual void TrackRoleTargets(TargetList &list, AIBrain *unit, int flags, bool forced, float range,
                                const float (&periods)[3]);
  // Whether the seat's occupant leaves it free for the person: none, or
  // dead.
  static bool SeatFree(const Person *occupant);
  // The cargo seat's conditions for the person: not locked, free (or only
  // with a dead body when deadOnly), and its move can be played.
  bool CargoSeatTakeable(int index, const Person *person, bool deadOnly) const;

  Vector3P _driverPos{0, 0, 0};
  Vector3P _dirWanted{0, 0, 0};
  VehicleMoveMode _moveMode = VMMFormation;
  VehicleTurnMode _turnMode = VTMNone;
  bool _manualFire = false;
  bool _engineOff = true;
  bool _driverLocked = false;
  Zoom _zoom;
  float _fuelCapacity = 0.0f;
  std::unique_ptr<SupportState> _supportState;
  Time _turretFrontUntil{Time::EarliestMs};
  Time _noFireReportTime{Time::EarliestMs};
  LockState _lock = LSDefault;
  int32_t _driverBusy = LMNone;
  float _lightRandom = 0.0f;
  Ref<Object> _driver;
  SoftLink<Object> _effCommander;
  FireState _commanderFire;
  float _driverHidden = 0.0f, _driverHiddenWanted = 0.0f;
  AutoArray<ManCargoItem> _manCargo;
  PermanentLink<AIGroup> _groupAssigned;
  LLink<AIBrain> _driverAssigned;
  AutoArray<LLink<AIBrain>> _cargoAssigned;
  AutoArray<LLink<AIBrain>> _getoutUnits, _getinUnits;
  AutoArray<LLink<AIBrain>> _leavingUnits;
  Time _getinTime{0};
  Time _getoutTime{0};
  RefArray<Turret> _turrets;
  Ref<RadioChannel> _radio;
  AutoArray<int32_t> _ppeHndls;
  Ref<AbstractWave> _crewSound;
  // The sound step's holders, made at its first run.
  RefArray<SoundsHolder> _soundsHolders;
  RefArray<SoundsEventHolder> _soundEventsHolders;
  Ref<StartStopHolder> _startStopHolder;
  int _aiGunnerSteps = 0;
  bool _outOfFuelReported = false;
  Time _outOfFuelReportTime = Time::Never();
  KeyboardAimCall _keyboardAim;
  // The damage alarm's loop, and two waves the derived vehicles keep.
  Ref<AbstractWave> _damageSound;
  Ref<AbstractWave> _engineSound, _secondSound;
  int32_t _crashKind = CrashNone;
  float _crashVolume = 0.0f;
  // The largest ground closing speed of the last contact step.
  float _maxGroundDepth = 0.0f;
  // The energy at the end of the last contact step that found the body at
  // rest on the ground (valid while it stays there): a resting body never
  // gains energy beyond it.
  float _restEnergy = 0.0f;
  bool _restEnergyValid = false;
  int32_t _lastCrashSoundTime = Time::EarliestMs;
  // Set by the first Destroy, cleared by a repair below 1.
  bool _destroyedByDestroy = false;

  // The working state of the hiding, commanded driving, simulation and
  // sound steps.
  float _azimutWanted = 0.0f;
  // The commander's last fire report and last no-target report (not
  // saved).
  Time _lastFireReport{Time::EarliestMs}, _lastNoTargetReport{Time::EarliestMs};
  Time _crewBailOutTime = Time::Never(), _explosionTime = Time::Never();
  bool _damageAlarm = false;
  Time _damageAlarmUntil{0};
  PermanentLink<Turret> _opticsEffectsTurret;
  bool _opticsEffectsHidden = false, _opticsEffectsDriver = false;
  int32_t _lastInputFrame = 0;
  // The surface under the vehicle, from its last ground contacts.
  const SurfaceInfo *_surface = nullptr;
  int32_t _objectContactUntil = 0;

private:
  void InitTransport(Person *driver);
  // The missiles still on the level's drawn pylons, each at the level of
  // its model for the distance (transportDrawing.cpp).
  void DrawMissileProxies(const AnimationContext *context, int level, const Matrix4P &parentTransform,
                          SortObject *entry);
  // The nearest of the points to the position; GetInPoint of it for none.
  WorldGetInPoint NearestOf(const AutoArray<::GetInPoint> &points, const Vector3P &position) const;
  bool Reaches(const WorldGetInPoint &point, const Person *person, float maxDist2, float &dist2,
               bool checkDir) const;
  // A dead body in a seat is put out at the seat's point, facing away.
  Matrix4P DeadBodyTransform(const WorldGetInPoint &point) const;
  // The effective commander after the person took a seat; the kinds are
  // the driver, a turret of the commanding value and cargo.
  void UpdateEffCommander(Person *person, GetInPosition position, float commanding);
  bool HasPlayerCommander() const;
  // A turret gunner gets out; only some seats clear the manual fire of a
  // leaving commander.
  void GetOutTurretSeat(const TurretContext &context, const Matrix4P &transform, bool sendEvent,
                        bool clearsManualFire);
  void PlayCrewSound(int slot);
  // The timers after a total damage change from the former value.
  void AfterTotalDamageChange(float before);
  // A crew member leaves before deletion; a body by the seat's get-out.
  enum DeleteSeat { DeleteCommander, DeleteDriver, DeleteGunner, DeleteCargo, DeleteTurret };
  void PutOutBeforeDelete(Person *person, const TurretContext *turret, DeleteSeat seat);
  const TransportType *_transportType = nullptr;
  AutoArray<CrewOrder> _crewOrders;
};
