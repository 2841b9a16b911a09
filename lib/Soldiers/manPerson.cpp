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
#include "lib/World/world.hpp"

bool Man::IsIdentityType(const RString &type) const {
  const AutoArray<RString> &types = GetManType()->GetIdentityTypes();
  if (types.Size() == 0) return true;
  for (int i = 0; i < types.Size(); ++i)
    if (stricmp(types[i].Data() ? types[i].Data() : "", type.Data() ? type.Data() : "") == 0) return true;
  return false;
}

bool Man::HasVoice() const {
  if (_speechWave) return true;
  const bool manual = IsManualControlled();
  // A remote player's man that is not under manual control here.
  if (GetRemotePlayer() != 1 && !IsLocal() && !manual) return true;
  // The local or AI man under the player's manual control.
  if (manual && (IsLocal() || GetRemotePlayer() == 1)) return true;
  return _voiceLink.GetLink() != nullptr;
}

float Man::GetMovePhase() const { return _moves.GetIdlePrimaryTime(); }

Vector3P Man::DirectionFromAngles(float heading, float elevation) {
  const float c = std::cos(elevation);
  return Vector3P(-std::sin(heading) * c, std::sin(elevation), std::cos(heading) * c);
}

void Man::SetLookDirection(const Vector3P &direction) {
  const float heading = -std::atan2(direction.X(), direction.Z());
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

void Man::TurnHeadAndLook(float heading, float elevation, const void *context, bool turnHeading,
                          bool turnElevation) {
  const bool inCargo = GWorld && GWorld->IsCameraInCargo();
  if (inCargo || turnHeading) {
    _lookYRotWanted += heading;
    _lookXRotWanted -= elevation;
  } else if (turnElevation) {
    _lookXRotWanted -= elevation;
  }
  LimitLook(_lookYRotWanted, _lookXRotWanted);
  _headXRotWanted = _lookXRotWanted;
  _headYRotWanted = _lookYRotWanted;
  _gunnerContext = context;
  LimitHead(_headYRotWanted, _headXRotWanted);
}

float Man::GetMoveSpeed(const char *move) const {
  const MovesTypeMan *type = GetMovesType();
  if (!type || !move) return 1.0f;
  const int index = type->FindMove(move);
  const MoveInfoBase *info = index >= 0 ? type->GetMoveInfo(index) : nullptr;
  return info ? info->GetSpeed() : 1.0f;
}

int Man::StandardPostureFor(int combatMode, bool handGun, bool hasWeapon, bool hasPrimary) {
  constexpr int HandGunStand = 9, Combat = 8, Stand = 10, NoWeapon = 12;
  if (!hasWeapon) return NoWeapon;
  if (combatMode == 1 || combatMode == 2) return hasPrimary ? Stand : NoWeapon;
  return handGun ? HandGunStand : Combat;
}

int Man::GetStandardPosture() const {
  const AIBrain *brain = GetBrain();
  if (!brain) return 10;
  const bool primary = FindWeaponBySlotMask(1, 0) >= 0;
  const bool handGun = FindWeaponBySlotMask(2, 0) >= 0;
  return StandardPostureFor(brain->GetCombatMode(), _handGun, primary || handGun, primary);
}

int32_t Man::NextVariantTime(int32_t now, float delay) {
  if (!std::isfinite(delay)) delay = 600.0f;
  if (delay < 0) return now;
  const double ms = std::round(double(delay) * 1000.0);
  if (ms >= double(INT64_C(0x7FFFFFFF)) * 2) return ManTime::Never;
  const int64_t sum = int64_t(now) + int64_t(ms);
  return sum > INT64_C(0x7FFFFFFF) ? ManTime::Never : int32_t(sum);
}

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

bool Man::IsNVGModelReady() const {
  LODShapeWithShadow *model = GogglesOpticsModel(*this);
  if (!model || model->NLevels() <= 0) return true;
  return model->CheckLevelLoaded(0, true);
}

void Man::AddDefaultWeapons() {
  AddWeaponByName("Throw", true);
  AddWeaponByName("Put", true);
}

void Man::RemoveAllWeapons() {
  EntityAIFull::RemoveAllWeapons(false);
  RemoveAllMagazines();
  AddDefaultWeapons();
  TellUIWeaponsChanged();
}

void Man::WeaponsChanged() {
  Person::WeaponsChanged();
  RefreshNVGState();
  const bool handGun = FindWeaponBySlotMask(2, 0) >= 0;
  if (_handGun && !handGun)
    _handGun = false;
  else if (!_handGun && handGun && FindWeaponBySlotMask(1, 0) < 0)
    _handGun = true;
}

void Man::ReadHeadInput(float deltaT, bool freeLook) {
  Input &input = GInput();
  auto value = [&input](int32_t action) { return input.GetAction(action); };
  constexpr float Pi = 3.14159265358979f;
  constexpr float Diagonal = 0.70710677f;
  _headYRotWantedCont = (value(UALookLeftCont) - value(UALookRightCont)) * Pi;
  _headXRotWantedCont = (value(UALookUpCont) - value(UALookDownCont)) * Pi;
  const bool center = input.GetActionToDo(UALookCenter);
  if ((GWorld && GWorld->IsCameraInCargo()) || freeLook) {
    if (_lookXRotSaved == 0) _lookXRotSaved = _lookXRotWanted;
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
    float elevation = -(value(UALookDown) + Diagonal * (value(UALookLeftDown) + value(UALookRightDown)) -
                        value(UALookUp) - Diagonal * (value(UALookRightUp) + value(UALookLeftUp))) *
                      deltaT;
    float heading = 0;
    struct Key {
      int32_t action;
      float heading;
    };
    static const Key keys[] = {{UALookLeftUp, Pi / 4},     {UALookLeft, Pi / 2},   {UALookLeftDown, 3.1101768f},
                               {UALookRightUp, -Pi / 4},   {UALookRight, -Pi / 2}, {UALookRightDown, -3.1101768f}};
    for (const Key &key : keys)
      if (input.IsActionHeld(key.action)) {
        heading = key.heading;
        elevation = 0;
        break;
      }
    if (center) heading = elevation = 0;
    _lookXRotWanted += elevation;
    _headYRotInput = heading;
    _lookYRotWanted = 0;
  }
  const bool aroundHeld = value(UALookAround) > 0.5f;
  const bool aroundNew = aroundHeld && !_lookAroundHeld;
  _lookAroundHeld = aroundHeld;
  if (center || aroundNew) _lookYRotWanted = _lookXRotWanted = 0;
}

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
  if (moved) UpdateLeanTransform();
  return moved;
}
