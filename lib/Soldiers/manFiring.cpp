// Firing, reloading and explosives of soldiers: when a soldier may fire,
// the shot by the kind of its ammunition (bullets with the player's
// zeroing, shells, thrown grenades, rockets, placed charges, melee strikes
// and the laser designator), the cues of the soldier's own shots, the
// recoil curve by posture, the cost of switching weapons, the gun's
// elevation range, the fatigue of near misses, the reload move and
// touching off placed pipe bombs.
#include <algorithm>
#include <cmath>

#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponObject.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Soldiers/soldier.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// These three make up the log line of FireByAmmoKind for an ammunition kind its switch has no case
// for; the path and number are printed as plain text.
constexpr const char *MfSourceFile = "lib/soldierOld";
constexpr int MfUnknownAmmoLine = 19401;
constexpr const char *MfUnknownAmmo = "Unknown ammo used.";

// The functions of action contexts: a reload, a shot at the end of the
// move.
constexpr int MfContextReload = 2;
constexpr int MfContextFire = 3;
// Items thrown by hand leave slower than this (m/s).
constexpr float MfThrowSpeed = 30.0f;
// The drop of a bullet over a distance b at the speed v is g/2 x (b/v)^2;
// its slope g/2 x b / v^2 makes up for it.
constexpr float MfHalfGravity = 4.9033f;
// Water deeper than this stops a lying man, and any other (m).
constexpr float MfWaterLying = 0.2f;
constexpr float MfWaterUpright = 0.9f;
// Pipe bombs farther than this do not hear the touch-off (squared m).
constexpr float MfTouchOffRange2 = 90000.0f;
// The muzzle light of a slot without a weapon type.
constexpr float MfDefaultFireLightDuration = 0.05f;
constexpr float MfDefaultFireLightIntensity = 0.012f;
// The smoke of a bullet or a fired shell.
constexpr float MfShotClouds = 0.1f;
// Below this "aimPrecision" the prone recoil applies.
constexpr float MfProneRecoilPrecision = 0.4f;
// The slot flags whose change costs the most: handgun or secondary weapon.
constexpr int MfSlotHandGunOrSecondary = 6;
// The endurance skill kind.
constexpr int MfSkillEndurance = 3;

const MagazineType *MfMagazineType(const Magazine *magazine) { return magazine ? magazine->GetType() : nullptr; }

// "initSpeed" of the magazine's type as configured; 0 without a type.
float MfInitSpeed(const Magazine *magazine) {
  const MagazineType *type = MfMagazineType(magazine);
  return type ? type->GetConfiguredInitSpeed() : 0.0f;
}

// A missing magazine or type has the speed 0 and so counts as thrown. The same test picks the
// throwing move, leaves out the muzzle cues and adds the throwing time to the switch cost, so the
// three stay in step.
bool MfIsThrown(const Magazine *magazine) { return MfInitSpeed(magazine) < MfThrowSpeed; }

} // namespace

// ---- Man ----

int Man::ActionMapMove(int manAction) const {
  // The action is looked up in the action map of the primary move that plays now, so the same
  // action can lead to different moves from different postures. A missing type, action or map
  // gives -1, which callers take as "no such move here".
  const MovesTypeMan *type = GetMovesType();
  if (!type) return -1;
  const int action = type->GetActionId(manAction);
  const ActionMap *map = type->GetMoveActions(_moves._primary._move.move);
  if (action < 0 || !map) return -1;
  return map->GetEntry(action).GetPrimaryMove();
}

// Puts the move of an action in the pending place, with the context it carries. If the current
// move has no such action, false is returned and the move already pending stays untouched.
bool Man::StartActionMove(int manAction, ActionContextBase *context) {
  // Keeps a reference for the whole call, so a context handed over without another owner is freed
  // on the early return too.
  Ref<ActionContextBase> hold = context;
  const int move = ActionMapMove(manAction);
  if (move < 0) return false;
  // The context of the move being replaced is let go first; after the assignment it could no
  // longer be reached from here.
  _moves._pendingMove.ReleaseContext(false);
  _moves._pendingMove = MotionPathItem(move, context);
  return true;
}

// Shows that the weapon cannot be fired now, by a pending move instead of a shot.
void Man::FireNotPossible() {
  const int32_t press = ::FindUserAction("DefaultAction");
  // The value is dropped: the call is made only for its effect on the input state.
  if (press >= 0) GInput().GetActionToDo(press);
  int move = ActionMapMove(MAFireNotPossible);
  if (move < 0) return;
  const MovesTypeMan *type = GetMovesType();
  const int posture = type ? _moves.GetUpDegree(*type) : -1;
  // A handgun is selected but the posture is none of the handgun ones. A standing man draws it if
  // his current move allows that; in other postures the primary weapon is selected and the "not
  // possible" move still plays.
  if (_handGun && posture != MPHandGunLying && posture != MPHandGunCrouch && posture != MPHandGunStand) {
    if (posture == MPStand) {
      const int handGunOn = ActionMapMove(MAHandGunOn);
      if (handGunOn >= 0) move = handGunOn;
    } else {
      GetWeaponsState().SelectWeapon(this, FindPrimaryWeaponSlot());
    }
  }
  _moves._pendingMove.ReleaseContext(false);
  _moves._pendingMove = MotionPathItem(move, nullptr);
}

// Rates how well the gun's elevation covers a model-space direction, from 0 (out of range) to 1.
// The limits are compared with the slope, height over horizontal distance, not with an angle.
float Man::FireAngleInRange(const TurretContext &context, int weapon, const Vector3P &direction) const {
  const float x = direction.X(), y = direction.Y(), z = direction.Z();
  const float h2 = x * x + z * z;
  // Straight up or down has no finite slope, and the division below would fail.
  if (h2 == 0) return 0;
  const ManType *type = GetManType();
  const float limit = !type ? 0.0f : y >= 0 ? type->GetMaxGunElev() : type->GetMinGunElev();
  // Squaring both sides compares the slope with the limit without a square root.
  if (y * y > limit * limit * h2) return 0;
  // Here a limit of 0 leaves only the level direction (y = 0), which lies
  // at the middle of the range.
  const float r = limit == 0 ? 0.0f : (y / std::sqrt(h2)) / limit;
  // The inner half of the range rates 1, then the value falls evenly to 0 at the limit. With a
  // limit of 0.8, a slope of 0.6 gives r = 0.75 and the result 0.5.
  return std::min(1.0f, 2.0f - 2.0f * r);
}

// An AI man reloads through a move where the magazine type names one; the other cases, and a move
// that would not start, go to the base class. True means that either way took the reload on.
bool Man::StartReloadMagazine(WeaponsState &state, int slot, int magazineIndex) {
  // One reload at a time: a second request during the move is refused, not queued.
  if (IsActionInProgress(MfContextReload)) return false;
  if (state.CheckWeaponIndex(slot) < 0 || magazineIndex < 0 || magazineIndex >= state._magazines.Size())
    return EntityAIFull::StartReloadMagazine(state, slot, magazineIndex);
  MagazineSlot &target = state.GetSlot(slot);
  Magazine *magazine = state._magazines[magazineIndex];
  const MagazineType *type = MfMagazineType(magazine);
  const bool aiBrain = GetBrain() && !IsPlayer();
  bool started = false;
  // A type is found only for a magazine that exists, so this test also guards the uses of the
  // magazine below.
  if (aiBrain && target._muzzle && !target._muzzle->_autoReload && type && !type->GetReloadAction().IsEmpty()) {
    Ref<ActionContextDefault> context = new ActionContextDefault(MfContextReload);
    // The context names the magazine by creator and id, not by its index, which may shift while
    // the move plays. The weapon and muzzle names follow as one string split by "|".
    context->param = magazine->_creator;
    context->param2 = magazine->_id;
    RString weapon = target._weapon ? target._weapon->GetName() : RString();
    RString muzzle =
        target._muzzle->_parClass ? RString(target._muzzle->_parClass->GetName().Data()) : RString();
    context->param3 = weapon + RString("|") + muzzle;
    // The named reload is either a gesture, which is queued, or a full move, which is played as an
    // action. A name that gives neither leaves "started" false, and the base class reloads
    // instead.
    const ManMoveId id = GetActionMoveByName(RStringB(type->GetReloadAction().Data()));
    if (id.IsGesture())
      started = QueueMove(id, context, false);
    else if (id.move >= 0)
      started = PlayAction(id.move, context, false);
    // A reload that started, by gesture or by action, is no longer pending.
    if (started) target._attachValue = 0;
  }
  if (!started && !EntityAIFull::StartReloadMagazine(state, slot, magazineIndex)) return false;
  return true;
}

// Sets off the placed bombs within 300 m of the man and takes them off his list. Entries that are
// gone or are not pipe bombs are dropped on the way.
void Man::TouchOff() {
  _lastShotAtAssignedTarget = Time(Glob().time);
  const Vector3P position = GetPosition();
  // The index stays on a removal, so the entry that moves up is visited.
  for (int i = 0; i < _pipeBombs.Size();) {
    Entity *entry = _pipeBombs[i];
    auto *bomb = dynamic_cast<PipeBomb *>(entry);
    if (!bomb || bomb->IsDeleted()) {
      _pipeBombs.Delete(i);
      continue;
    }
    // Bombs out of range stay listed, so a later touch-off from nearer can still reach them.
    if ((bomb->GetPosition() - position).SquareSize() > MfTouchOffRange2) {
      ++i;
      continue;
    }
    bomb->SetTouchedOff(true);
    _pipeBombs.Delete(i);
  }
}

// ---- Soldier ----

float Soldier::ZeroingDistance(float fov, float fov0, float fov1, float distance0, float distance1) {
  // A sight without a zoom range has equal ends; returning early avoids a division by zero.
  if (fov1 == fov0) return distance0;
  const float t = std::clamp((fov - fov0) / (fov1 - fov0), 0.0f, 1.0f);
  return distance0 + t * (distance1 - distance0);
}

// True means a shot was made in this call and the caller has to book it. False also covers kinds
// that only started a move or switched the laser, so nothing is booked for them here. With "given"
// set, only a bullet can be fired, along the given direction.
bool Soldier::FireByAmmoKind(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                             const FireReport *given, FireReport *out) {
  WeaponsState &state = context._weapons ? *context._weapons : GetWeaponsState();
  const AmmoType *ammo = state.GetAmmoType(slot);
  if (!ammo) return false;
  // Filled before the switch, so the report holds usable values whichever branch is taken;
  // branches that shoot then set the real direction.
  if (out) {
    out->origin = GetPosition();
    out->direction = Vector3P(0, 0, 1);
    out->detectability = std::max(ammo->visibleFire, ammo->audibleFire);
  }
  // Stands in when the caller wants no report, so the branches can write to it without a test.
  FireReport unused;
  FireReport &report = out ? *out : unused;
  const MovesTypeMan *moves = GetMovesType();
  const int posture = moves ? _moves.GetUpDegree(*moves) : -1;
  const float initSpeed = MfInitSpeed(magazine);

  switch (ammo->simulation) {
  case AmmoNone: return false;
  case AmmoShotMissile: {
    if (given) return false;
    // The launcher must be up first. This call only starts raising it; the missile needs another
    // call once the posture is reached.
    if (posture != MPWeapon) {
      StartActionMove(MAWeaponOn, nullptr);
      return false;
    }
    if (!moves) return false;
    const MoveInfoMan *primary = GetManMoveInfo(*moves, _moves._primary._move.move);
    if (!primary || !primary->_enableMissile) return false;
    // While two moves are blended, both must allow a missile, or it could leave in the middle of a
    // change of posture.
    if (_moves._primaryFactor < 0.999999f && _moves._secondary._move.move >= 0) {
      const MoveInfoMan *secondary = GetManMoveInfo(*moves, _moves._secondary._move.move);
      if (!secondary || !secondary->_enableMissile) return false;
    }
    const Vector3P d = GetWeaponModelDirection(slot, true);
    report.direction = Transform().Rotate(d);
    return FireMissile(context, slot, GetWeaponPosition(context, slot), report.direction, d * initSpeed, target,
                       false, true);
  }
  case AmmoShotShell:
  case AmmoShotIlluminating:
  case AmmoShotSmoke: {
    if (given || WeaponsDisabled()) return false;
    // Only the move starts here, with the slot as its parameter. FireContextDone makes the shot
    // and books it when the move ends; returning true here would book it before the item has left
    // the hand.
    if (MfIsThrown(magazine)) {
      if (IsActionInProgress(MfContextFire)) return false;
      Ref<ActionContextDefault> throwing = new ActionContextDefault(MfContextFire);
      throwing->param = slot;
      StartActionMove(MAThrowGrenade, throwing);
      return false;
    }
    if (CurrentMoveHas(&MoveInfoMan::_disableWeaponsLong)) {
      FireNotPossible();
      return false;
    }
    report.direction = Transform().Rotate(GetWeaponModelDirection(slot, true));
    return FireShell(context, slot, GetWeaponPosition(context, slot), report.direction, target, false, true);
  }
  case AmmoShotBullet: {
    // A given direction skips the move checks and the zeroing below.
    if (given)
      return FireBullet(context, slot, GetWeaponPosition(context, slot), given->direction, target, true, false);
    // Asked before the plain disabled test, so the man still shows that he cannot fire when both
    // hold.
    if (CurrentMoveHas(&MoveInfoMan::_disableWeaponsLong)) {
      FireNotPossible();
      return false;
    }
    if (WeaponsDisabled()) return false;
    Vector3P d = GetWeaponModelDirection(slot, true);
    // Only the player's own person gets the zeroing, and a speed of 0 would divide by zero.
    if (IsWorldPlayerPerson() && initSpeed > 0 && state.CheckWeaponIndex(slot) >= 0) {
      if (const MuzzleType *muzzle = state.GetSlot(slot)._muzzle) {
        const float b = ZeroingDistance(_zoom._camFOV, muzzle->_opticsZoomMin, muzzle->_opticsZoomMax,
                                        muzzle->_distanceZoomMin, muzzle->_distanceZoomMax);
        // Tilts the model direction up by the drop's slope. For 300 m at 900 m/s that is 4.9033 x
        // 300 / 810000, about 0.0018, which over 300 m makes up for a drop of about 0.54 m. It is
        // added before the turn to world space, so it follows the man's own up axis.
        d += Vector3P(0, MfHalfGravity * b / (initSpeed * initSpeed), 0);
      }
    }
    report.direction = Transform().Rotate(d);
    return FireBullet(context, slot, GetWeaponPosition(context, slot), report.direction, target, false, false);
  }
  case AmmoShotTimeBomb:
  case AmmoShotPipeBomb:
  case AmmoShotMine: {
    if (given) return false;
    const Vector3P forward = GetTransform().Direction();
    // Half a metre ahead of the man. The raised height is only the start of the surface query,
    // whose result replaces it when there is a landscape.
    Vector3P at = GetPosition() + forward * 0.5f + Vector3P(0, 0.5f, 0);
    if (GLandscape) at[1] = GLandscape->RoadSurfaceYPos(at);
    report.direction = forward;
    Ref<Entity> shot;
    const bool fired = FireShell(context, slot, PositionWorldToModel(at), forward, target, false, true, &shot);
    // The man remembers the bomb so that TouchOff can find it; time bombs and mines are not
    // listed.
    if (fired && ammo->simulation == AmmoShotPipeBomb && shot) {
      _pipeBombs.Add(shot);
      if (state._currentWeapon != slot) _pipeBombsReady = true;
    }
    return fired;
  }
  case AmmoShotStroke: {
    if (given || IsActionInProgress(MfContextFire)) return false;
    // The strike with the gun is preferred; the fist is taken when the current move offers none.
    // As with a throw, the hit itself waits for the end of the move.
    const int action = ActionMapMove(MAStrokeGun) >= 0 ? MAStrokeGun : MAStrokeFist;
    Ref<ActionContextDefault> strike = new ActionContextDefault(MfContextFire);
    strike->param = slot;
    StartActionMove(action, strike);
    return false;
  }
  // The laser is a switch, not a shot, so this branch returns false. It toggles only in the
  // posture the device needs; otherwise the call just starts getting there.
  case AmmoShotLaser: {
    if (given) return false;
    const MuzzleType *muzzle = state.CheckWeaponIndex(slot) >= 0 ? state.GetSlot(slot)._muzzle.GetRef() : nullptr;
    if (muzzle && muzzle->_useAsBinocular) {
      if (posture == MPBinocLying || posture == MPBinoc || posture == MPBinocStand)
        state._laserTargetOn = !state._laserTargetOn;
      else
        StartActionMove(MABinocOn, nullptr);
    } else if (posture == MPWeapon) {
      state._laserTargetOn = !state._laserTargetOn;
    } else {
      StartActionMove(MAWeaponOn, nullptr);
    }
    return false;
  }
  default: LogErrorLine("%s(%d) : %s", MfSourceFile, MfUnknownAmmoLine, MfUnknownAmmo); return false;
  }
}

// Handles one press of the trigger: the general refusals come first, then binoculars, then the
// shot with its booking, and last the dry click. True means the press was used up, which for
// binoculars happens without a shot.
bool Soldier::Fire(const TurretContext &context, int slot, Object *target) {
  if (NetworkManager::GetInstance().IsClientBlocked()) return false;
  WeaponsState *state = context._weapons;
  if (!state || state->CheckWeaponIndex(slot) < 0) return false;
  if (!CanFireFrom(context)) return false;
  // Depth counts by posture: 0.5 m stops a lying man but not a standing one.
  if (GetWaterContact() && _waterDepth > (IsLyingPosture() ? MfWaterLying : MfWaterUpright)) return false;

  const int current = state->CheckWeaponIndex(state->_currentWeapon);
  const WeaponType *currentWeapon = current >= 0 ? state->GetSlot(current)._weapon.GetRef() : nullptr;
  // Tests the weapon in hand, not the slot asked for: with binoculars up, the press goes to them
  // whatever the slot.
  if (currentWeapon && currentWeapon->GetSimulation() == WSBinocular) {
    if (GWorld && GWorld->GetCameraOn() == this)
      if (auto *ui = dynamic_cast<InGameUI *>(GWorld->GetInGameUI())) ui->UseBinocular(this);
    return true;
  }

  const MagazineSlot &magazineSlot = state->GetSlot(slot);
  // Held across the shot, which may run scripts.
  Ref<Magazine> magazine = magazineSlot._magazine;
  if (magazine) {
    if (EntityAIFull::IsWeaponReady(*state, slot)) {
      FireReport report;
      if (!FireByAmmoKind(context, slot, magazine, target, nullptr, &report)) return false;
      // Read after the shot is made but before it is booked, so the comparison below shows whether
      // the booking took a round.
      const int ammoBefore = magazine->GetAmmo();
      FireWeaponAndNotify(context, slot, target, report.direction);
      // A slot that is gone, a magazine that was swapped or a changed count all count as spent,
      // since scripts may alter the weapons during the booking. If none holds, the last shot is
      // told that no round paid for it.
      const bool spent = state->CheckWeaponIndex(slot) < 0 || state->GetSlot(slot)._magazine.GetRef() != magazine ||
                         magazine->GetAmmo() != ammoBefore;
      if (!spent)
        if (auto *shot = dynamic_cast<Entity *>(state->_lastShot.GetLink())) shot->OnFiredWithoutRound();
      return true;
    }
    if (WeaponsDisabled()) return false;
    if (CurrentMoveHas(&MoveInfoMan::_disableWeaponsLong)) FireNotPossible();
    const AmmoType *ammo = state->GetAmmoType(slot);
    if (!ammo || ammo->simulation == AmmoNone) return false;
    // A loaded magazine between shots stays quiet; an empty one, or one
    // whose change runs, clicks.
    if (magazine->GetAmmo() > 0 && !(magazine->_reloadMagazine > 0) && !IsActionInProgress(MfContextReload))
      return false;
  } else {
    if (WeaponsDisabled()) return false;
    if (magazineSlot._weapon) LogDebugLine("Fire weapon %s", magazineSlot._weapon->GetName().Data());
    if (magazineSlot._muzzle && magazineSlot._muzzle->_parClass)
      LogDebugLine("Fire muzzle %s", magazineSlot._muzzle->_parClass->GetName().Data());
    if (magazineSlot._mode && magazineSlot._mode->_parClass)
      LogDebugLine("Fire mode %s", magazineSlot._mode->_parClass->GetName().Data());
  }
  PlayDrySound(context, slot);
  return false;
}

// Fires along the weapon's present direction without the checks of Fire and without booking; since
// a report is given, kinds other than bullets return false.
bool Soldier::LaunchWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target, bool) {
  FireReport given;
  given.origin = GetPosition();
  given.direction = GetWeaponDirection(context, slot);
  return FireByAmmoKind(context, slot, magazine, target, &given, nullptr);
}

// Starts the flash, smoke and light of the man's shot, then hands on to the base class, which is
// called even when no cue applies.
void Soldier::FireWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target, bool launch) {
  WeaponsState *state = context._weapons;
  const AmmoType *ammo = nullptr;
  // The cues need the fired magazine still in its slot; otherwise the slot's ammunition might not
  // be what was fired.
  if (state && state->CheckWeaponIndex(slot) >= 0 && magazine && state->GetSlot(slot)._magazine.GetRef() == magazine)
    ammo = state->GetAmmoType(slot);
  if (ammo) {
    const MagazineSlot &magazineSlot = state->GetSlot(slot);
    switch (ammo->simulation) {
    case AmmoShotMissile: _gunFlashStart = true; break;
    case AmmoShotBullet: {
      _gunFlashStart = true;
      const WeaponType *weapon = magazineSlot._weapon;
      _weaponProxyObject = weapon ? static_cast<Object *>(weapon->GetObject()) : nullptr;
      state->_mGunClouds.Start(MfShotClouds);
      // A slot without a weapon uses the default light, while a weapon whose duration or intensity
      // is not positive shows none.
      if (!weapon)
        state->_mGunFire.Start(MfDefaultFireLightDuration, MfDefaultFireLightIntensity, true);
      else if (weapon->GetFireLightDuration() > 0 && weapon->GetFireLightIntensity() > 0)
        state->_mGunFire.Start(weapon->GetFireLightDuration(), weapon->GetFireLightIntensity(), true);
      state->_mGunFireUntilFrame = (GWorld ? GWorld->GetFrameNumber() : 0) + 1;
      state->_mGunFireTime = Time(Glob().time);
      const int32_t previous = state->_mGunFirePhase;
      int32_t phase = previous;
      // Draws one of the phases 0, 1 and 2 until it differs from the last, so two shots in a row
      // do not show the same flash. A draw of 0.5 gives floor(1.5) = 1.
      while (phase == previous)
        phase = std::clamp(int32_t(std::floor(3.0f * GRandGen.NextFloat() - 0.5f + 0.5f)), 0, 2);
      state->_mGunFirePhase = phase;
      break;
    }
    case AmmoShotShell:
    case AmmoShotIlluminating:
    case AmmoShotSmoke:
      if (!MfIsThrown(magazine)) {
        _gunFlashStart = true;
        state->_gunClouds.Start(MfShotClouds);
      }
      break;
    default: break;
    }
  }
  Man::FireWeapon(context, slot, magazine, target, launch);
}

RString Soldier::GetRecoilName(const TurretContext &context, int slot) const {
  const WeaponsState *state = context._weapons;
  if (!state || state->CheckWeaponIndex(slot) < 0) return RString();
  const WeaponModeType *mode = state->GetSlot(slot)._mode;
  if (!mode) return RString();
  return GetRecoilFactor() < MfProneRecoilPrecision ? mode->_recoilProneName : mode->_recoilName;
}

// Returns the elevation rating of the target and puts the time to get ready into "seconds". The
// time has two parts: the change of weapon, 0 for the current slot, and an extra by ammunition
// kind that is added even without a change.
float Soldier::WeaponSwitchCost(const TurretContext &context, int slot, float &seconds, const Object *target) const {
  seconds = 0;
  const WeaponsState &state = context._weapons ? *context._weapons : GetWeaponsState();
  const bool valid = state.CheckWeaponIndex(slot) >= 0;
  if (slot != state._currentWeapon) {
    const WeaponType *weapon = valid ? state.GetSlot(slot)._weapon.GetRef() : nullptr;
    const int a = weapon ? weapon->GetWeaponType() : 0;
    int b = 0;
    const int current = state.CheckWeaponIndex(state._currentWeapon);
    if (current >= 0) {
      const WeaponType *held = state.GetSlot(current)._weapon;
      // With no valid weapon selected, the posture stands in for the type flags of what is held.
      b = held ? held->GetWeaponType() : 0;
    } else if (const MovesTypeMan *moves = GetMovesType()) {
      const int posture = _moves.GetUpDegree(*moves);
      if (posture == MPLying || posture == MPCrouch || posture == MPCombat)
        b = 1;
      else if (posture == MPHandGunLying || posture == MPHandGunCrouch || posture == MPHandGunStand)
        b = 2;
      else if (posture == MPWeapon)
        b = 4;
    }
    // The flags that differ decide. From 1 to 2, 1 ^ 2 = 3 shares bit 2 with the mask 6 and costs
    // 1.5 s; from 1 to 0 only bit 1 differs and costs 0.7 s; equal flags in another slot cost 0.3
    // s. A missile launcher with flag 4 taken up from 1 comes to 1.5 + 2.5 = 4 s.
    seconds = ((a ^ b) & MfSlotHandGunOrSecondary) ? 1.5f : a != b ? 0.7f : 0.3f;
  }
  const Magazine *magazine = valid ? state.GetSlot(slot)._magazine.GetRef() : nullptr;
  const MagazineType *type = MfMagazineType(magazine);
  if (const AmmoType *ammo = type ? type->GetAmmo() : nullptr) {
    switch (ammo->simulation) {
    case AmmoShotShell:
    case AmmoShotSmoke:
      if (MfIsThrown(magazine)) seconds += 1.0f;
      break;
    case AmmoShotMissile: seconds += 2.5f; break;
    case AmmoShotTimeBomb:
    case AmmoShotPipeBomb:
    case AmmoShotMine: seconds += 5.0f; break;
    default: break;
    }
  }
  // Without a target the level forward direction is used, which rates 1.
  const Vector3P toward = target ? PositionWorldToModel(target->GetPosition()) : Vector3P(0, 0, 1);
  return FireAngleInRange(context, slot, toward);
}

// Adds fatigue that falls off with the distance from the camera position.
void Soldier::OnNearMiss(const Vector3P &position, float amount) {
  const float d2 = (position - _cameraPositionWorld).SquareSize();
  // Within 1 m the factor stays 1, which also keeps a distance of 0 from dividing by zero.
  const float c = d2 > 1 ? 1.0f / std::sqrt(d2) : 1.0f;
  // At 4 m, with an amount and an ability of 1, the man tires by 0.05 x 0.25 = 0.0125; the sum is
  // kept between 0 and 1.
  _tired = std::clamp(_tired + 0.05f * amount * c * GetCommanderAbility(MfSkillEndurance), 0.0f, 1.0f);
}
