// Where a man stands, aims and looks from, how he sits on the surface, how
// fast and large he is, the check of his frame, and his first-person and
// optics views.
#include <cmath>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Entities/viewPars.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manCollision.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace ManPlaceSource {
constexpr const char *File = "lib/soldierOld";
constexpr int PositionResetLine = 4782;
} // namespace ManPlaceSource

namespace {

// The lying postures, and how much lower the fallback aiming point is there.
constexpr int PlaceLyingFirst = 2, PlaceLyingLast = 5;
constexpr float PlaceLyingDrop = 1.25f;
// The surface is sought below the point this much above the feet.
constexpr float PlaceProbeHeight = 0.5f;
// The optics view's field of view without a weapon.
constexpr float PlaceOpticsNoWeaponFov = 0.21f;
// The resolution of the model's first-person level.
constexpr float PlaceFirstPersonResolution = 1100.0f;
// Camera kinds of the views.
constexpr int PlaceViewFirstPerson = 0, PlaceViewOptics = 1, PlaceViewThirdPerson = 2;

// The frame checks in their order: the squared length below 0.01 of aside,
// up and direction, then the finite tests.
struct PlaceCheck {
  // Passed to FailedCheck together with File and the text, so each test reports its own fixed
  // number rather than the place of the call.
  int line;
  const char *text;
};
constexpr PlaceCheck PlaceZeroChecks[] = {
    {16809, "DirectionAside zero"}, {16810, "DirectionUp zero"}, {16811, "Direction zero"}};
// Entry i here and in the inverse table describes element i filled by PlaceVectors, so the order
// aside, up, direction, position must stay the same in all three places.
constexpr PlaceCheck PlaceInfChecks[] = {{16814, "DirectionAside inf"}, {16815, "DirectionUp inf"},
                                         {16816, "Direction inf"},      {16817, "Position inf"}};
constexpr PlaceCheck PlaceInvInfChecks[] = {{16821, "inv DirectionAside inf"}, {16822, "inv DirectionUp inf"},
                                            {16823, "inv Direction inf"},      {16824, "inv Position inf"}};

// NaN fails this test as well as the infinities, so a check whose text says "inf" also reports
// NaN.
bool PlaceFinite(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

// The frame's aside, up, direction and position.
void PlaceVectors(const Matrix4P &m, Vector3P (&out)[4]) {
  out[0] = m.Orientation().DirectionAside();
  out[1] = m.Orientation().DirectionUp();
  out[2] = m.Orientation().Direction();
  out[3] = m.Position();
}

// The direction of the rotation by heading about y after dive about x,
// turned by the orientation.
Vector3P PlaceViewDirection(const Matrix3P &orientation, float heading, float dive) {
  // In y * x the dive acts first and the heading turns the result, so the dive tilts about the
  // body's own side axis. With both angles 0 the product is the identity and the result is the
  // orientation's own direction.
  Matrix3P y, x;
  y.SetRotationY(heading);
  x.SetRotationX(dive);
  return orientation * (y * x).Direction();
}

} // namespace

// Guards AnimatedMemoryPoint: a negative index, a missing shape, a shape without a memory level
// and a level without that point all give false. The lock is held while the level is read.
bool Man::HasMemoryPoint(int index) const {
  const LODShapeWithShadow *shape = GetShape();
  const int memory = shape ? shape->FindMemoryLevel() : -1;
  if (index < 0 || memory < 0) return false;
  ShapeUsedLock lock(shape, memory);
  const Shape *level = lock.GetShape();
  return level && level->HasPos(index);
}

// Without a moves type the posture becomes -1, which lies outside 2 to 5, so such a man counts as
// not lying.
bool Man::IsLyingPosture() const {
  const MovesTypeMan *type = GetMovesType();
  const int posture = type ? _moves.GetUpDegree(*type) : -1;
  return posture >= PlaceLyingFirst && posture <= PlaceLyingLast;
}

bool Man::IsDestroyedMan() const { return IsDead() || GetTotalDamage() >= 1.0f; }

// Gives null when CheckWeaponIndex returns a negative slot, so callers need a path without a
// muzzle. The optics views use a fixed field of view then.
const MuzzleType *Man::SelectedMuzzle() const {
  const WeaponsState &state = GetWeaponsState();
  const int slot = state.CheckWeaponIndex(state.GetCurrentWeapon());
  return slot >= 0 ? state.GetSlot(slot)._muzzle.GetRef() : nullptr;
}

// One layer with the flag is enough. A missing type, or a move info that is not a MoveInfoMan,
// counts as the flag being off.
bool Man::EitherLayerHas(bool MoveInfoMan::*flag) const {
  auto has = [flag](const MovesTypeBase *type, const MotionState &state) {
    const MoveInfoMan *info = type ? dynamic_cast<const MoveInfoMan *>(type->GetMoveInfo(state._primary._move.move)) : nullptr;
    return info && info->*flag;
  };
  return has(GetMovesType(), _moves) || has(GetGesturesType(), _gesture);
}

// ---- positions --------------------------------------------------------------------------------

Vector3P Man::ComputeAimingPosition(const Matrix4P &transform) {
  const ManType *type = GetManType();
  const int aim = type ? type->GetAimPoint() : -1;
  // The point is in model space and needs the transform to reach the world. Returning here also
  // skips the lying drop, which belongs to the fallback path alone.
  if (HasMemoryPoint(aim)) return transform.FastTransform(AnimatedMemoryPoint(aim));
  const LODShapeWithShadow *shape = GetShape();
  LogReportLine("Computing aiming position with no aimPoint - %s,%s", shape ? shape->GetName() : "",
                type ? type->GetName().Data() : "");
  // Without a shape the transform's position stands in. With an upright frame and an aiming centre
  // 1.5 above the position, a lying man's fallback point ends 0.25 above it.
  Vector3P position = shape ? transform.FastTransform(shape->_aimingCenter) : transform.Position();
  if (IsLyingPosture()) position = position - Vector3P(0, PlaceLyingDrop, 0);
  return position;
}

// The aiming position is the fallback for the eye, so it has to be computed first. Both callers do
// so.
Vector3P Man::ComputeEyePosition(const Matrix4P &transform, const Vector3P &aiming) {
  const ManType *type = GetManType();
  const int eye = type ? type->GetPilotPoint() : -1;
  return HasMemoryPoint(eye) ? transform.FastTransform(AnimatedMemoryPoint(eye)) : aiming;
}

void Man::UpdateAimingPositions() {
  const Matrix4P transform = GetTransform();
  _aimingPositionWorld = ComputeAimingPosition(transform);
  _cameraPositionWorld = ComputeEyePosition(transform, _aimingPositionWorld);
}

// An attached man, or one with a parent, leaves the answer to the base. Otherwise the result is
// only as fresh as the last call that stored the aiming position.
Vector3P Man::GetCentreOfMass() const {
  if (GetHierParent() || IsAttached()) return Person::GetCentreOfMass();
  return _aimingPositionWorld;
}

// ---- transform changes ------------------------------------------------------------------------

void Man::OnTransformChanged(const Matrix4P &transform, bool init) {
  UpdateDeadState();
  if (init) SwitchAction(0.0f, -1);
  // Uses the transform passed in, where UpdateAimingPositions asks GetTransform(). Both positions
  // are stored before the base call, so the base already works with the new ones.
  _aimingPositionWorld = ComputeAimingPosition(transform);
  _cameraPositionWorld = ComputeEyePosition(transform, _aimingPositionWorld);
  Person::OnTransformChanged(transform, init);
  RefreshNVGState();
}

void Man::OnPositionReset() {
  SetContacts(false, GetObjectContact(), false);
  _bumped = false;
  UpdateAimingPositions();
  // Holds that the aiming point is more than 10 from the world origin. The negated comparison lets
  // NaN fail too. The positions must be refreshed before this test, or it would judge the old
  // place.
  if (!(_aimingPositionWorld.SquareSize() > 100.0f))
    FailedAssertion(ManPlaceSource::File, ManPlaceSource::PositionResetLine,
                    "_aimingPositionWorld.SquareSize()>Square(10)");
  SlopeAtFeet();
}

// Stops at the first failed test and reports only that one. The frame is tested before its
// inverse, so a bad frame is named as the cause rather than the inverse derived from it.
bool Man::CheckPosition() const {
  Vector3P frame[4], inverse[4];
  PlaceVectors(GetTransform(), frame);
  PlaceVectors(GetInvTransform(), inverse);
  for (int i = 0; i < 3; ++i)
    if (frame[i].SquareSize() < 0.01f) {
      // Only the three axes are tested for length, since a position at the origin is valid. The
      // limit 0.01 is squared, so an axis shorter than 0.1 fails. A NaN axis passes here and is
      // caught by the finite tests.
      FailedCheck(ManPlaceSource::File, PlaceZeroChecks[i].line, PlaceZeroChecks[i].text);
      return false;
    }
  for (int i = 0; i < 4; ++i)
    if (!PlaceFinite(frame[i])) {
      FailedCheck(ManPlaceSource::File, PlaceInfChecks[i].line, PlaceInfChecks[i].text);
      return false;
    }
  for (int i = 0; i < 4; ++i)
    if (!PlaceFinite(inverse[i])) {
      FailedCheck(ManPlaceSource::File, PlaceInvInfChecks[i].line, PlaceInvInfChecks[i].text);
      return false;
    }
  return true;
}

void Man::PlaceOnSurface(Matrix4P &transform) {
  if (!GLandscape) return;
  const Vector3P position = transform.Position();
  // With the feet at height 10 the probe starts at 10.5, so a road at 10.3 that the feet have sunk
  // into can still be found. Only the height changes: X, Z and the orientation stay.
  const float y = GLandscape->RoadSurfaceYAboveWaterPos(position + Vector3P(0, PlaceProbeHeight, 0));
  transform.SetPosition(Vector3P(position.X(), y, position.Z()));
}

// ---- speed and size ---------------------------------------------------------------------------

Vector3P Man::GetPredictedSpeed() const {
  const Vector3P speed = GetSpeed();
  const MovesTypeMan *type = GetMovesType();
  if (_fallenDown || !type) return speed;
  // Reduces the moves in play to one factor between looped (1) and not looped (0). A factor of 0.5
  // turns a speed of 4 into 2. A fallen man, or one without a moves type, keeps his raw speed.
  const float looped = GetMoveValue(
      _moves, *type,
      [](const MoveInfoMan &info) {
        const AnimationRT *animation = info.GetAnimation();
        // A move without an animation counts as looped, so it does not slow the prediction.
        return !animation || animation->GetLooped() == 1 ? 1.0f : 0.0f;
      },
      0.0f);
  return speed * looped;
}

float Man::GetVisibleSize() const {
  const LODShapeWithShadow *shape = GetShape();
  if (!shape) return 0.0f;
  const float radius = (shape->MaxBox() - shape->MinBox()).Size() * 0.5f;
  const MovesTypeMan *type = GetMovesType();
  const float size = type ? GetMoveValue(_moves, *type, &MoveInfoMan::_visibleSize, 1.0f) : 1.0f;
  // The radius is half the diagonal of the model's box. A radius of 1, a move size of 0.5 and a
  // body half hidden give 0.25. A _hideBody above 1 gives 0 and not a negative size.
  return radius * size * std::max(0.0f, 1 - _hideBody);
}

// A lying man covers the ground with his length, so half the box diagonal replaces the base's
// size.
float Man::GetGroundSize() const {
  if (!IsLyingPosture()) return Person::GetGroundSize();
  const LODShapeWithShadow *shape = GetShape();
  return shape ? (shape->MaxBox() - shape->MinBox()).Size() * 0.5f : 0.0f;
}

// ---- views ------------------------------------------------------------------------------------

int Man::GetInsideViewLevel() const {
  const LODShapeWithShadow *shape = GetShape();
  const int level = shape ? shape->FindLevelByResolution(PlaceFirstPersonResolution) : -1;
  return level >= 0 ? level : Person::GetInsideViewLevel();
}

bool Man::ShowsLensFlare(int kind) const {
  // The muzzle is looked up for the optics view alone. Other views, and optics without a selected
  // muzzle, fall through to the base.
  const MuzzleType *muzzle = kind == PlaceViewOptics ? SelectedMuzzle() : nullptr;
  if (muzzle) return muzzle->_opticsFlare;
  return Person::ShowsLensFlare(kind);
}

// A forced aim, a camera in cargo or a ladder shows the body in every view. Otherwise it is hidden
// in first and third person and shown for the remaining kinds, optics among them.
bool Man::ShowsOwnBodyInView(int kind) const {
  const MovesTypeMan *type = GetMovesType();
  const MoveInfoMan *move = type ? GetManMoveInfo(*type, _moves._primary._move.move) : nullptr;
  if (move && move->_forceAim) return true;
  if (GWorld && GWorld->IsCameraInCargo()) return true;
  if (IsOnLadder()) return true;
  return kind != PlaceViewFirstPerson && kind != PlaceViewThirdPerson;
}

bool Man::ShowWeaponProxyInView(const WeaponType *weapon, int kind) const {
  // Comes before the always-shown test, so a move or gesture that disables weapons hides those
  // weapons too.
  if (EitherLayerHas(&MoveInfoMan::_disableWeapons)) return false;
  if (weapon && weapon->IsShownAlways()) return true;
  const MovesTypeMan *body = GetMovesType();
  const MoveInfoMan *move = body ? GetManMoveInfo(*body, _moves._primary._move.move) : nullptr;
  bool aimed = move && move->_showWeaponAim;
  // The gesture layer counts while it plays.
  const MovesTypeGestureMan *gestures = GetGesturesType();
  // Here both layers must agree, unlike in EitherLayerHas: a playing gesture without
  // _showWeaponAim hides the weapon even when the body move shows it. The base can still refuse
  // afterwards.
  if (aimed && gestures && _gesture._primary._move.move >= 0) {
    const auto *gesture = dynamic_cast<const MoveInfoMan *>(gestures->GetMoveInfo(_gesture._primary._move.move));
    aimed = gesture && gesture->_showWeaponAim;
  }
  return aimed && Person::ShowWeaponProxyInView(weapon, kind);
}

void Man::LimitView(int kind, float &heading, float &dive, float &fov) const {
  // Done before the base call, so the base limits a third-person view by the first-person rules as
  // well.
  if (kind == PlaceViewThirdPerson) kind = PlaceViewFirstPerson;
  Person::LimitView(kind, heading, dive, fov);
  if (kind == PlaceViewFirstPerson) {
    if (IsDestroyedMan()) {
      heading = dive = 0;
      // Without an AI type the field of view stays as the base left it.
      fov = GetAIType() ? GetAIType()->GetViewPilot()._initFov : fov;
    } else if (GWorld && GWorld->GetRealPlayer() == this) {
      // Only the real player's view is centred; a living man who is not the real player keeps the
      // angles the base allowed.
      heading = dive = 0;
    }
  } else if (kind == PlaceViewOptics) {
    heading = dive = 0;
    const MuzzleType *muzzle = IsDestroyedMan() ? nullptr : SelectedMuzzle();
    // Raised to the minimum first, so that a minimum above the maximum
    // gives the maximum and never an undefined clamp.
    if (muzzle) ClampFloat(fov, muzzle->_opticsZoomMin, muzzle->_opticsZoomMax);
    else fov = PlaceOpticsNoWeaponFov;
  }
}

void Man::GetInitAngles(int kind, float &heading, float &dive, float &fov) const {
  if (kind == PlaceViewThirdPerson) kind = PlaceViewFirstPerson;
  Person::GetInitAngles(kind, heading, dive, fov);
  if (kind != PlaceViewOptics) return;
  dive = 0;
  const MuzzleType *muzzle = IsDestroyedMan() ? nullptr : SelectedMuzzle();
  if (muzzle) {
    fov = muzzle->_opticsZoomInit;
    // The initial zoom can lie outside the muzzle's range, so it is clamped just as LimitView
    // would do. On this path the heading stays as the base set it.
    ClampFloat(fov, muzzle->_opticsZoomMin, muzzle->_opticsZoomMax);
  } else {
    fov = PlaceOpticsNoWeaponFov;
    // Zeroes the heading too. The field of view comes out the same, because LimitView finds no
    // muzzle under the same conditions.
    LimitView(PlaceViewOptics, heading, dive, fov);
  }
}

void Man::GetFirstPersonViewDirection(Vector3P &direction) const {
  // For anyone but the real player the caller's direction is left untouched.
  if (!GWorld || GWorld->GetRealPlayer() != this) return;
  const Matrix3P orientation = GetTransform().Orientation();
  if (EitherLayerHas(&MoveInfoMan::_disableWeapons)) {
    // With weapons disabled the head's wishes give the direction instead of the gun's. The X
    // rotations are negated because they run opposite to the dive, here and for the gun below.
    direction = PlaceViewDirection(orientation, _headYRotWanted, -_headXRotWanted);
    return;
  }
  float heading = _gunYRotWanted, dive = -_gunXRotWanted;
  // The look joins in while an AI unit commands from cargo: its group's
  // leader with units selected, or with high-command groups selected.
  const auto *unit = dynamic_cast<const AIUnit *>(GetBrain());
  bool commanding = false;
  if (unit && unit->GetGroup() && GWorld->IsCameraInCargo()) {
    // Without an InGameUI the list stays empty, and an empty list means he is not commanding.
    auto *ui = dynamic_cast<InGameUI *>(GWorld->GetInGameUI());
    AutoArray<AIBrain *> selected;
    if (ui) ui->ListSelectedUnits(selected);
    // High-command groups cannot be selected for a unit yet, so the
    // high-command mode alone never brings the look in.
    commanding = unit->IsGroupLeader() && selected.Size() > 0;
  }
  if (commanding) {
    heading += _lookYRotWanted;
    // Only the elevation change since _lookXRotLast counts, which PlayerControl stores when free
    // look begins. With _gunXRotWanted 0.1, _lookXRotWanted 0.3 and _lookXRotLast 0.2 the dive is
    // -0.1 - 0.1 = -0.2.
    dive -= _lookXRotWanted - _lookXRotLast;
  }
  direction = PlaceViewDirection(orientation, heading, dive);
}
