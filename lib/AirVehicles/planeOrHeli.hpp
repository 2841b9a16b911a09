#pragma once
// The crewed vehicle the airplane and the helicopter derive from: the stop
// position of an AI pilot (where it sets down or hovers low to land, to
// take units in or to let them out), the land request that marks a new
// search, and the numbering of the guided missiles carried, which picks the
// missile model that fires next.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "lib/AirVehicles/stopMode.hpp"
#include "lib/Vehicles/transport.hpp"

class AIBrain;
class AmmoType;
class Target;
class WeaponType;
class WeaponsState;
struct TurretContext;

namespace PlaneOrHeliSource {
constexpr const char *File = "Lib/planeOrHeli";
// The stop search of a vehicle without a pilot.
constexpr int NoPilotLine = 0;
constexpr const char *NoPilotMessage = "No pilot";
// The entity type whose entities are helipads (kept preloaded by the world).
constexpr const char *HelipadTypeName = "HeliH";
} // namespace PlaneOrHeliSource

extern const ObjectClassToken PlaneOrHeliClassToken;

// The names of the air vehicles' status bits in order: "on", "ils", "mgun",
// "missile" (engine running, gear down, a gun or a missile weapon
// selected), ended by a null; one table for airplanes and helicopters.
const char *const *AirVehicleStatusNames();
constexpr int AirVehicleStatusCount = 4;

class PlaneOrHeli : public Transport {
public:
  // The slot PlaneOrHeli adds after all of Transport's.
  enum Slot { SlotOnStopPositionChanged = Transport::SlotCount, SlotCount };

  // Helipads within this distance (m) of the search centre are taken.
  static constexpr float HelipadRadius = 500.0f;

  PlaneOrHeli(TransportType *type, Person *driver, bool fullCreate);
  ~PlaneOrHeli() override;

  size_t GetClassSize() const override { return sizeof(PlaneOrHeli); }
  bool IsKindOf(const ObjectClassToken &token) const override;

  // The land request: Transport's, and a request other than 0 marks the
  // stop position for a new search.
  using Transport::Land;
  void Land(int32_t mode) override;

  // One AI step of the pilot: the mode the vehicle must stop for (from
  // the pilot's state, the waiting lists, the land request and the supply
  // waiting list) and a search when it changed or the place became
  // impassable.
  void UpdateStopPosition(AIBrain *pilot);
  // A helipad near where the pilot is heading, else the cheapest flat,
  // free land square there; the place goes to the stop position (the
  // vehicle's own position when none is found).
  StopResult FindStopPosition();
  // The stop position moved by more than 4 m; the AI aircraft restart
  // their approach.
  virtual void OnStopPositionChanged() {}

  // The driver's steps of the crewed vehicle's AI step, as the air
  // vehicles fly: the AI driver flies by AIPilot, the player by
  // KeyboardPilot (SuspendedPilot while the world holds the player
  // suspended), a driver owned by another machine by RemotePilot.
  void AIDriver(float deltaT) override { AIPilot(DriverBrain(), deltaT); }
  void ManualDriver(float deltaT) override;
  void RemoteDriver(float deltaT) override { RemotePilot(deltaT); }

  // The index of the next guided missile of the slot's magazine counted
  // over all guided-missile magazines of the weapons state (the proxy that
  // fires next); -1 when the slot holds none.
  static int GetMissileIndex(const TurretContext &context, int weapon);

  // ---- the AI's fire at its fire target (airplanes and helicopters) ----
  // The fire quality (estimated) the AI needs before it shoots.
  static constexpr float AIFireQuality = 0.75f;
  // The fire state stays done this long after an AI shot.
  static constexpr float AIFireDoneSeconds = 5.0f;
  // Stopped: a step before the shot ended the fire step; NotTried: the
  // shot itself was not tried (the target gone, out of reach or aimed at
  // too poorly).
  enum class AIShot { Stopped, NotTried, Refused, Fired };
  // Whether the commander lets the AI fire the slot: a player commander
  // only when he ordered the fire or the slot's mode fires on its own.
  bool CommanderLetsAIFire(const WeaponsState &weapons, int weapon) const;
  // The AI's shot at the record: when the slot can reach it and its fire
  // quality (estimated) is at least AIFireQuality, the slot fires at the
  // record's object if the commander may engage it (Fired: the fire state
  // is done for 5 s and, with clearCommanded, the ordered fire is
  // cleared), else the vehicle reports that it cannot fire (Refused).
  // NotTried when out of reach or aimed too poorly.
  AIShot AIShootAt(const TurretContext &context, int weapon, Target *target, bool clearCommanded);
  // The vehicle's fire state is done; no new fire decision for 5 s.
  void MarkFireDone();
  // The AI fire step at the fire target both air vehicles take: aim at it
  // (AimWeaponAtTarget); with a valid slot, not only preparing, as the
  // commander lets the AI fire, with the slot ready and (with
  // manualFireHolds) not held by the player's manual fire on the primary
  // gunner's turret, a target still there is shot at with the slot
  // selected (AIShootAt, the ordered fire cleared).
  AIShot AIFireAtTarget(const TurretContext &context, int weapon, Target *target, bool manualFireHolds);

  // ---- weapon helpers of the air vehicles ----
  // A missile that steers itself: a control range above 10 m.
  static bool IsGuidedMissile(const AmmoType *ammo);
  // A slot below 0 is the first one; -1 when there is none.
  static int FirstWeaponSlot(const TurretContext &context, int weapon);
  // Where the record is and how it moves: exactly (its object's aiming
  // position and velocity) or as the unit estimates them.
  static void AimSubject(const Target &target, const EntityAI &object, const AIBrain *unit, const WeaponType *weapon,
                         bool exact, Vector3P &position, Vector3P &speed);
  // The start of both air vehicles' aim at the record: the slot (the first
  // one for a weapon below 0) and, through AimSubject with the gunner's
  // brain, where the record is and how it moves. False, with nothing aimed,
  // without a slot, a record or its object, or when the record cannot be
  // aimed at.
  bool AimSubjectOfSlot(const TurretContext &context, int &weapon, const Target *target, bool exact,
                        Vector3P &position, Vector3P &speed) const;
  // The gun's muzzle effects of one shot: smoke for 0.1 s, the flickering
  // fire light with the slot weapon's duration and intensity when both are
  // above 0, else (with lightFallback, or for a slot without a weapon
  // type) 0.1 s and 0.06; the flash shown in the next frame from now, in
  // a phase other than the last one.
  static void StartGunFlash(WeaponsState &state, int slot, bool lightFallback);

  const Vector3P &GetPilotStopPosition() const { return _stopPosition; }
  StopMode GetPilotStopMode() const { return _stopMode; }
  StopResult GetPilotStopResult() const { return _stopResult; }

protected:
  Vector3P _stopPosition{0, 0, 0};
  StopMode _stopMode = SMNone;
  StopResult _stopResult = SPNotReady;
};
