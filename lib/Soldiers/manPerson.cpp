// The man's answers to the person interface: speech, head and look
// directions, move speeds and phases, the standard posture and the time of
// the next idle variant.
#include <cmath>
#include <cstdint>

#include "El/Math/random.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

// A type without a list accepts each identity. Otherwise case is ignored, and a string without
// data compares as an empty one.
bool Man::IsIdentityType(const RString &type) const {
  const AutoArray<RString> &types = GetManType()->GetIdentityTypes();
  if (types.Size() == 0) return true;
  for (int i = 0; i < types.Size(); ++i)
    if (stricmp(types[i].Data() ? types[i].Data() : "", type.Data() ? type.Data() : "") == 0) return true;
  return false;
}

// The first condition that holds gives him a voice. What is left, such as a local AI man nobody
// controls, has one only while the voice link is set.
bool Man::HasVoice() const {
  if (_speechWave) return true;
  const bool manual = IsManualControlled();
  // A remote player's man that is not under manual control here.
  if (IsRemotePlayer() && !manual) return true;
  // The local or AI man under the player's manual control.
  if (manual && (IsLocal() || GetRemotePlayer() == 1)) return true;
  return _voiceLink.GetLink() != nullptr;
}

float Man::GetMovePhase() const { return _moves._primary._time; }

// Heading 0 looks along +Z and a positive heading turns towards -X: pi/2 gives (-1, 0, 0).
// SetLookDirection undoes this with the minus before its atan2, so the signs of the two must be
// kept alike.
Vector3P Man::DirectionFromAngles(float heading, float elevation) {
  const float c = std::cos(elevation);
  return Vector3P(-std::sin(heading) * c, std::sin(elevation), std::cos(heading) * c);
}

// Sets the wanted angles only; the head gets there through later turning. Look and head are
// limited separately, both from the raw direction, so the head is not bound by what the look's
// limits cut off.
void Man::SetLookDirection(const Vector3P &direction) {
  const float heading = -std::atan2(direction.X(), direction.Z());
  // Measured against the horizontal length, this also holds straight up or down, and the direction
  // need not be of unit length.
  const float elevation =
      std::atan2(direction.Y(), std::sqrt(direction.X() * direction.X() + direction.Z() * direction.Z()));
  float lookHeading = heading, lookElevation = elevation;
  LimitLook(lookHeading, lookElevation);
  _lookYRotWanted = lookHeading;
  _lookXRotWanted = lookElevation;
  float headHeading = heading, headElevation = elevation;
  LimitHead(headHeading, headElevation);
  _headYRotWanted = headHeading;
  _headXRotWanted = headElevation;
}

// Turns the wanted look by a step and lets the head follow. A positive elevation lowers the wanted
// angle. With the camera in cargo both axes turn whatever the flags say; elsewhere turnHeading
// moves both and turnElevation the elevation alone.
void Man::TurnHeadAndLook(float heading, float elevation, const void *context, bool turnHeading,
                          bool turnElevation) {
  const bool inCargo = GWorld && GWorld->IsCameraInCargo();
  if (inCargo || turnHeading) {
    _lookYRotWanted += heading;
    _lookXRotWanted -= elevation;
  } else if (turnElevation) {
    _lookXRotWanted -= elevation;
  }
  // The look is limited before it is copied, and the head's limits then apply on top, so the order
  // matters. The sums are cut back at once, so they do not pile up beyond the limit while input
  // continues.
  LimitLook(_lookYRotWanted, _lookXRotWanted);
  _headXRotWanted = _lookXRotWanted;
  _headYRotWanted = _lookYRotWanted;
  _gunnerContext = context;
  LimitHead(_headYRotWanted, _headXRotWanted);
}

// A factor of 1 stands for whatever cannot be found, so the caller can multiply by it without a
// check.
float Man::GetMoveSpeed(const char *move) const {
  const MovesTypeMan *type = GetMovesType();
  if (!type || !move) return 1.0f;
  const int index = type->FindMove(move);
  const MoveInfoBase *info = index >= 0 ? type->GetMoveInfo(index) : nullptr;
  return info ? info->GetSpeed() : 1.0f;
}

// In combat modes 1 and 2 only a primary weapon gives the standing posture; a man with just a
// handgun gets the one without a weapon, 12. In the other modes the same man gets 9 if the handgun
// is in use, else 8.
int Man::StandardPostureFor(int combatMode, bool handGun, bool hasWeapon, bool hasPrimary) {
  constexpr int HandGunStand = 9, Combat = 8, Stand = 10, NoWeapon = 12;
  if (!hasWeapon) return NoWeapon;
  if (combatMode == 1 || combatMode == 2) return hasPrimary ? Stand : NoWeapon;
  return handGun ? HandGunStand : Combat;
}

int Man::GetStandardPosture() const {
  const AIBrain *brain = GetBrain();
  // Without a brain there is no combat mode to choose by, so the plain standing posture is given.
  if (!brain) return 10;
  const bool primary = FindWeaponBySlotMask(1, 0) >= 0;
  const bool handGun = FindWeaponBySlotMask(2, 0) >= 0;
  return StandardPostureFor(brain->GetCombatMode(), _handGun, primary || handGun, primary);
}

// Adds a delay in seconds to a clock in milliseconds: 2.5 s from 1000 gives 3500. A negative delay
// is due at once, and one that is not a number or infinite counts as 600 s.
int32_t Man::NextVariantTime(int32_t now, float delay) {
  if (!std::isfinite(delay)) delay = 600.0f;
  if (delay < 0) return now;
  const double ms = std::round(double(delay) * 1000.0);
  // Converting a double too large for the integer would be undefined, so huge delays are caught
  // before the cast. The check of the sum then catches those that only pass the clock's end
  // together with the present time.
  if (ms >= double(INT64_C(0x7FFFFFFF)) * 2) return ManTime::Never;
  const int64_t sum = int64_t(now) + int64_t(ms);
  return sum > INT64_C(0x7FFFFFFF) ? ManTime::Never : int32_t(sum);
}

// Destruction takes the goggles only from a man under manual control; for others having them is
// enough.
bool Man::CanUseNVG() const {
  if (!_hasNvg) return false;
  if (IsManualControlled() && IsDamageDestroyed()) return false;
  return true;
}

namespace {
// The optics model of the goggles' first muzzle; null when any link is
// missing.
LODShapeWithShadow *GogglesOpticsModel(const Man &man) {
  const int slot = man.FindWeaponByKind(WSNVGoggles);
  if (slot < 0) return nullptr;
  const WeaponType *weapon = man.GetWeaponsState().GetWeapons()[slot];
  if (!weapon || weapon->GetMuzzles().Size() == 0 || !weapon->GetMuzzles()[0]) return nullptr;
  return weapon->GetMuzzles()[0]->GetOpticsModel();
}
} // namespace

// No goggles or no model counts as ready, since DrawNVG then has nothing to draw and waiting would
// never end.
bool Man::IsNVGModelReady() const {
  LODShapeWithShadow *model = GogglesOpticsModel(*this);
  if (!model || model->NLevels() <= 0) return true;
  return model->CheckLevelLoaded(0, true);
}

// Steps through five frames of 50 ms each. At 1230 ms, 1230 / 50 is 24 and the frame is 4. The
// cycle of 2500 ms holds exactly ten rounds, so the frames run on without a jump where it wraps.
int Man::NVGTextureFrame(int32_t timeMs) {
  int32_t t = timeMs % 2500;
  // A time before the clock's start counts on from the cycle's end.
  if (t < 0) t += 2500;
  return (t / 50) % 5;
}

void Man::DrawNVG() {
  if (!CanUseNVG()) return;
  LODShapeWithShadow *model = GogglesOpticsModel(*this);
  if (!model || model->NLevels() <= 0) return;
  DrawLevel2D(model, 0, Color(1, 1, 1, 1), NVGTextureFrame(Glob().time));
}

void Man::AddDefaultWeapons() {
  AddWeaponByName("Throw", true);
  AddWeaponByName("Put", true);
}

// The default weapons go back in after everything is stripped, since before that they would be
// removed too. The interface is told last, when the set is complete.
void Man::RemoveAllWeapons() {
  EntityAIFull::RemoveAllWeapons(false);
  RemoveAllMagazines();
  AddDefaultWeapons();
  TellUIWeaponsChanged();
}

void Man::WeaponsChanged() {
  Person::WeaponsChanged();
  OnWeaponAdded();
}

// Gives the elevation as a change for this frame and the heading as a fixed angle, not scaled by
// deltaT. Full look down for 0.1 s gives an elevation of -0.1.
void Man::ReadLookKeys(float deltaT, bool center, float &elevation, float &heading) {
  const Input &input = GInput();
  auto value = [&input](int32_t action) { return input.GetAction(action); };
  constexpr float Pi = 3.14159265358979f;
  constexpr float Diagonal = 0.70710677f;
  elevation = -(value(UALookDown) + Diagonal * (value(UALookLeftDown) + value(UALookRightDown)) - value(UALookUp) -
                Diagonal * (value(UALookRightUp) + value(UALookLeftUp))) *
              deltaT;
  heading = 0;
  struct Key {
    int32_t action;
    float heading;
  };
  // The first held key in this order wins, so left goes before right if both are down. The lower
  // diagonals stay just short of pi, which keeps looking back over the left and over the right
  // shoulder apart.
  static const Key keys[] = {{UALookLeftUp, Pi / 4},   {UALookLeft, Pi / 2},   {UALookLeftDown, 3.1101768f},
                             {UALookRightUp, -Pi / 4}, {UALookRight, -Pi / 2}, {UALookRightDown, -3.1101768f}};
  for (const Key &key : keys)
    if (input.IsActionHeld(key.action)) {
      // A held sideways or diagonal key sets only the heading; the elevation summed above is
      // dropped for this frame.
      heading = key.heading;
      elevation = 0;
      break;
    }
  if (center) heading = elevation = 0;
}

// Turns the input into wanted angles. In cargo or free look the keys turn the look step by step;
// otherwise they give the head a heading for as long as they are held, and the look stays straight
// ahead sideways.
void Man::ReadHeadInput(float deltaT, bool freeLook) {
  Input &input = GInput();
  auto value = [&input](int32_t action) { return input.GetAction(action); };
  constexpr float Pi = 3.14159265358979f;
  constexpr float Diagonal = 0.70710677f;
  // The continuous axes give an absolute angle, a full deflection being pi, so deltaT plays no
  // part.
  _headYRotWantedCont = (value(UALookLeftCont) - value(UALookRightCont)) * Pi;
  _headXRotWantedCont = (value(UALookUpCont) - value(UALookDownCont)) * Pi;
  const bool center = input.GetActionToDo(UALookCenter);
  if ((GWorld && GWorld->IsCameraInCargo()) || freeLook) {
    // The elevation held before free look is kept and put back when it ends; 0 marks that nothing
    // is kept.
    if (_lookXRotSaved == 0) _lookXRotSaved = _lookXRotWanted;
    // The look turns by 2 per second at full input, so 0.1 s of full left adds 0.2. Diagonals
    // count 0.707 on each axis, which keeps the turn as fast as along one axis.
    _lookYRotWanted += 2 * deltaT *
                       (value(UALookLeft) - value(UALookRight) +
                        Diagonal * (value(UALookLeftUp) + value(UALookLeftDown) - value(UALookRightUp) -
                                    value(UALookRightDown)));
    _lookXRotWanted -= 2 * deltaT *
                       (value(UALookDown) - value(UALookUp) +
                        Diagonal * (value(UALookLeftDown) + value(UALookRightDown) - value(UALookLeftUp) -
                                    value(UALookRightUp)));
  } else {
    if (_lookXRotSaved != 0) {
      _lookXRotWanted = _lookXRotSaved;
      _lookXRotSaved = 0;
    }
    float elevation = 0, heading = 0;
    ReadLookKeys(deltaT, center, elevation, heading);
    _lookXRotWanted += elevation;
    _headYRotInput = heading;
    _lookYRotWanted = 0;
  }
  const bool aroundHeld = value(UALookAround) > 0.5f;
  // Only the moment of pressing counts, so holding the key does not pin the look to the centre.
  // The last state must be read before it is overwritten.
  const bool aroundNew = aroundHeld && !_lookAroundHeld;
  _lookAroundHeld = aroundHeld;
  // Centring comes last, so that it also overrides what this frame's keys and the restored
  // elevation have just set.
  if (center || aroundNew) _lookYRotWanted = _lookXRotWanted = 0;
}

// A player's head turns at full rate towards what his input wants. An AI man alternates between a
// wait, in which the wanted angles are left as they are, and a time in which he is made to look
// straight ahead.
bool Man::SimulateIdleLook(float deltaT) {
  const AIBrain *brain = GetBrain();
  bool moved = false;
  if (brain && brain->IsAnyPlayer()) {
    moved = TurnHead(deltaT, 1.0f);
  } else {
    if (_lookAroundWait > 0) {
      _lookAroundWait -= deltaT;
    } else if (_lookAroundTime > 0) {
      _headYRotWanted = _headXRotWanted = _lookYRotWanted = _lookXRotWanted = 0;
      _lookAroundTime -= deltaT;
    } else {
      _headYRotWanted = _headXRotWanted = _lookYRotWanted = _lookXRotWanted = 0;
      // When both timers have run out new ones are drawn. With a speed below 1 he waits 1 to 5 s
      // and looks ahead for 2 to 5. Moving, he waits 1 to 3 s and looks ahead for 5 to 10 without
      // a brain or above combat mode 3, else for 10 to 15.
      if (GetSpeed().SquareSize() < 1) {
        _lookAroundWait = 1 + 4 * GRandGen.NextFloat();
        _lookAroundTime = 2 + 3 * GRandGen.NextFloat();
      } else if (!brain || brain->GetCombatMode() > 3) {
        _lookAroundWait = 1 + 2 * GRandGen.NextFloat();
        _lookAroundTime = 5 * (1 + GRandGen.NextFloat());
      } else {
        _lookAroundWait = 1 + 2 * GRandGen.NextFloat();
        _lookAroundTime = 10 + 5 * GRandGen.NextFloat();
      }
    }
    moved = TurnHead(deltaT, 0.33f);
  }
  // The lean transform is refreshed only when the head really turned.
  if (moved) UpdateLeanTransform();
  return moved;
}

// ---- moves of the person interface ----

namespace {
// Built-in actions (ManAction) these operations name.
constexpr int ManActionDie = 48;
constexpr int ManActionDefault = 51;
constexpr int ManActionPutDownEnd = 60;
// The postures the weapons call for without a brain.
constexpr int ManPostureHandGunStand = 9;
constexpr int ManPostureCombat = 8;
// How far back a reset puts the unit's last change (ms).
constexpr int32_t ManResetChangeAgeMs = 60000;
// The delay (s) before the next look for a variant when none exists.
constexpr float ManNoVariantDelay = 600.0f;

// The first entry whose running sum of probabilities reaches u; -1 for an
// empty list (and for a list whose sum stays below u).
int PickVariant(const AutoArray<MoveVariant> &variants, float u) {
  // With probabilities 0.2, 0.5 and 0.3 a draw of 0.6 passes 0.2 and stops at 0.7, the second
  // entry.
  float sum = 0;
  for (int i = 0; i < variants.Size(); ++i) {
    sum += variants[i].probability;
    if (sum >= u) return variants[i].move;
  }
  return -1;
}
} // namespace

// A destroyed man gets the dying action whatever name is asked, and an empty name means the
// default one. A name that gives a negative index changes nothing, as ResetToActionMove returns on
// it.
void Man::ResetToNamedMove(float time, const RStringB &action) {
  const MovesTypeMan *type = GetMovesType();
  if (!type) return;
  if (IsDamageDestroyed()) {
    ResetToActionMove(time, type->GetActionId(ManActionDie), false);
  } else if (action.GetLength() == 0) {
    ResetToActionMove(time, type->GetActionId(ManActionDefault), true);
  } else {
    ResetToActionMove(time, type->FindActionIndex(action.Data()), false);
  }
}

void Man::SwitchAction(float time, int manAction) {
  const MovesTypeMan *type = GetMovesType();
  if (!type) return;
  // The override comes before the default is tested, so a destroyed man is never reset as if to
  // his default move.
  if (IsDamageDestroyed())
    manAction = ManActionDie;
  else if (manAction < 0)
    manAction = ManActionDefault;
  ResetToActionMove(time, type->GetActionId(manAction), manAction == ManActionDefault);
}

// Puts the man straight into the action's move and clears motion, contacts and angles, without a
// transition. The posture is that of the current move, or the standard one for the default action
// or when the current move has none.
void Man::ResetToActionMove(float time, int action, bool isDefault) {
  MovesTypeMan *type = GetMovesType();
  if (!type || action < 0) return;
  const ActionMap *current = type->GetMoveActions(_moves._primary._move.move);
  const int posture =
      !isDefault && current && current->GetUpDegree() >= 0 ? current->GetUpDegree() : GetStandardPosture();
  int move = type->FindActionForPosture(posture, action).GetPrimaryMove();

  const bool primary = FindWeaponBySlotMask(1, 0) >= 0;
  const bool handGun = FindWeaponBySlotMask(2, 0) >= 0;
  // With just one kind of weapon the flag must name it; with both or neither it stays as it was.
  if (handGun && !primary)
    _handGun = true;
  else if (primary && !handGun)
    _handGun = false;
  const AIBrain *brain = GetBrain();
  const int wanted = brain ? StandardPostureFor(brain->GetCombatMode(), _handGun, primary || handGun, primary)
                           : (_handGun ? ManPostureHandGunStand : ManPostureCombat);
  // If he is already in the posture his weapons call for, the current map's own move for the
  // action is preferred to the one found by posture.
  if (current && current->GetUpDegree() == wanted) {
    const int own = current->GetEntry(action).GetPrimaryMove();
    if (own >= 0) move = own;
  }
  // An action without a move in the posture leaves the man as he is.
  if (move < 0) return;

  // The queue is cleared after the switch, or the moves still waiting in it would lead him out of
  // the new one.
  _moves.SwitchMove(*type, move, nullptr);
  _moves.ClearQueue();

  _walkSpeedWantedZ = _walkSpeedWantedX = 0;
  _tired = 0;
  _landContact = false;
  _objectContact = false;
  _speed = _modelSpeed = VZero;
  _angMomentum = _impulseForce = _impulseTorque = VZero;
  // His last change is dated a minute back: at 90000 ms it becomes 30000. The difference is taken
  // in 64 bits and clamped, so it cannot wrap.
  if (AIBrain *unit = GetBrain()) unit->SetLastChangeTime(Time::Clamped(int64_t(Glob().time) - ManResetChangeAgeMs));
  _swimming = false;
  // Present and wanted angles are cleared together; a wanted angle left over would turn him away
  // again in the next steps.
  for (float *angle : {&_gunYRot, &_gunXRot, &_gunYRotWanted, &_gunXRotWanted, &_headYRot, &_headYRotWanted,
                       &_headYRotWantedCont, &_headYRotInput, &_headXRot, &_headXRotWanted, &_headXRotWantedCont,
                       &_lookYRot, &_lookYRotWanted, &_lookXRot, &_lookXRotWanted, &_leanZRot, &_leanZRotWanted})
    *angle = 0;

  // The transforms are built from the angles, so they must be renewed after these are zeroed, and
  // the aiming positions after the transforms.
  UpdateLeanTransform();
  UpdateAimTransforms();
  if (GetMoveOutState() != MOMovedOut) UpdateAimingPositions();
}

bool Man::PlayMove(int move, ActionContextBase *context) {
  const MovesTypeMan *type = GetMovesType();
  if (!type) return false;
  bool changed = false;
  // Acceptance and change are separate answers: the event goes out only on a change, while the
  // caller learns whether the move was accepted.
  const bool accepted = _moves.SetTargetMove(*type, changed, move, context);
  if (changed && HasEventHandler(EEAnimChanged)) {
    const MotionPath &queue = _moves._queue;
    // The event names the move he is heading for, the last in the queue, and the present one only
    // if the queue is empty.
    const int last = queue.Size() > 0 ? queue[queue.Size() - 1].move : _moves._primary._move.move;
    OnEventText(EEAnimChanged, type->IsMove(last) ? RString(type->GetMoveName(last).Data()) : RString());
  }
  return accepted;
}

void Man::QueuePutDownEnd() { QueueAction(ManActionPutDownEnd, nullptr, true); }

// Looks up the variants of the posture's move, with separate lists for players and AI; -1 means
// that there is none to play.
int Man::NextIdleVariant(SimulationImportance precision) {
  const MovesTypeMan *type = GetMovesType();
  const auto *info = type ? dynamic_cast<const MoveInfoMan *>(type->GetMoveInfo(_postureMove)) : nullptr;
  if (!info) return -1;
  const AutoArray<MoveVariant> &variants = IsPlayer() ? info->_variantsPlayer : info->_variantsAI;
  if (variants.Size() == 0) return -1;
  // Out of sight the list's first move follows without a draw.
  if (precision >= 2) return variants[0].move;
  return PickVariant(variants, GRandGen.NextFloat());
}

// Replaces the free movement of a man on foot: it starts idle variants when due, turns the head
// and advances the moves and the status. Only the moves run by timeFactor; the rest takes the
// plain deltaT.
void Man::SimulateInVehicle(float deltaT, SimulationImportance precision, float timeFactor) {
  const int32_t now = Glob().time;
  if (now >= _variantTime) {
    const int next = NextIdleVariant(precision);
    const MovesTypeMan *type = GetMovesType();
    const auto *info = next >= 0 && type ? dynamic_cast<const MoveInfoMan *>(type->GetMoveInfo(next)) : nullptr;
    if (info) {
      const float *delay = info->_variantAfter;
      // The delay comes from the variant about to be played, not from the posture's move, and
      // counts from now, so a late frame does not make variants catch up.
      _variantTime = NextVariantTime(now, GRandGen.Gauss(delay[0], delay[1], delay[2]));
      PlayMove(next, nullptr);
    } else {
      // Without a variant the search is repeated only after ten minutes, not in each step.
      _variantTime = NextVariantTime(now, ManNoVariantDelay);
    }
  }
  SimulateIdleLook(deltaT);
  // In a vehicle the moves' own steps and turn are not used.
  float turn = 0, moveX = 0, moveZ = 0;
  AdvanceMoves(turn, moveX, moveZ, deltaT * timeFactor, int(precision));
  SimulateStatus(deltaT, int(precision));
}

// The step of the move the action leads to from his present one; the zero vector if a link on the
// way is missing.
Vector3P Man::GetActionStep(const RStringB &action) const {
  const MovesTypeMan *type = GetMovesType();
  const ActionMap *map = type ? type->GetMoveActions(_moves._primary._move.move) : nullptr;
  if (!map) return VZero;
  const int move = type->FindAction(map, action.Data() ? action.Data() : "").GetPrimaryMove();
  const MoveInfoBase *info = type->GetMoveInfo(move);
  const AnimationRT *animation = info ? info->GetAnimation() : nullptr;
  return animation ? animation->GetStep() : VZero;
}

// The point comes back as AnimatePoint gives it, with no transform of the man's own applied here.
// A missing point or memory level gives the zero vector, which a caller cannot tell from a point
// at the origin.
Vector3P Man::MemoryPointPosition(int point) const {
  Vector3P position(0, 0, 0);
  const LODShapeWithShadow *shape = GetShape();
  const int memory = shape ? shape->FindMemoryLevel() : -1;
  if (point < 0 || memory < 0) return position;
  AnimatePoint(position, memory, point);
  return position;
}
