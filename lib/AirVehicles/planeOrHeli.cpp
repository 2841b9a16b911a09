/*
 * Picks the place where an air vehicle's AI pilot sets down or hovers, and carries the AI's shots,
 * aim data and gun flashes that aircraft share. UpdateStopPosition derives the wanted mode from
 * the pilot's state, the waiting lists and the request, and calls FindStopPosition, which prefers
 * a helipad over the cheapest free square. The stop mode changes only once a search succeeds or
 * the pilot no longer stops, so an unfinished search is repeated on a later step. For fire,
 * AIFireAtTarget aims and checks permission, then AIShootAt checks reach, aim quality and the
 * commander's consent before it fires and starts the pause.
 */
#include "lib/AirVehicles/planeOrHeli.hpp"

#include <algorithm>
#include <cmath>

#include "El/Math/random.hpp"
#include "Es/Containers/removeNulls.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/freePosition.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/geography.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/GroundVehicles/tankOrCarWeapons.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Square coordinates beyond this are clamped before the window loops, so
// that the loops stay within the integer range.
constexpr float PlaneOrHeliSquareLimit = 1073741824.0f;

// A NaN would pass through std::clamp unchanged, and converting it to int is undefined, so the
// centre is tested before any square is computed from it.
bool IsFiniteCentre(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

// A plain identity search. A null unit would match an empty link, so the caller rules out a null
// pilot and strips the nulls first.
bool InWaitingList(const AutoArray<LLink<AIBrain>> &list, const AIBrain *unit) {
  for (int i = 0; i < list.Size(); ++i)
    if (list[i].GetLink() == unit) return true;
  return false;
}

// An entity of the helipad type (or one derived from it) that the pilot
// finds passable; the context is the pilot.
bool IsFreeHelipad(Object *object, void *context) {
  // The search hands its context through untyped, so the caller must pass a non-null AIBrain
  // there; the cast cannot check it.
  const EntityType *type = object->GetType();
  if (!type || !GWorld) return false;
  const EntityType *helipad = GWorld->FindPreloadedType(PlaneOrHeliSource::HelipadTypeName);
  if (!helipad || !type->IsKindOf(helipad)) return false;
  return static_cast<const AIBrain *>(context)->IsPositionPassable(object->GetPosition());
}

// Lifts the vehicle's own AI lock for the search and locks the same cells
// again on every way out.
class AILockLift {
public:
  explicit AILockLift(EntityAI &vehicle) : _vehicle(vehicle) { _vehicle.UnlockPositions(&_lifted); }
  ~AILockLift() { _vehicle.LockAIPosition(_lifted); }
  // A copy would lock the same cells a second time from its own destructor.
  AILockLift(const AILockLift &) = delete;
  AILockLift &operator=(const AILockLift &) = delete;

private:
  EntityAI &_vehicle;
  AILockLists _lifted;
};

// The cost of landing on a square, or a negative value when the square
// does not qualify. The table follows the mode the vehicle currently stops
// for.
float SquareStopCost(SquareGeography g, StopMode currentMode) {
  // Negative is free to mean "refused" because the table costs and surcharges start at 0. When
  // landing, a road square of gradient 1 with PartWater 1 costs 5 + 10 + 5 = 20.
  if (g.FullWater() > 1 || g.Blocked() || g.Cover() != 0) return -1.0f;
  const int slope = g.Gradient();
  float cost;
  if (currentMode == SMLand) {
    static constexpr float LandCosts[4] = {0, 5, 10, 30};
    // The bound must match the length of the table below it, since the gradient is used directly
    // as the index. Landing accepts gradients 0 to 3, the other modes 0 to 4.
    if (slope >= 4) return -1.0f;
    cost = LandCosts[slope] + (g.Road() ? 10.0f : 0.0f);
  } else {
    static constexpr float OtherCosts[5] = {0, 0, 2, 5, 10};
    if (slope >= 5) return -1.0f;
    cost = OtherCosts[slope] + (g.Road() ? 2.0f : 0.0f);
  }
  return cost + 5.0f * float(g.PartWater());
}

} // namespace

const ObjectClassToken PlaneOrHeliClassToken{"PlaneOrHeli"};

const char *const *AirVehicleStatusNames() {
  static const char *const names[AirVehicleStatusCount + 1] = {"on", "ils", "mgun", "missile", nullptr};
  return names;
}

// Tokens are compared by address, so a second token with the same text would not match.
bool PlaneOrHeli::IsKindOf(const ObjectClassToken &token) const {
  return &token == &PlaneOrHeliClassToken || Transport::IsKindOf(token);
}

PlaneOrHeli::PlaneOrHeli(TransportType *type, Person *driver, bool fullCreate)
    : Transport(type, driver, fullCreate) {}

PlaneOrHeli::~PlaneOrHeli() = default;

void PlaneOrHeli::Land(int32_t mode) {
  Transport::Land(mode);
  if (mode != SMNone) _stopResult = SPNotReady;
}

void PlaneOrHeli::UpdateStopPosition(AIBrain *pilot) {
  if (!pilot) return;
  const int state = pilot->GetState();
  if (state != BrainStopping && state != BrainStopped) {
    _stopMode = SMNone;
    return;
  }
  // Links whose unit no longer exists are dropped first; otherwise the size tests below would
  // count them as waiting units.
  AutoArray<LLink<AIBrain>> &getIn = GetGetInUnitsToEdit();
  AutoArray<LLink<AIBrain>> &getOut = GetGetOutUnitsToEdit();
  RemoveNulls(getIn);
  RemoveNulls(getOut);

  const int32_t request = GetDriverBusy();
  const Supply *supply = GetSupply();
  // The order of the tests is the priority: the pilot's own exit or a land request wins, then
  // taking in or supplying units, then letting others out. With one unit waiting to get in and a
  // get-out request, the result is SMGetIn.
  StopMode wanted = SMNone;
  if (InWaitingList(getOut, pilot) || request == SMLand)
    wanted = SMLand;
  else if (getIn.Size() > 0 || (supply && supply->SuppliedUnits().Size() > 0) || request == SMGetIn)
    wanted = SMGetIn;
  else if (getOut.Size() > 0 || request == SMGetOut)
    wanted = SMGetOut;

  // With the mode unchanged, a pilot who has already stopped keeps his place even if it becomes
  // impassable; only one still stopping has it checked again.
  if (wanted == _stopMode) {
    if (state != BrainStopping) return;
    if (pilot->IsPositionPassable(_stopPosition)) return;
  }
  // The search overwrites the stop position itself. When nothing is found the stop is cancelled
  // and the old mode stays. SPNotReady changes nothing, so the next step can ask again.
  switch (FindStopPosition()) {
  case SPFound:
    _stopMode = wanted;
    _stopResult = SPFound;
    break;
  case SPNotFound:
    pilot->CancelStop();
    _stopResult = SPNotFound;
    break;
  case SPNotReady:
    break;
  }
}

StopResult PlaneOrHeli::FindStopPosition() {
  AIBrain *pilot = DriverBrain();
  if (!pilot) {
    FailedCheck(PlaneOrHeliSource::File, PlaneOrHeliSource::NoPilotLine, PlaneOrHeliSource::NoPilotMessage);
    return SPFound;
  }
  const Vector3P position = GetPosition();
  Vector3P found = position;
  StopResult result = SPNotFound;

  // A wanted position almost at the origin counts as unset. One that is unset or beyond the radius
  // is replaced by the point reached in 6 s at the present velocity: 300 m ahead at 50 m/s. The
  // radius is at least 500 m and grows with the type's precision, to 780 m for 600.
  Vector3P centre = GetLastWantedPosition();
  const EntityAIType *type = GetAIType();
  const float stopDistance = type ? type->GetPrecision() : 0.0f;
  const float radius = std::max(500.0f, 1.3f * stopDistance);
  if (centre.SquareSize() <= 0.1f || (centre - position).SquareSize() > radius * radius)
    centre = position + GetSpeed() * 6.0f;

  Landscape *land = GLandscape;
  // A centre that is not finite (a NaN velocity or destination) has no
  // squares: the stop is not found and nothing is scanned.
  if (land && IsFiniteCentre(centre)) {
    Object *helipad = nullptr;
    bool allReady = true;
    land->FindNearestObject(helipad, allReady, 0, centre, HelipadRadius, IsFreeHelipad, pilot, true);
    // Leaves before the stop position is touched, so an incomplete answer cannot be mistaken for
    // "no helipad here".
    if (!allReady) return SPNotReady;
    if (helipad) {
      found = helipad->GetPosition();
      result = SPFound;
    } else {
      AILockLift lift(*this);
      const float grid = land->GetLandGrid();
      const float limit = PlaneOrHeliSquareLimit;
      // Floor, unlike a plain cast, keeps negative coordinates in their own square: -30 m on a 50
      // m grid is square -1, not 0.
      const int cx = int(std::clamp(std::floor(centre.X() / grid), -limit, limit));
      const int cz = int(std::clamp(std::floor(centre.Z() / grid), -limit, limit));
      float best = 1e10f;
      // Windows of 5, 9 and 13 squares a side. A wider pass visits the inner squares again, but
      // the strict comparison keeps the earlier choice on a tie.
      for (int d = 2; d <= 6; d += 2) {
        for (int x = cx - d; x <= cx + d; ++x) {
          for (int z = cz - d; z <= cz + d; ++z) {
            float cost = SquareStopCost(land->GetGeography(x, z), _stopMode);
            if (cost < 0.0f) continue;
            const float dx = float(x - cx), dz = float(z - cz);
            // Distance adds half a point per square, so a place 3 by 4 squares away costs 2.5 more
            // than the same ground at the centre.
            cost += 0.5f * std::sqrt(dx * dx + dz * dz);
            if (!(cost < best)) continue;
            const float px = (float(x) + 0.5f) * grid, pz = (float(z) + 0.5f) * grid;
            Vector3P candidate(px, land->RoadSurfaceYAboveWater(px, pz), pz);
            // Runs only for a square cheaper than the best so far. A square that fails here leaves
            // the best cost alone, so a dearer one can still win.
            if (!FindFreePosition(candidate)) continue;
            found = candidate;
            best = cost;
            result = SPFound;
          }
        }
        // Cost 10 is good enough to stop widening. When landing, gradient 2 two squares away costs
        // 10 + 1 = 11, so the next window is tried as well.
        if (best <= 10.0f) break;
      }
    }
  }

  // The hook runs before the assignment, so an override still reads the old stop position. It also
  // runs when nothing was found and the vehicle's own position is more than 4 m from the old
  // place.
  if ((_stopPosition - found).SquareSize() > 16.0f) OnStopPositionChanged();
  _stopPosition = found;
  return result;
}

int PlaneOrHeli::GetMissileIndex(const TurretContext &context, int weapon) {
  const WeaponsState *weapons = context._weapons;
  if (!weapons || weapon < 0 || weapon >= weapons->CountSlots()) return -1;
  const Magazine *current = weapons->GetSlot(weapon)._magazine.GetRef();
  if (!current) return -1;
  const RefArray<Magazine> &magazines = weapons->GetMagazines();
  // Guided magazines ahead of the current one count with their full capacity, the current one with
  // the rounds it has left. After one magazine of capacity 4, a current one holding 2 gives 6. A
  // current magazine that fails the filter is never matched and yields -1.
  int sum = 0;
  for (int i = 0; i < magazines.Size(); ++i) {
    const Magazine *magazine = magazines[i].GetRef();
    const MagazineType *magazineType = magazine ? magazine->GetType() : nullptr;
    const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
    if (!ammo || ammo->simulation != AmmoShotMissile || !(ammo->maxControlRange >= 10.0f)) continue;
    if (magazine == current) return sum + magazine->GetAmmo();
    sum += magazineType->GetMaxAmmo();
  }
  return -1;
}

// ---- the AI's fire at its fire target ----

bool PlaneOrHeli::CommanderLetsAIFire(const WeaponsState &weapons, int weapon) const {
  const AIBrain *commander = GetCommanderBrain();
  // The restriction binds only under a player commander who has not ordered fire; a slot without a
  // weapon mode is then refused.
  if (!commander || !commander->IsPlayer() || weapons._fire._fireCommanded) return true;
  const WeaponModeType *mode = weapons.GetWeaponMode(weapon);
  return mode && mode->_autoFire;
}

PlaneOrHeli::AIShot PlaneOrHeli::AIShootAt(const TurretContext &context, int weapon, Target *target,
                                           bool clearCommanded) {
  if (!target || !context._weapons) return AIShot::NotTried;
  if (!CanReachTarget(context, weapon, target)) return AIShot::NotTried;
  if (GetAimed(context, weapon, target, false) < AIFireQuality) return AIShot::NotTried;
  if (!CommanderMayEngage(target)) {
    ReportNoFire();
    return AIShot::Refused;
  }
  // The order is cleared only after a shot, so a refused or untried attempt leaves it standing for
  // a later step.
  Fire(context, weapon, target->GetObject());
  MarkFireDone();
  if (clearCommanded) context._weapons->_fire._fireCommanded = false;
  return AIShot::Fired;
}

void PlaneOrHeli::MarkFireDone() {
  _fireState = FireDone;
  _fireStateDelay = Time(Glob().time).AddSeconds(AIFireDoneSeconds);
}

PlaneOrHeli::AIShot PlaneOrHeli::AIFireAtTarget(const TurretContext &context, int weapon, Target *target,
                                                bool manualFireHolds) {
  if (!target || !context._weapons) return AIShot::Stopped;
  WeaponsState &weapons = *context._weapons;
  // Aiming comes before the checks, so the weapon keeps following the target while fire is only
  // being prepared or not yet permitted.
  AimWeaponAtTarget(context, weapon, target);
  if (weapons.CheckWeaponIndex(weapon) < 0 || weapons._fire._firePrepareOnly) return AIShot::Stopped;
  if (!CommanderLetsAIFire(weapons, weapon) || !IsWeaponReady(weapons, weapon)) return AIShot::Stopped;
  if (manualFireHolds && context._turretType && context._turretType->IsPrimaryGunner() && _manualFire)
    return AIShot::Stopped;
  if (target->IsGone()) return AIShot::NotTried;
  // The slot is selected before reach and aim quality are tested, so it stays selected even if no
  // shot follows.
  weapons.SelectWeapon(this, weapon);
  return AIShootAt(context, weapon, target, true);
}

// ---- weapon helpers of the air vehicles ----

bool PlaneOrHeli::IsGuidedMissile(const AmmoType *ammo) {
  return ammo && ammo->simulation == AmmoShotMissile && ammo->maxControlRange > GuidedControlRange;
}

int PlaneOrHeli::FirstWeaponSlot(const TurretContext &context, int weapon) {
  if (!context._weapons) return -1;
  return context._weapons->CheckWeaponIndex(weapon < 0 ? 0 : weapon);
}

bool PlaneOrHeli::AimSubjectOfSlot(const TurretContext &context, int &weapon, const Target *target, bool exact,
                                   Vector3P &position, Vector3P &speed) const {
  // Writes the resolved slot back to the caller even when false is returned later; position and
  // speed are then left as they were. A result of 0 or more also proves that the weapons state is
  // not null, which the use of it below relies on.
  weapon = FirstWeaponSlot(context, weapon);
  if (weapon < 0 || !target) return false;
  const EntityAI *object = target->GetEntity();
  if (!object || !CanAimAtTarget(context, target)) return false;
  const AIBrain *unit = context._gunner ? context._gunner->GetBrain() : nullptr;
  AimSubject(*target, *object, unit, context._weapons->GetSlot(weapon)._weapon, exact, position, speed);
  return true;
}

void PlaneOrHeli::AimSubject(const Target &target, const EntityAI &object, const AIBrain *unit,
                             const WeaponType *weapon, bool exact, Vector3P &position, Vector3P &speed) {
  if (exact) {
    object.AimingPosition(position, weapon);
    speed = object.GetSpeed();
  } else {
    position = target.GetEstimatedPosition(unit);
    speed = target.GetSpeed(unit);
  }
}

void PlaneOrHeli::StartGunFlash(WeaponsState &state, int slot, bool lightFallback) {
  const WeaponType *weapon = state.GetSlot(slot)._weapon;
  state._mGunClouds.Start(0.1f);
  // Both values must be positive. A weapon without them starts no light unless the fallback is
  // asked for, yet its smoke, flash frame and phase are still updated.
  const bool lit = weapon && weapon->GetFireLightDuration() > 0 && weapon->GetFireLightIntensity() > 0;
  if (lit)
    state._mGunFire.Start(weapon->GetFireLightDuration(), weapon->GetFireLightIntensity(), true);
  else if (!weapon || lightFallback)
    state._mGunFire.Start(0.1f, 0.06f, true);
  state._mGunFireUntilFrame = (GWorld ? GWorld->GetFrameNumber() : 0) + 1;
  state._mGunFireTime = Time(Glob().time);
  // Rounded half up and clamped, so that no random value picks a phase
  // outside the three.
  const int32_t previous = state._mGunFirePhase;
  // Starting from the previous phase forces at least one draw, and drawing repeats until the phase
  // differs, so two shots in a row never show the same flash.
  int32_t phase = previous;
  while (phase == previous) phase = MachineGunFlashPhase(GRandGen.NextFloat());
  state._mGunFirePhase = phase;
}

void PlaneOrHeli::ManualDriver(float deltaT) {
  // Without a world nobody counts as suspended and the keyboard step runs.
  if (GWorld && GWorld->IsPlayerSuspended()) SuspendedPilot(DriverBrain(), deltaT);
  else KeyboardPilot(DriverBrain(), deltaT);
}
