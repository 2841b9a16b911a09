// The player's control of his person: the held player under a camera
// effect, the lean keys, and the control step that turns the user actions
// into the wishes the moves step plays (aim and look, walk and run, turn,
// posture and evasive keys, the movement table) and into the stance shown
// to the commander.
#include <cmath>
#include <cstdint>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/weaponSlots.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manCollision.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/motionState.hpp"
#include "lib/Soldiers/movesType.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Soldiers/soldier.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// One over 3.6: 18 km/h becomes 5 m/s.
constexpr float PcKmhToMs = 0.2777778f;
constexpr float PcPi = 3.14159265358979f;
// The aim rate of a full deflection at a field of view of 0.7.
constexpr float PcAimRate = 3.0f;
// One over 0.7, so a field of view of 0.7 gives the full rate of 3 and a zoomed 0.35 gives 1.5.
// The aim slows as the view narrows.
constexpr float PcFovRate = 1.4285714f;
// Without an action map the speed limit of the moves.
constexpr float PcDefaultLimit = 5.0f;
constexpr float PcLeanSpeed = 2.5f;
constexpr float PcWadeSpeed = 2.5f, PcDeepWadeSpeed = 1.5f;
constexpr float PcMaxTurn = 9.0f;
constexpr float PcSideTurn = 1.5f;
constexpr int32_t PcFreeFallMs = 600;
// Squared slopes a player cannot lie on.
constexpr float PcProneSlope2 = 0.6f;
// The aim of a lying man stays within 110 degrees of the ground normal.
constexpr float PcLyingAimCos = -0.34202015f;
// The range in which the stance level for the commander moves. Postures outside it are pulled to
// the nearer end.
constexpr int PcPostureLevelMin = 4, PcPostureLevelMax = 10;
constexpr int32_t PcPostureRaiseMs = 10000;

float PcClamp(float v, float lo, float hi) {
  // A reversed range from the addon ends at its maximum.
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

// A value read from the type that a clamp can take: negative or not finite
// counts as 0.
float PcSaneMax(float value) { return std::isfinite(value) && value > 0 ? value : 0.0f; }

// Takes the slope along the direction of movement. Running and the evasive moves need this
// narrower range, while the middle gait needs only the one below. At 0.3 a man may walk but not
// run.
bool PcRunSlope(float slope) { return slope >= -0.5f && slope <= 0.2f; }
bool PcWalkSlope(float slope) { return slope >= -0.7f && slope <= 0.4f; }

bool PcHandGunPosture(int p) { return p == MPHandGunLying || p == MPHandGunCrouch || p == MPHandGunStand; }
bool PcBinocPosture(int p) { return p == MPBinocLying || p == MPBinoc || p == MPBinocStand; }
bool PcNoWeaponPosture(int p) { return p == MPLyingNoWeapon || p == MPSwimming || p == MPNoWeapon; }
// Relies on the order of the posture values: whatever lies between MPBinocLying and MPHandGunLying
// counts as lying, so a value inserted there would too.
bool PcLyingPosture(int p) { return p >= MPBinocLying && p <= MPHandGunLying; }
bool PcWeaponPosture(int p) { return p != MPDead && !PcBinocPosture(p) && !PcNoWeaponPosture(p); }

// The slot that holds the carried weapon of the index; -1 for none.
int PcSlotOfWeapon(const WeaponsState &state, int weapon) {
  // The index counts carried weapons, not slots. Slots are matched by weapon type, and the lowest
  // one wins when several slots share a weapon.
  if (weapon < 0 || weapon >= state.GetWeapons().Size()) return -1;
  const WeaponType *type = state.GetWeapons()[weapon];
  for (int i = 0; i < state.CountSlots(); ++i)
    if (state.GetSlot(i)._weapon.GetRef() == type) return i;
  return -1;
}

bool PcIsOpticsSlot(const WeaponsState &state, int slot) {
  if (state.CheckWeaponIndex(slot) < 0) return false;
  const WeaponType *weapon = state.GetSlot(slot)._weapon.GetRef();
  return weapon && weapon->GetSimulation() == WSBinocular;
}

int PcUpDegreeOf(const MovesTypeMan *type, int move) {
  const ActionMap *map = type ? type->GetMoveActions(move) : nullptr;
  return map ? map->GetUpDegree() : -1;
}

} // namespace

// ---- small pieces ----

int Man::PlayerMovementTableAction(int m, int fb, int ss) {
  // The indices are gait (walk, slow, fast), then back, none, forward, then left, none, right. For
  // m 2, fb 1, ss -1 the entry is table[2][2][0], MAFastLF. Arguments out of range give MAStop.
  static const int8_t table[3][3][3] = {
      {{MAWalkLB, MAWalkB, MAWalkRB}, {MAWalkL, MAStop, MAWalkR}, {MAWalkLF, MAWalkF, MAWalkRF}},
      {{MASlowLB, MASlowB, MASlowRB}, {MASlowL, MAStop, MASlowR}, {MASlowLF, MASlowF, MASlowRF}},
      {{MAFastLB, MAFastB, MAFastRB}, {MAFastL, MAStop, MAFastR}, {MAFastLF, MAFastF, MAFastRF}},
  };
  if (m < 0 || m > 2 || fb < -1 || fb > 1 || ss < -1 || ss > 1) return MAStop;
  return table[m][fb + 1][ss + 1];
}

// Level 4 and below give 4, levels 5 to 8 give 3 and higher ones give 2.
int Man::StanceIndicator(int level) { return level <= 4 ? 4 : level <= 8 ? 3 : 2; }

int32_t Man::DirectControlUntil(int32_t now) {
  // Added in 64 bits and capped, so a time close to the top of the range cannot wrap to a negative
  // one.
  const int64_t until = int64_t(now) + int64_t(std::lround(DirectControlHold * 1000.0f));
  return until > INT32_MAX ? INT32_MAX : int32_t(until);
}

// Keeps the heading by changing only y. On level ground a direction with a horizontal length of 1
// and a steeper fall gets y = -0.364, which is 20 degrees below the horizon and so 110 degrees
// from the normal.
Vector3P Man::LimitLyingAim(const Vector3P &direction, const Vector3P &normal) {
  const float nSize = normal.Size(), dSize = direction.Size();
  // The negated tests let NaN and zero lengths return the input, before anything divides by them.
  if (!(nSize > 0) || !(dSize > 0)) return direction;
  const Vector3P n = normal * (1.0f / nSize);
  if (direction.DotProduct(n) / dSize >= PcLyingAimCos) return direction;
  // (h + y up) . n = c |h + y up| with c the cosine: the root on the far
  // side of the normal's plane.
  const Vector3P h(direction.X(), 0, direction.Z());
  const float a = h.DotProduct(n), b = n.Y(), c2 = PcLyingAimCos * PcLyingAimCos;
  // Squaring the cosine condition gives qa y² + qb y + qc = 0. For the normal (0, 1, 0) and a
  // horizontal length of 1 this is 0.883 y² - 0.117 = 0, with the roots ±0.364.
  const float qa = b * b - c2, qb = 2 * a * b, qc = a * a - c2 * h.SquareSize();
  float y = direction.Y();
  if (std::fabs(qa) > 1e-9f) {
    const float disc = qb * qb - 4 * qa * qc;
    if (disc < 0) return direction;
    const float root = std::sqrt(disc);
    const float y1 = (-qb + root) / (2 * qa), y2 = (-qb - root) / (2 * qa);
    // Squaring also admits directions on the near side of the plane. The cosine is negative, so
    // only a root with a negative dot product solves the real condition; above, that is -0.364.
    const bool ok1 = a + y1 * b < 0, ok2 = a + y2 * b < 0;
    // When both roots hold, the higher aim is taken.
    if (ok1 && ok2) y = std::fmax(y1, y2);
    else if (ok1) y = y1;
    else if (ok2) y = y2;
    else return direction;
  }
  Vector3P out(direction.X(), y, direction.Z());
  const float size = out.Size();
  return size > 0 ? out * (1.0f / size) : direction;
}

// ---- the held player ----

void Man::PlayerHeld(float deltaT, SimulationImportance precision) {
  ++_playerHeldSteps;
  // The wishes of the last control step would otherwise go on moving and turning him while he is
  // held.
  _breathHold = _turnWanted = _walkSpeedWantedX = _walkSpeedWantedZ = _leanZRotWanted = 0;
  _directControl = false;
  _headYRotWantedCont = _headXRotWantedCont = _headYRotInput = _lookXRotSaved = 0;
  AdvanceQueuedMoves();
  const bool variants = int(precision) < 2;
  if (_moves._externalMove.move >= 0) {
    // A move asked from outside goes before the stop, as in PlayerControl.
    PlayAction(_moves._externalMove.move, _moves._externalMove.context, variants);
    return;
  }
  const MovesTypeMan *type = GetMovesType();
  const ActionMap *map = type ? type->GetMoveActions(_moves._primary._move.move) : nullptr;
  // The stop is looked up in the action map of the current move, so a lying man can stop lying.
  // Without a map the default move is played.
  const int move = map ? map->GetEntry(type->GetActionId(MAStop)).GetPrimaryMove() : DefaultMove();
  PlayAction(move, nullptr, variants);
}

// ---- the lean keys ----

void Man::LeanInput() {
  // A lying man keeps his lean wish and toggles as they were.
  if (IsLyingPosture()) return;
  Input &input = GInput();
  const bool tl = input.GetActionToDo(UALeanLeftToggle);
  const bool tr = input.GetActionToDo(UALeanRightToggle);
  float l = input.GetAction(UALeanLeft), r = input.GetAction(UALeanRight);
  if (tl) {
    _leanLeftToggleHeld = true;
    _leanLeftToggled = !_leanLeftToggled;
    // The toggles exclude each other, so switching one side on always takes the other off.
    _leanRightToggled = false;
  } else if (_leanLeftToggleHeld && l < 0.5f) {
    _leanLeftToggleHeld = false;
  }
  if (tr) {
    _leanRightToggleHeld = true;
    _leanRightToggled = !_leanRightToggled;
    _leanLeftToggled = false;
  } else if (_leanRightToggleHeld && r < 0.5f) {
    _leanRightToggleHeld = false;
  }
  // A held key: the side it leans to follows its own rule.
  if (std::fabs(r - l) > 0.5f) {
    if (l > r) {
      if (_leanLeftToggleHeld) {
        l = 0;
      } else {
        _leanLeftToggled = false;
        _leanLeftToggleHeld = true;
      }
    } else {
      if (_leanRightToggleHeld) {
        r = 0;
      } else {
        _leanRightToggled = false;
        _leanRightToggleHeld = true;
      }
    }
  }
  if (_leanRightToggled) r = 1;
  // Left is -1 and right is 1. With the left toggle on and the right key fully pressed the result
  // is 1 - 1 = 0, so opposite leans cancel.
  _leanZRotWanted = _leanLeftToggled ? r - 1 : r - l;
}

// ---- the control step ----

void Man::PlayerControl(float deltaT, SimulationImportance precision) {
  ++_playerControlSteps;
  // Stays -1 when the step returns early, which tells that no action was chosen.
  _playerAction = -1;
  // 1. held by an entity controller
  if (IsHeldByEntityController()) {
    // Clears the wishes and returns without playing a move, unlike PlayerHeld, which plays the
    // stop.
    _directControl = false;
    _walkSpeedWantedX = _walkSpeedWantedZ = _turnWanted = _leanZRotWanted = 0;
    _headYRotWantedCont = _headXRotWantedCont = _headYRotInput = _lookXRotSaved = 0;
    return;
  }
  Input &input = GInput();
  const int32_t now = Glob().time;
  const bool variants = int(precision) < 2;
  MovesTypeMan *moves = GetMovesType();
  const ManType *manType = GetManType();
  WeaponsState &weapons = GetWeaponsState();
  Soldier *soldier = IsKindOf(SoldierClassToken) ? static_cast<Soldier *>(this) : nullptr;

  // 2. the aim and look input: the modes, the head keys and the zoom
  _gunXRotWanted = _gunXRotAim;
  _gunYRotWanted = _gunYRotAim;
  const int cameraType = GWorld ? GWorld->GetCameraTypeBlended() : World::CamInternal;
  const bool optics = cameraType == World::CamGunner && IsOpticsInUse();
  // True when the aim input turns the look instead of the free gun: in cargo or under a forced
  // aim. In the gunner camera it also needs the optics in use.
  const bool headAim = ((GWorld && GWorld->IsCameraInCargo()) || EitherLayerHas(&MoveInfoMan::_forceAim)) &&
                       (cameraType != World::CamGunner || optics);
  ReadHeadInput(deltaT, headAim);
  _breathHold = input.GetAction(UAHoldBreath);
  _zoom._temporary = input.IsActionHeld(UALockTarget) && cameraType >= World::CamInternal &&
                     cameraType <= World::CamExternal;
  // Has to run before the aim input, which scales its rates by the field of view set here.
  _zoom.Update(deltaT, this, nullptr);

  // 3. walk or run
  bool walkMode = _walkRunToggled;
  const float walkRunTemp = input.GetAction(UAWalkRunTemp);
  if (input.GetActionToDo(UAWalkRunToggle)) {
    _walkRunToggled = !_walkRunToggled;
    _walkRunToggleHeld = true;
    walkMode = _walkRunToggled;
  } else if (walkRunTemp > 0.5f) {
    // The temporary key reverses the mode while held. After a toggle it does nothing until it has
    // been released, so one press cannot toggle the mode and reverse it at once.
    if (!_walkRunToggleHeld) walkMode = !_walkRunToggled;
  } else {
    _walkRunToggleHeld = false;
  }
  const float s = walkMode ? 0.5f : 1.0f;

  // 4. the axes
  const bool turboHeld = input.GetAction(UATurbo) > 0.5f;
  // With turbo the forward key also counts as fast forward. Fully pressed in run mode it gives F =
  // 1 + 2 = 3, above the 1.9 that asks for the fast gait; without turbo it gives 1.
  const float fastForward = turboHeld ? PcClamp(input.GetAction(UAMoveFastForward) + input.GetAction(UAMoveForward), 0, 1)
                                      : input.GetAction(UAMoveFastForward);
  float F = input.GetAction(UAMoveForward) * s + input.GetAction(UAMoveSlowForward) * 0.5f + fastForward * 2 -
            input.GetAction(UAMoveBack);
  // The turn keys feed the sideways axis S and the move keys feed the turn, whatever their names
  // suggest.
  float S = input.GetAction(UATurnRight) - input.GetAction(UATurnLeft);
  float turn = (input.GetAction(UAMoveRight) - input.GetAction(UAMoveLeft)) * PcSideTurn;
  LeanInput();

  // 5. falling
  bool frozen = false;
  // Control is lost only after more than 600 ms of falling, so short hops keep it. The difference
  // is taken in 64 bits and a fall that never began is left out.
  if ((!GetLandContact() || _fallenDown) && !_swimming && _freeFallStart != ManTime::Never &&
      int64_t(now) - int64_t(_freeFallStart) > PcFreeFallMs) {
    F = S = turn = 0;
    frozen = true;
  }

  // 2 (cont.). the aim axes, for a living man
  if (!IsDead()) {
    if (soldier) {
      // The edges of free look: at its start the gun heading and look elevation are saved, at its
      // end the head is centred and, in optics, the saved heading restored. The flag is updated
      // last, so each edge acts once.
      if (headAim && !soldier->_freeLookLast) {
        _gunYRotLast = _gunYRot;
        _lookXRotLast = _lookXRotWanted;
      } else if (!headAim && soldier->_freeLookLast) {
        _headYRotWanted = 0;
        if (optics) _gunYRotWanted = _gunYRotAim = _gunYRotLast;
      }
      soldier->_freeLookLast = headAim;
    }
    const float fov = _zoom.GetFov();
    const float k = fov * PcFovRate;
    const float minElev = manType ? manType->GetMinGunElev() : 0.0f;
    const float maxElev = manType ? manType->GetMaxGunElev() : 0.0f;
    const Matrix3P orientation = GetTransform().Orientation();
    Vector3P lookWorld;
    if (!headAim) {
      const ActionAxisValue h = input.GetActionAxisValue(UAAimRight, UAAimLeft);
      const ActionAxisValue v = input.GetActionAxisValue(UAAimUp, UAAimDown);
      const float rh = h.value * PcAimRate * k, rv = v.value * PcAimRate * k;
      // The turn rate that would take up the head's offset in one step: an offset of 0.1 and a
      // step of 0.05 give -2.
      const float t1 = deltaT > 0 ? -_headYRotWanted / deltaT : 0.0f;
      if (EitherLayerHas(&MoveInfoMan::_showWeaponAim)) WeaponAimInput(h, v, deltaT, fov);
      const bool disabled = EitherLayerHas(&MoveInfoMan::_disableWeapons);
      if (disabled) {
        _gunYRotWanted = _headYRotWanted;
        _gunXRotWanted = _headXRotWanted;
      }
      const float e = PcClamp(_gunXRotWanted + deltaT * rv, minElev, maxElev);
      float heading = _headYRotWanted, look = e, t2 = 0;
      if (!disabled) {
        const float ymax = GWorld ? GWorld->GetAimHeadingLimit() * Glob().config.aimHeadingLimitFactor : 0.0f;
        const float emax = GWorld ? GWorld->GetAimElevationLimit() * Glob().config.aimElevationLimitFactor : 0.0f;
        const float y = _gunYRotWanted - deltaT * rh;
        // The gun moves freely within the limit and the excess turns the body. With y 0.5, a limit
        // of 0.3 and a step of 0.1, the heading is 0.3 and t2 is -2. A limit of 0 sends the whole
        // input to the turn.
        heading = PcClamp(y, -PcSaneMax(ymax), PcSaneMax(ymax));
        // With no time step the part cut off turns nothing.
        t2 = deltaT > 0 ? -(y - heading) / deltaT : 0.0f;
        const float diff = e - _lookXRotWanted;
        // The look rests while the gun stays within emax of it, then follows by the excess. From a
        // look of 0, with e 0.5 and emax 0.3, it becomes 0.2.
        look = _lookXRotWanted + diff - PcClamp(diff, -PcSaneMax(emax), PcSaneMax(emax));
      }
      // Both copies are written because the next step starts again from the saved aim.
      _gunXRotWanted = _gunXRotAim = e;
      _gunYRotWanted = _gunYRotAim = heading;
      lookWorld = orientation * DirectionFromAngles(heading, look);
      if (!frozen) turn += t1 + t2;
    } else {
      const ActionAxisValue h = input.GetActionAxisValue(UAAimHeadRight, UAAimHeadLeft);
      const ActionAxisValue v = input.GetActionAxisValue(UAAimHeadUp, UAAimHeadDown);
      const float rh = h.value * PcAimRate * k, rv = v.value * PcAimRate * k;
      if (optics) {
        // The move scales the type's gun limits: a factor of 0.5 halves the range. Without a moves
        // type the factor is 0 and the gun is held at zero.
        const float limit = moves ? GetMoveValue(_moves, *moves, &MoveInfoMan::_limitGunMovement, 0.0f) : 0.0f;
        const float minTurn = manType ? manType->GetMinGunTurnAI() : 0.0f;
        const float maxTurn = manType ? manType->GetMaxGunTurnAI() : 0.0f;
        const float e = PcClamp(_gunXRotWanted + deltaT * rv, limit * minElev, limit * maxElev);
        const float y = PcClamp(_gunYRotWanted - deltaT * rh, limit * minTurn, limit * maxTurn);
        _gunXRotWanted = _gunXRotAim = e;
        _gunYRotWanted = _gunYRotAim = y;
        lookWorld = orientation * DirectionFromAngles(y, e);
      } else {
        // "LookCenter" and a new "LookAround" were read with the look keys.
        float lx = _lookXRotWanted + deltaT * rv, ly = _lookYRotWanted - deltaT * rh;
        // Free look leaves the gun angles alone. LimitLook narrows both look angles before the
        // direction is built from them.
        LimitLook(ly, lx);
        lookWorld = orientation * DirectionFromAngles(ly, lx);
      }
    }
    if (IsLyingPosture()) {
      float dX = 0, dZ = 0;
      if (GLandscape)
        GLandscape->RoadSurfaceYPos(GetTransform().Position() + Vector3P(0, 0.5f, 0), &dX, &dZ, nullptr,
                                    UseObjectsLoad, nullptr, this);
      // The slopes give the ground normal: a rise of 0.2 along x gives (-0.2, 1, 0). Without a
      // landscape the ground counts as level. The length does not matter, as LimitLyingAim
      // normalises it.
      lookWorld = LimitLyingAim(lookWorld, Vector3P(-dX, 1, -dZ));
    }
    LookAtDirection(lookWorld);
  }

  // 6. the turn
  _turnWanted = turn;

  // 7. a move asked from outside
  AdvanceQueuedMoves();
  if (_moves._externalMove.move >= 0) {
    // An outside move overrides the player's keys: the posture, movement, stance and weapon steps
    // are all skipped. The weapon is still recorded for the next step's comparison.
    PlayAction(_moves._externalMove.move, _moves._externalMove.context, variants);
    if (soldier) soldier->_lastWeapon = weapons.GetCurrentWeapon();
    return;
  }

  // 8. the player's unit
  AIBrain *unit = GetBrain();
  if (!unit) return;
  if (input.GetActionToDo(UAWalk)) _walkToggled = !_walkToggled;
  bool turbo = turboHeld;
  _turnWanted = PcClamp(_turnWanted, -PcMaxTurn, PcMaxTurn);
  const int primaryWeapon = FindWeaponBySlotMask(WeaponKindPrimary, 0);
  const int handGunWeapon = FindWeaponBySlotMask(WeaponKindHandGun, 0);
  auto selectSlot = [&](int slot) {
    if (slot >= 0) weapons.SelectWeapon(this, slot);
  };
  auto selectPrimary = [&]() {
    const int slot = PcSlotOfWeapon(weapons, primaryWeapon);
    if (slot >= 0) {
      selectSlot(slot);
      // The flag changes only when a slot was found, so it keeps matching the weapon in hand.
      _handGun = false;
    }
  };
  if (input.GetActionToDo(UABinocular)) {
    const int current = weapons.GetCurrentWeapon();
    const int count = weapons.CountSlots();
    // Starts after the current optics so that repeated presses go round. With five slots and
    // optics in slot 2 the order is 3, 4, 0, 1, 2. Coming back to the current slot selects
    // nothing.
    const int start = PcIsOpticsSlot(weapons, current) ? current + 1 : 0;
    for (int i = 0; i < count; ++i) {
      const int slot = (start + i) % count;
      if (PcIsOpticsSlot(weapons, slot)) {
        if (slot != current) selectSlot(slot);
        break;
      }
    }
  }
  if (input.GetActionToDo(UAHandgun)) {
    if (_handGun) {
      selectPrimary();
    } else if (const int slot = PcSlotOfWeapon(weapons, handGunWeapon); slot >= 0) {
      selectSlot(slot);
      _handGun = true;
    }
  }
  // Stays zero unless an evasive roll or the movement branch below sets it, so changing posture
  // asks for no speed.
  _walkSpeedWantedX = _walkSpeedWantedZ = 0;
  _directControl = false;
  bool walk = (GWorld && GWorld->GetCameraOn() == this && _walkToggled) || (GWorld && GWorld->GetWalkSetting() == 1);
  const float fx = std::fabs(F) <= 0.2f ? 0.0f : F > 0 ? 1.0f : -1.0f;
  const float fs = std::fabs(S) <= 0.2f ? 0.0f : S > 0 ? 1.0f : -1.0f;
  const float fLength = std::sqrt(fx * fx + fs * fs);
  // Slope along the wished direction. A forward slope of 0.3 and an aside slope of 0.1, moving
  // forward and right, give 0.4 / 1.414 = 0.28: too steep to run, but not to walk.
  const float slope = fLength > 0 ? (_slopeForward * fx + _slopeAside * fs) / fLength : 0.0f;

  const ActionMap *map = moves ? moves->GetMoveActions(_moves._primary._move.move) : nullptr;
  const int posture = map ? map->GetUpDegree() : MPStand;
  const bool lying = PcLyingPosture(posture);
  const bool player = IsWorldPlayerPerson();
  // Compares squares, so the limit is a slope of about 0.77, or 38 degrees, in whatever direction
  // the ground falls.
  const bool tooSteep = _slopeForward * _slopeForward + _slopeAside * _slopeAside > PcProneSlope2;
  const bool legs = CanStand();
  const int currentSlot = weapons.CheckWeaponIndex(weapons.GetCurrentWeapon());
  const AmmoType *ammo = currentSlot >= 0 ? weapons.GetAmmoType(currentSlot) : nullptr;
  const bool launcher = ammo && (ammo->simulation == AmmoShotMissile || ammo->simulation == AmmoShotRocket);
  const bool opticsWeapon = PcIsOpticsSlot(weapons, currentSlot);
  const bool hasPrimary = primaryWeapon >= 0;
  const bool anyWeapon = FindWeaponBySlotMask(WeaponKindPrimary | WeaponKindHandGun | WeaponKindSecondary, 0) >= 0;

  // 9. the posture keys
  int action = -1;
  // The first key in this order wins. With a handgun chosen, "up" raises a handgun posture, draws
  // the handgun when standing, and otherwise goes back to the primary weapon first.
  if (input.GetActionToDo(UAMoveUp)) {
    if (!_handGun || PcHandGunPosture(posture)) {
      action = MAUp;
    } else if (posture == MPStand) {
      action = MAHandGunOn;
    } else {
      selectPrimary();
      action = MAUp;
    }
  } else if (input.GetActionToDo(UAMoveDown)) {
    if (_handGun && !PcHandGunPosture(posture)) selectPrimary();
    action = MADown;
  } else if (input.GetActionToDo(UAStand)) {
    action = MAPlayerStand;
  } else if (input.GetActionToDo(UACrouch)) {
    action = MAPlayerCrouch;
  } else if (input.GetActionToDo(UAProne) && !(player && tooSteep)) {
    // Refused to the player on steep ground, because the rule further down would make him stand up
    // again at once.
    action = MAPlayerProne;
  } else if (input.GetActionToDo(UAEvasiveForward) && legs && PcRunSlope(slope)) {
    action = MAEvasiveForward;
  } else if (input.GetActionToDo(UAEvasiveBack) && PcRunSlope(slope)) {
    action = MAEvasiveBack;
  }

  // 10. the posture the weapons and the water ask for
  if (action < 0) {
    // The first mismatch between posture and equipment wins, so one change is asked for at a time.
    // Until posture, weapon and water agree, the movement keys are not reached.
    if (opticsWeapon && !PcBinocPosture(posture)) {
      action = MABinocOn;
    } else if (!opticsWeapon && PcBinocPosture(posture)) {
      action = MABinocOff;
    } else if (posture == MPSwimming && !_swimming) {
      action = MAStopSwim;
    } else if (posture != MPSwimming && _swimming) {
      action = MAStartSwim;
    } else if (!launcher && !_swimming && !opticsWeapon && PcWeaponPosture(posture) && !anyWeapon) {
      action = posture == MPLying ? MACivilLying : MACivil;
    } else if (!launcher && !_swimming && !opticsWeapon && PcNoWeaponPosture(posture) && anyWeapon) {
      action = posture == MPLyingNoWeapon ? MALying : MACombat;
    } else if (launcher && posture != MPWeapon && !_swimming) {
      action = MAWeaponOn;
    } else if (posture == MPWeapon && !launcher && !_swimming) {
      action = _handGun ? MAHandGunOn : MAWeaponOff;
    } else if (_handGun && (posture == MPLying || posture == MPCrouch || posture == MPCombat)) {
      action = MAHandGunOn;
    } else if (!_handGun && posture == MPHandGunCrouch) {
      action = hasPrimary ? MACrouch : MACivil;
    } else if (!_handGun && posture == MPHandGunLying) {
      action = hasPrimary ? MALying : MACivil;
    } else if (!_handGun && posture == MPHandGunStand) {
      action = hasPrimary ? MACombat : MACivil;
    } else if (lying && input.IsActionHeld(UAEvasiveLeft)) {
      action = MAEvasiveLeft;
      // Rolling slows with fatigue: -1.7 when _tired is 0 and -0.6 when it is 1. Left is negative,
      // so the right roll uses the opposite sign.
      _walkSpeedWantedX = _tired * 1.1f - 1.7f;
    } else if (lying && input.IsActionHeld(UAEvasiveRight)) {
      action = MAEvasiveRight;
      _walkSpeedWantedX = 1.7f - _tired * 1.1f;
    } else if (lying && player && tooSteep && legs) {
      action = MAPlayerStand;
    } else {
      // 11. the movement
      if (F < 0.1f && map && map->GetUseFastMove()) turbo = true;
      if (walkMode || (std::fabs(F) < 0.6f && std::fabs(S) < 0.6f)) walk = true;
      const int fb = F > 0.1f ? 1 : F < -0.1f ? -1 : 0;
      // While he moves forward or back, a sideways input must exceed 0.5 to make the move
      // diagonal. With S at 0.3 he goes straight ahead at F 1, but sidesteps at F 0.
      const float sideThreshold = fb != 0 ? 0.5f : 0.1f;
      const int ss = S > sideThreshold ? 1 : S < -sideThreshold ? -1 : 0;
      float max = PcSaneMax(manType ? manType->GetMaxSpeed() : 0.0f) * PcKmhToMs;
      if (std::fabs(_leanZRot) + std::fabs(_leanZRotWanted) > 0.5f) max = std::fmin(max, PcLeanSpeed);
      // Each cap can only lower the speed, so the strictest one holds. A depth of 0.8 allows 2.5
      // and a depth of 1.2 allows 1.5.
      if (_waterDepth > 0.6f) max = std::fmin(max, _waterDepth <= 1.0f ? PcWadeSpeed : PcDeepWadeSpeed);
      const float limit = map ? map->GetLimitFast() : PcDefaultLimit;
      const float walkLimit = map ? 0.6f * limit : 1.0f;
      // A partial deflection, or none, renews the hold. Until it runs out he walks at half the
      // maximum, scaled by the axes, so a stick gives fine control.
      if (std::fmax(std::fabs(F), std::fabs(S)) < 0.9f) _directControlUntil = DirectControlUntil(now);
      const bool direct = now < _directControlUntil;
      if (direct) walk = true;
      _directControl = direct;
      const float speed = walk ? max * 0.5f : max;
      _walkSpeedWantedZ = speed * F;
      _walkSpeedWantedX = speed * S;
      bool fast = std::fabs(S) > 1.5f || std::fabs(F) > 1.9f || turbo;
      int m = 0;
      if (lying) {
        fast = fast && _runAllowed;
        m = fast ? 2 : walk ? 0 : 1;
      } else {
        fast = fast && _runAllowed && PcRunSlope(slope);
        // The fast gait overrides walking. Ground outside the walking range brings the gait down
        // to 0 even when he asked for more.
        if (!walk || fast) {
          m = fast ? 2 : 1;
          if (!PcWalkSlope(slope)) m = 0;
        } else {
          m = 0;
        }
      }
      // A gait that needs more speed than is allowed steps down. With a limit of 5 and a maximum
      // of 2.5 the fast gait becomes 1, then 0, as the walk limit of 3 is still above 2.5.
      if (m == 2 && limit > max) m = 1;
      if (m == 1) {
        if (walkLimit <= max) {
          _walkSpeedWantedZ = PcClamp(_walkSpeedWantedZ, -limit, limit);
          _walkSpeedWantedX = PcClamp(_walkSpeedWantedX, -limit, limit);
        } else {
          m = 0;
        }
      }
      if (m == 0) {
        _walkSpeedWantedZ = PcClamp(_walkSpeedWantedZ, -walkLimit, walkLimit);
        _walkSpeedWantedX = PcClamp(_walkSpeedWantedX, -walkLimit, walkLimit);
      }
      // A man who cannot stand may still crawl, swim or stay still. Any other movement wish makes
      // him go down.
      if (legs || lying || _swimming || (fb == 0 && ss == 0)) {
        const int entry = PlayerMovementTableAction(m, fb, ss);
        // The middle of the table leaves the choice to the turn.
        if (entry != MAStop) action = entry;
      } else {
        action = _handGun ? MADown : MALying;
      }
    }
  }

  // 12. turning on the spot
  if (action < 0) {
    const bool turnView = !player || cameraType == World::CamExternal || cameraType == World::CamGroup;
    // Only a turn wish above 0.5 plays a turning move, and for the player only in the external and
    // group cameras. Elsewhere he turns while the stop plays.
    if (std::fabs(_turnWanted) > 0.5f && turnView) action = _turnWanted < 0 ? MATurnL : MATurnR;
    else action = MAStop;
  }

  // 13. play it, or the move asked for
  if (_moves._pendingMove.move >= 0) {
    // A pending move is played instead of the chosen action, though _playerAction still records
    // the choice.
    PlayAction(_moves._pendingMove.move, _moves._pendingMove.context, variants);
  } else {
    auto moveOf = [&](int a) {
      return map && moves ? map->GetEntry(moves->GetActionId(a)).GetPrimaryMove() : DefaultMove();
    };
    int move = moveOf(action);
    // A lying man may only rise into a move that fits the place. Otherwise the last step's weapon
    // is selected again, since a weapon change can be what asked for the new posture, and the
    // cannot-move action is played.
    if (lying && !PcLyingPosture(PcUpDegreeOf(moves, move)) && !FitsMove(move)) {
      if (soldier && weapons.GetCurrentWeapon() != soldier->_lastWeapon)
        weapons.SelectWeapon(this, weapons.CheckWeaponIndex(soldier->_lastWeapon));
      action = MACanNotMove;
      move = moveOf(action);
    }
    PlayAction(move, nullptr, variants);
  }
  _playerAction = action;

  // 14. the stance shown to the commander
  if (unit->IsGroupLeader()) {
    const int upDegree = moves ? _moves.GetUpDegree(*moves) : MPStand;
    const int wanted = upDegree < PcPostureLevelMin ? PcPostureLevelMin
                       : upDegree > PcPostureLevelMax ? PcPostureLevelMax
                                                      : upDegree;
    // The level falls at once but rises by one for every 10 seconds the posture stays higher. From
    // 4 to 8 takes 40 seconds, so a brief rise does not change the stance shown.
    if (wanted < _playerPostureLevel) {
      _playerPostureLevel = wanted;
      _playerPostureLevelTime = now;
    } else if (wanted > _playerPostureLevel) {
      if (int64_t(now) - int64_t(_playerPostureLevelTime) >= PcPostureRaiseMs) {
        ++_playerPostureLevel;
        _playerPostureLevelTime = now;
      }
    } else {
      // Restarting the time while the levels agree makes the 10 seconds count from the moment the
      // posture rises.
      _playerPostureLevelTime = now;
    }
    if (GWorld)
      if (AbstractUI *ui = GWorld->GetInGameUI()) ui->SetCommanderStance(StanceIndicator(_playerPostureLevel));
  }

  // 15. the weapons
  if (soldier) soldier->_lastWeapon = weapons.GetCurrentWeapon();
  PlayerWeaponSteps(deltaT);
  // The ammunition was read before the moves and weapon steps, so it is that of the weapon
  // selected after the key handling. With anything but a laser the target mark goes off.
  if (!ammo || ammo->simulation != AmmoShotLaser) weapons._laserTargetOn = false;
}
