#pragma once
// The soldier: the man the entity creators make for soldier types. It adds
// the flash of its own shots, the raised or lowered weapon the controls
// ask for, the recoil rates the turning step hands over and the shake of
// the weapon when an impulse hits it.
#include <cstdint>

#include "lib/Soldiers/man.hpp"

struct FireReport;

extern const ObjectClassToken SoldierClassToken;

class Soldier : public Man {
public:
  // The type must be a man type; the flag goes to the man unchanged.
  Soldier(EntityAIType *type, bool fullCreate);
  ~Soldier() override;

  size_t GetClassSize() const override { return sizeof(Soldier); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  // The man's members; a failure is reported as "base::Serialize(ar)".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // The weapon shakes with an impulse along the model's z: a recoil
  // "impulse" of the share min(a, 1) x the recoil factor, a = |mass x
  // v.z| x 0.1 (nothing up to 0.01).
  void AddImpulseHook(const Vector3P &impulse, const Vector3P &angularImpulse) override;
  // The man's step, then the gun flash: rising 50 per second to 2 after a
  // shot, then falling 10 per second to 0.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // The AI part of the frame: who drives the man now (the player's
  // controls, the AI pilot, nobody for a remote man), then the fire step
  // of a living man off ladders, then the entity's.
  void SimulateAI(float deltaT, SimulationImportance precision) override;
  // No wish of any driver: no direct control, no speed, no turn, no held
  // breath.
  void ClearControls();
  // The recoil curve's values the turning step hands over: the rates are
  // 20 x x and 20 x y (rad/s), the shift is kept as given.
  void SetRecoilRates(float x, float y, float shift) override;
  // The blended "aimPrecision" of the current moves (1 without moves).
  float GetRecoilFactor() const override;
  // ---- firing (manFiring.cpp) ----
  // The mode's "recoilProne" curve while the moves' "aimPrecision" is
  // below 0.4, else its "recoil" curve; empty without a mode.
  RString GetRecoilName(const TurretContext &context, int slot) const override;
  // Fires the slot at the target when the soldier can: not while the
  // network client holds shots back, for a slot outside the context, in
  // water too deep for the posture; a binocular is the interface's on the
  // camera's man. A ready slot fires by its ammunition kind and is booked;
  // an empty or reloading one clicks dry.
  bool Fire(const TurretContext &context, int slot, Object *target) override;
  // The shot of the slot by the kind of its ammunition. With a given
  // record (a shot to repeat) only bullets fire, along its direction; out,
  // when given, receives the shot's origin, direction and detectability.
  // True when a shot was made now; a throw, a strike or a posture change
  // started answers false.
  bool FireByAmmoKind(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                      const FireReport *given, FireReport *out);
  // The cues of the soldier's own shot (flash, smoke, the muzzle light and
  // its phase), then the armed entity's per-shot step.
  void FireWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target, bool launch) override;
  // A shot to repeat along the weapon's direction: only bullets fire.
  bool LaunchWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                    bool launch) override;
  // The fire-angle factor of the slot towards the target; seconds receives
  // the time switching to the slot and aiming would take.
  float WeaponSwitchCost(const TurretContext &context, int slot, float &seconds, const Object *target) const;
  // Fatigue of a shot passing at the position: 0.05 x amount x the inverse
  // endurance, divided by the distance beyond 1 m; _tired stays in 0..1.
  void OnNearMiss(const Vector3P &position, float amount) override;
  // The zeroing distance of the field of view: fov mapped linearly from
  // [fov0, fov1] onto [distance0, distance1], held at the ends; equal
  // fields of view give distance0.
  static float ZeroingDistance(float fov, float fov0, float fov1, float distance0, float distance1);
  float GetGunFlash() const override { return _gunFlash < 0 ? 0.0f : _gunFlash > 1 ? 1.0f : _gunFlash; }
  bool IsWeaponLowered() const override { return _weaponLowered == 1; }

  // The lowered-weapon state from the posture, the optics view and the
  // two raise inputs ("TempRaiseWeapon" held, "ToggleRaiseWeapon" pressed),
  // then the move that lowers or raises the weapon; run every step of the
  // player's person before the player control.
  void WeaponRaiseInput(bool tempRaiseHeld, bool togglePressed);
  // The same with the inputs read from the player's keys.
  void WeaponRaiseInput();

  // ---- members, in declaration order ----
  int _lastWeapon = -1;
  bool _freeLookLast = false;
  int _weaponLowered = 0;
  int _weaponLoweredWanted = 0;
  int _weaponLoweredToggle = 0;
  bool _tempRaiseHeld = false;
  float _gunFlash = 0;
  bool _gunFlashStart = false;
};
