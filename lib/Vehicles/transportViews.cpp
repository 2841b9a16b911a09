// Views from crew positions: what the world's camera code and the in-game
// interface ask of a crewed vehicle about the seat of the camera's person
// (interior level, camera transform and direction, zoom, view limits,
// cursors, overlay), the player's head and optics control from a seat and
// the AI crew's head turning.
#include <algorithm>
#include <cmath>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/viewPars.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Entities/zoom.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Turned in above this hidden value, turned out at or below it.
constexpr float ViewsTurnedIn = 0.1f;
// The gunner view level's resolution.
constexpr float ViewsGunnerResolution = 1000.0f;
// A direction this close to world up (squared length of the cross
// product) leaves no aside axis.
constexpr float ViewsParallelToUp2 = 1e-12f;
// The head turn speeds are held to these (per second), and the inputs
// scaled by the zoom over this.
constexpr float ViewsMaxHeadingSpeed = 6.0f, ViewsMaxDiveSpeed = 4.0f;
// This is 1 / 0.7. Multiplied by the field of view it gives 1 at 0.7 and 0.5 at 0.35, so the input
// actions get a smaller factor the further the view is zoomed in.
constexpr float ViewsInvDefaultFov = 1.4285714285714286f;
constexpr float ViewsInputScale = 3.0f;

// The level whose resolution lies within 1% of the given one; -1 for none.
int ViewsFindLevel(const LODShape *model, float resolution) {
  // A negative resolution stands for none. For 1000 the levels from 990 to 1010 match and the
  // first of them wins; for 0 only an exact 0 does.
  if (!model || resolution < 0) return -1;
  for (int i = 0; i < model->NLevels(); ++i)
    if (std::fabs(model->Resolution(i) - resolution) <= resolution * 0.01f) return i;
  return -1;
}

// An upright frame looking along the direction: world up where it can be,
// else the given aside axis (a view straight up or down).
Matrix3P ViewsUprightFrame(const Vector3P &direction, const Vector3P &fallbackAside) {
  // The test below needs unit length: the cross product with up then has the squared length sin^2
  // of the angle between them, so 1e-12 means about a millionth of a radian.
  const Vector3P dir = direction.Normalized();
  if (dir.CrossProduct(VUp).SquareSize() > ViewsParallelToUp2) {
    Matrix3P frame;
    frame.SetDirectionAndUp(dir, VUp);
    return frame;
  }
  Vector3P aside = fallbackAside;
  // Takes out the part of the aside axis along the view, so that the two cross products give a
  // right-angled frame. If nothing is left, VAside serves, which is perpendicular to a view
  // straight up or down.
  aside = aside - dir * aside.DotProduct(dir);
  if (aside.SquareSize() <= ViewsParallelToUp2) aside = VAside;
  const Vector3P up = dir.CrossProduct(aside).Normalized();
  return Matrix3P(up.CrossProduct(dir).Normalized(), up, dir);
}

Person *ViewsPersonOf(const AIBrain *unit) { return unit ? CastToPerson(unit->GetPerson()) : nullptr; }

// The camera's unit: the brain that controls the object the world's
// camera is on.
AIBrain *ViewsCameraUnit() { return GWorld ? GWorld->GetCameraOnBrain() : nullptr; }

int ViewsCameraType() { return GWorld ? GWorld->GetCameraTypeBlended() : 0; }

// The camera rides as cargo: the world's answer, which asks the same
// camera unit.
bool ViewsInCargo() {
  const AIBrain *unit = ViewsCameraUnit();
  return GWorld && (GWorld->IsCameraInCargo() || (unit && unit->IsInCargo()));
}

} // namespace

// ---- the seat of the camera's person ----

namespace {
enum ViewsSeatKind { ViewsNoSeat, ViewsDriverSeat, ViewsTurretSeat, ViewsCargoSeat };
// The result of ViewsSeatOf. context is filled only for a turret seat and cargo is an index only
// for a cargo seat, so test kind before reading either.
struct ViewsSeat {
  ViewsSeatKind kind = ViewsNoSeat;
  TurretContext context;
  int cargo = -1;
};

// Looks the person up as driver, then as gunner, then in cargo; the first match wins. Null, or a
// person not aboard, gives ViewsNoSeat.
ViewsSeat ViewsSeatOf(const Transport &vehicle, const Person *person) {
  ViewsSeat seat;
  if (!person) return seat;
  if (vehicle.GetDriver() == person) {
    seat.kind = ViewsDriverSeat;
    return seat;
  }
  TurretContext context;
  // Both pointers are tested here because the users of a turret seat dereference them without a
  // test of their own.
  if (vehicle.FindTurretByGunner(person, context) && context._turret && context._turretType) {
    seat.kind = ViewsTurretSeat;
    seat.context = context;
    return seat;
  }
  const AutoArray<ManCargoItem> &cargo = vehicle.GetManCargo();
  for (int i = 0; i < cargo.Size(); ++i)
    if (cargo[i].GetMan() == person) {
      seat.kind = ViewsCargoSeat;
      seat.cargo = i;
      return seat;
    }
  return seat;
}

Person *ViewsCameraPerson() { return ViewsPersonOf(ViewsCameraUnit()); }

// The view definition of a seat: the main view for the driver, the
// turret's gunner view, the cargo view for anyone else.
const ViewPars &ViewsSeatView(const Transport &vehicle, const ViewsSeat &seat) {
  static const ViewPars none;
  const TransportType *type = vehicle.Type();
  if (seat.kind == ViewsTurretSeat) return seat.context._turretType->GetViewGunner();
  if (!type) return none;
  if (seat.kind == ViewsDriverSeat) return type->GetViewPilot();
  return type->GetViewCargo();
}

// The view definition in optics: the turret's or the vehicle's.
const ViewPars &ViewsOpticsView(const Transport &vehicle, const ViewsSeat &seat) {
  static const ViewPars none;
  if (seat.kind == ViewsTurretSeat) return seat.context._turretType->GetViewOptics();
  return vehicle.Type() ? vehicle.Type()->GetViewOptics() : none;
}

bool ViewsHidesCrew(const Transport &vehicle) { return vehicle.Type() && vehicle.Type()->HideProxyInCombat(); }

// The current weapon's world direction of the position, or the vehicle's
// look direction without one.
Vector3P ViewsWeaponDirection(const Transport &vehicle, const TurretContext &context) {
  // An index counts as a weapon only when CheckWeaponIndex gives 0 or more. The fallback to the
  // look direction means that an unarmed position still gets a direction.
  const WeaponsState *state = context._weapons;
  const int weapon = state ? state->GetCurrentWeapon() : -1;
  if (state && state->CheckWeaponIndex(weapon) >= 0) return vehicle.GetWeaponDirection(context, weapon);
  return vehicle.GetSeatLookDirection(context);
}

bool ViewsHasCurrentWeapon(const TurretContext &context) {
  const WeaponsState *state = context._weapons;
  return state && state->CheckWeaponIndex(state->GetCurrentWeapon()) >= 0;
}
} // namespace

// ---- the queries ----

float Transport::CameraOverlayOpacity(float hidden) {
  // Black while the hatch is being passed, clear at both ends: the value rises from 0 to 1 between
  // hidden 0 and 0.1, stays at 1 up to 0.4, then falls to 0 at 1. Hidden 0.05 gives 0.5, and 0.7
  // gives min(7, 0.5) = 0.5. Inputs outside 0 to 1 turn negative and give 0.
  const float a = std::min(10.0f * hidden, (1.0f - hidden) * 1.6666666f);
  return a > 0 ? std::min(a, 1.0f) : 0.0f;
}

void Transport::DrawCameraOverlay() {
  Person *person = ViewsCameraPerson();
  const ViewsSeat seat = ViewsSeatOf(*this, person);
  if (seat.kind == ViewsNoSeat) return;
  if (ViewsCameraType() == World::CamGunner) {
    // Drawn before the black, so that the fade covers the optics too. A model without levels is
    // skipped because level 0 is the one drawn.
    if (LODShapeWithShadow *optics = GetOpticsModel(person); optics && optics->NLevels() > 0)
      DrawOverlayShape(optics, 0, UnpackColor(GetOpticsColor(person)));
  }
  float hidden;
  if (seat.kind == ViewsDriverSeat) hidden = _driverHidden;
  else if (seat.kind == ViewsTurretSeat) hidden = seat.context._turret->GetCrewHidden();
  else return;
  const float opacity = CameraOverlayOpacity(hidden);
  if (opacity > 0 && GEngine) GEngine->FadeScreen(PackedColor(0xFF000000u), opacity);
}

bool Transport::GetCameraTransform(Matrix4P &out, int type) const {
  const Matrix4P frame = GetTransform();
  // Set before anything can fail: on false the caller still holds the vehicle's own transform, and
  // the by-value overload relies on it.
  out = frame;
  const Person *person = ViewsCameraPerson();
  const ViewsSeat seat = ViewsSeatOf(*this, person);
  if (seat.kind == ViewsNoSeat) return false;
  Matrix4P inside;
  // The result may be ignored, since on failure inside is the identity and the camera then sits at
  // the vehicle's own origin.
  GetInsideTransform(inside, type);
  Matrix4P camera = frame * inside;
  const bool hides = ViewsHidesCrew(*this);
  // A gunner who may fire looks along his weapon instead of along the seat proxy; where the type
  // does not hide its crew, that holds for every turret seat.
  if (seat.kind == ViewsTurretSeat &&
      (!hides || seat.context._turret->GunnerMayFire(seat.context._turretType, seat.context._gunner))) {
    camera.SetOrientation(ViewsUprightFrame(ViewsWeaponDirection(*this, seat.context), frame.DirectionAside()));
  } else if (seat.kind == ViewsDriverSeat && _driverHidden > ViewsTurnedIn) {
    camera.SetOrientation(frame.Orientation());
  }
  // The head turns the view within the seat's frame; the result stands
  // upright with world up.
  const Vector3P head = person->GetHeadDirection();
  // Only the direction goes into the final frame, so roll is lost: in a vehicle banked by 30
  // degrees the horizon still appears level.
  const Vector3P direction = camera.Orientation() * head;
  camera.SetOrientation(ViewsUprightFrame(direction, frame.DirectionAside()));
  out = camera;
  return true;
}

Matrix4P Transport::GetCameraTransform(int cameraKind) const {
  Matrix4P out;
  GetCameraTransform(out, cameraKind);
  return out;
}

float Transport::GetCameraFov() const {
  AIBrain *unit = ViewsCameraUnit();
  Person *person = ViewsPersonOf(unit);
  // A unit whose vehicle is another one gets the neutral 1. unit needs no null test of its own,
  // since the person was found through it.
  if (!person || unit->GetVehicle() != this) return 1.0f;
  const Zoom *zoom = nullptr;
  // In optics the zoom belongs to the seat, the vehicle's own for the driver and the turret's for
  // a gunner; passengers and the other camera types use the person's.
  if (ViewsCameraType() == World::CamGunner) {
    const ViewsSeat seat = ViewsSeatOf(*this, person);
    if (seat.kind == ViewsDriverSeat) zoom = &_zoom;
    else if (seat.kind == ViewsTurretSeat) zoom = &std::as_const(*seat.context._turret).GetZoom();
    else zoom = person->GetZoom();
  } else {
    zoom = person->GetZoom();
  }
  return zoom ? zoom->GetFov() : 1.0f;
}

bool Transport::GetCameraDirection(Vector3P &out, int type) const {
  out = GetTransform().Direction();
  const Person *person = ViewsCameraPerson();
  const ViewsSeat seat = ViewsSeatOf(*this, person);
  if (seat.kind == ViewsNoSeat) return false;
  Matrix4P inside;
  const bool hasInside = GetInsideLevelTransform(inside, person, type);
  // Without an interior level there is no seat frame for the head to turn in, so the head counts
  // as looking straight ahead.
  const Vector3P head = hasInside ? person->GetHeadDirection() : VForward;
  const Matrix4P frame = GetTransform();
  if (seat.kind == ViewsDriverSeat && _driverHidden > ViewsTurnedIn) {
    out = frame.Rotate(head);
  } else if (seat.kind == ViewsTurretSeat &&
             (!ViewsHidesCrew(*this) ||
              seat.context._turret->GunnerMayFire(seat.context._turretType, seat.context._gunner))) {
    // The head direction becomes a frame that turns the weapon direction: with the head straight
    // ahead the frame is the identity and the result is the weapon direction itself.
    out = ViewsUprightFrame(head, VAside) * ViewsWeaponDirection(*this, seat.context);
  } else if (hasInside) {
    out = frame.Rotate(inside.Orientation() * head);
  }
  return true;
}

Vector3P Transport::GetCameraDirection() const {
  Vector3P out;
  GetCameraDirection(out, ViewsCameraType());
  return out;
}

bool Transport::AllowsViewReset(int type) const {
  if (type != World::CamGunner) return true;
  const Person *person = ViewsCameraPerson();
  TurretContext primary;
  // A reset is refused in one case only, to the primary gunner in optics. The person is tested for
  // null first, as an empty primary turret has a null gunner that would otherwise match.
  const bool isPrimary = person && GetPrimaryGunnerTurret(primary) && primary._gunner == person;
  return !isPrimary;
}

bool Transport::AllowsOwnView(int type) const {
  const Person *person = ViewsCameraPerson();
  if (person && person == GetDriver() && !ViewsInCargo() && (type == World::CamInternal || type == World::CamExternal))
    return false;
  return true;
}

void Transport::LimitView(int type, float &heading, float &dive, float &fov) const {
  const Person *person = ViewsCameraPerson();
  const ViewsSeat seat = ViewsSeatOf(*this, person);
  if (seat.kind != ViewsNoSeat && (type == World::CamInternal || type == World::CamExternal)) {
    ViewsSeatView(*this, seat).Limit(heading, dive, fov);
    // A gunner less than half turned in who may fire out has heading and dive held at 0; the fov
    // keeps the limit just applied.
    if (seat.kind == ViewsTurretSeat && seat.context._turret->GetCrewHidden() < 0.5f &&
        seat.context._turretType->GunnerMayFireOut(person))
      heading = dive = 0;
    return;
  }
  // In optics the vehicle type's optics limits apply first and the base class's on top; the seat
  // makes no difference here.
  if (type == World::CamGunner && _transportType) _transportType->GetViewOptics().Limit(heading, dive, fov);
  EntityAIFull::LimitView(type, heading, dive, fov);
}

void Transport::GetInitAngles(int type, float &heading, float &dive, float &fov) const {
  // Uses the vehicle type's optics view for every seat, and unlike LimitView does not go on to the
  // base class.
  if (type == World::CamGunner && _transportType) {
    _transportType->GetViewOptics().GetInitAngles(heading, dive, fov);
    return;
  }
  const Person *person = ViewsCameraPerson();
  const ViewsSeat seat = ViewsSeatOf(*this, person);
  if (seat.kind == ViewsNoSeat) EntityAIFull::GetInitAngles(type, heading, dive, fov);
  else ViewsSeatView(*this, seat).GetInitAngles(heading, dive, fov);
}

void Transport::AdjustCursorDirection(Vector3P &direction) const {
  const Person *person = ViewsCameraPerson();
  const ViewsSeat seat = ViewsSeatOf(*this, person);
  const int type = ViewsCameraType();
  // A gunner bound to the gun gets the direction of his current weapon. When no branch applies,
  // direction keeps the value the caller passed in.
  if (seat.kind == ViewsTurretSeat && !LooksFreely(seat.context, type) && ViewsHasCurrentWeapon(seat.context)) {
    direction = GetWeaponDirection(seat.context, seat.context._weapons->GetCurrentWeapon());
    return;
  }
  if (ViewsInCargo()) {
    const Camera *camera = GScene ? GScene->GetCamera() : nullptr;
    direction = camera ? camera->Transform().Direction() : GetTransform().Direction();
  }
}

bool Transport::GetOpticsTransform(Matrix4P &out, const Person *person) const {
  out = MIdentity;
  const ViewsSeat seat = ViewsSeatOf(*this, person);
  const LODShapeWithShadow *model = GetShape();
  // The optics points are read from the memory level; a model without one has no optics transform,
  // and GetInsideTransform falls back to the interior level.
  const int memory = model ? model->FindMemoryLevel() : -1;
  if (memory < 0 || !_transportType) return false;
  int point = -1;
  if (seat.kind == ViewsDriverSeat) {
    const int selection = _transportType->GetDriverOpticsSelection();
    ShapeUsedLock level(model, memory);
    if (level && selection >= 0 && selection < level->NNamedSel()) {
      const auto &vertices = level->NamedSel(selection).Vertices();
      for (int i = 0; i < vertices.Size() && point < 0; ++i)
        if (level->HasPos(vertices[i])) point = vertices[i];
    }
  } else if (seat.kind == ViewsTurretSeat) {
    const TurretType &turretType = *seat.context._turretType;
    const bool out = ViewsHidesCrew(*this) && seat.context._turret->GetCrewHidden() < 0.5f;
    point = out ? turretType.GetGunnerOutOpticsPoint() : turretType.GetGunnerOpticsPoint();
  }
  if (point < 0) return false;
  Vector3P position;
  AnimatePoint(position, memory, point);
  // The identity rotation makes the optics look along the vehicle's axes; for a turret the gun's
  // transform is then applied on top of the point.
  out = Matrix4P(M3Identity, position);
  // The optics move with the gun.
  if (seat.kind == ViewsTurretSeat)
    out = seat.context._turret->GetGunTransform(*seat.context._turretType, *_transportType) * out;
  return true;
}

bool Transport::GetInsideLevelTransform(Matrix4P &out, const Person *person, int type) const {
  out = MIdentity;
  const ViewsSeat seat = ViewsSeatOf(*this, person);
  if (seat.kind == ViewsNoSeat || !_transportType) return false;
  // GetInsideLevel goes by the camera's person, not by the argument, so person must be that same
  // person for the seat and the level to fit together, as it is in the calls from
  // GetCameraDirection and GetInsideTransform.
  const int level = GetInsideLevel(type);
  if (level == NoInsideLevel || level < 0) return false;
  const Matrix4P *proxy = nullptr;
  const Object *proxyObject = nullptr;
  if (seat.kind == ViewsDriverSeat) {
    const CrewProxy &driver = _transportType->GetLevelProxies(level).driver;
    proxy = &driver.transform, proxyObject = driver.object;
  } else if (seat.kind == ViewsTurretSeat) {
    const GunnerProxyTransform &gunner = seat.context._turretType->GetProxyTransform(level);
    proxy = &gunner.transform, proxyObject = gunner.proxy;
  } else {
    // A level without cargo proxy records, or fewer than the index, has
    // no place for the seat.
    const AutoArray<CrewProxy> &cargo = _transportType->GetLevelProxies(level).cargo;
    if (seat.cargo < cargo.Size()) proxy = &cargo[seat.cargo].transform, proxyObject = cargo[seat.cargo].object;
  }
  if (!proxyObject) return false;
  // The proxy moves with its bone of the vehicle's skeleton.
  Matrix4P transform = AnimatedCrewProxy(level, proxyObject, *proxy);
  // The person's camera point is given in his own model, so it is turned by the seat's orientation
  // before it is added to the seat's position.
  transform.SetPosition(transform.Position() + transform.Orientation() * person->GetCameraPositionInModel());
  // For the external camera only the place of the seat counts: dropping the rotation leaves the
  // view along the vehicle's axes.
  if (type == World::CamExternal) transform.SetOrientation(M3Identity);
  out = transform;
  return true;
}

bool Transport::GetInsideTransform(Matrix4P &out, int type) const {
  const Person *person = ViewsCameraPerson();
  if (type == World::CamGunner && GetOpticsTransform(out, person)) return true;
  return GetInsideLevelTransform(out, person, type);
}

int Transport::GetInsideLevel(int type) const {
  const Person *person = ViewsCameraPerson();
  const ViewsSeat seat = ViewsSeatOf(*this, person);
  if (seat.kind == ViewsNoSeat) return 0;
  const LODShape *model = GetShape();
  if (seat.kind == ViewsTurretSeat) {
    const TurretType &turretType = *seat.context._turretType;
    const bool turnedIn = seat.context._turret->GetCrewHidden() > ViewsTurnedIn;
    const int resolution = turnedIn ? turretType.GetLodTurnedIn() : turretType.GetLodTurnedOut();
    // The turret type's own level goes first. A negative resolution, or one the model has no level
    // for, falls through to the general choice below.
    if (const int level = ViewsFindLevel(model, float(resolution)); resolution >= 0 && level >= 0) return level;
  }
  if (ViewsHidesCrew(*this)) {
    if (seat.kind == ViewsDriverSeat && _driverHidden <= ViewsTurnedIn) return 0;
    if (seat.kind == ViewsTurretSeat && seat.context._turret->GetCrewHidden() <= ViewsTurnedIn) return 0;
  }
  // Looks for a level of resolution 1000; the max turns the -1 of a failed search into level 0.
  if (type == World::CamGunner) return std::max(ViewsFindLevel(model, ViewsGunnerResolution), 0);
  // The kind of level asked for: 4 for the primary gunner, 1 for the primary observer, 2 for the
  // driver and 5 for the rest, cargo and other turrets. The gunner test runs first, so a turret
  // that is both counts as the gunner's.
  int kind = 5;
  TurretContext role;
  if (seat.kind == ViewsTurretSeat && GetPrimaryGunnerTurret(role) && role._turret == seat.context._turret) kind = 4;
  else if (seat.kind == ViewsTurretSeat && GetPrimaryObserverTurret(role) && role._turret == seat.context._turret)
    kind = 1;
  else if (seat.kind == ViewsDriverSeat) kind = 2;
  const int level = GetViewLevel(kind);
  // A missing level becomes NoInsideLevel and not 0, so GetInsideLevelTransform fails instead of
  // reading the proxies of level 0.
  return level >= 0 ? level : NoInsideLevel;
}

bool Transport::ShowCursor(int type) const {
  const AIBrain *unit = ViewsCameraUnit();
  const bool entityDefault = type >= 0 && type <= 2;
  // The null test matters: with neither a camera unit nor a driver's brain, both sides would be
  // null and compare equal.
  if (unit && unit == DriverBrain()) return entityDefault;
  if (type == World::CamInternal) {
    if (!ViewsHidesCrew(*this)) return true;
    const Person *person = ViewsPersonOf(unit);
    const ViewsSeat seat = ViewsSeatOf(*this, person);
    return seat.kind == ViewsTurretSeat && seat.context._turretType->GunnerMayFireOut(person);
  }
  return type == World::CamGunner || type == World::CamExternal;
}

namespace {
// In optics a turret shows its cursor only with the flag of its state.
bool ViewsOpticsCursorAllowed(const Transport &vehicle, const TurretContext &context) {
  if (!context._turret || !context._turretType) return true;
  const bool inside = !ViewsHidesCrew(vehicle) || context._turret->GetCrewHidden() >= 0.5f;
  return inside ? context._turretType->GunnerOpticsShowCursor() : context._turretType->GunnerOutOpticsShowCursor();
}
} // namespace

bool Transport::ShowTurretCursor(const TurretContext &context, int index, int type, Person *person) const {
  if (type == World::CamGunner && context._turret && !ViewsOpticsCursorAllowed(*this, context)) return false;
  // An empty turret has a null gunner, so a null person would otherwise match it below.
  if (!person) return false;
  const AIBrain *commander = GetCommanderBrain();
  return (commander && ViewsPersonOf(commander) == person) || context._gunner == person;
}

bool Transport::ShowAimCursor(const TurretContext &context, int slot, int cameraKind, Person *person) const {
  if (cameraKind == World::CamGunner && !ViewsOpticsCursorAllowed(*this, context)) return false;
  if (person && person == GetDriver()) return false;
  // A turned-out gunner in a vehicle that hides its crew sees the aim cursor only if his turret
  // lets him fire out.
  const bool visible = !context._turret || context._turret->GetCrewHidden() > ViewsTurnedIn ||
                       !ViewsHidesCrew(*this) || (context._turretType && context._turretType->GunnerMayFireOut(person));
  return visible && (!ViewsInCargo() || cameraKind == World::CamGunner);
}

// ---- look and aim directions ----

namespace {
// The driver's person while the commander drives and is no player's
// remote-controlled unit; null otherwise.
Person *ViewsDrivingCommander(const Transport &vehicle) {
  AIBrain *commander = vehicle.GetCommanderBrain();
  if (!commander || commander != vehicle.DriverBrain() || Transport::IsRemoteControlledByPlayer(commander))
    return nullptr;
  return ViewsPersonOf(commander);
}
} // namespace

Vector3P Transport::GetSeatAimDirection(const TurretContext &context) const {
  // A driving commander aims with his own person, in the vehicle's frame; in every other case the
  // direction is that of weapon 0, whichever weapon is current.
  if (const Person *person = ViewsDrivingCommander(*this)) return GetTransform().Rotate(person->GetAimingDirection());
  return GetWeaponDirection(context, 0);
}

Vector3P Transport::GetSeatLookDirection(const TurretContext &context) const {
  if (const Person *person = ViewsDrivingCommander(*this)) return GetTransform().Rotate(person->GetHeadDirection());
  return GetTransform().Direction();
}

Vector3P Transport::GetSeatAimDirection2(const TurretContext &context) const {
  if (const Person *person = ViewsDrivingCommander(*this)) return GetTransform().Rotate(person->GetAimingDirection2());
  return GetSeatAimDirection(context);
}

// ---- the player's head and optics control ----

bool Transport::LooksFreely(const TurretContext &context, int type) const {
  if (type == World::CamGunner) return false;
  if (ViewsInCargo() || ManualLookHolds(context)) return true;
  return context._turret && type == World::CamInternal &&
         !context._turret->GunnerMayFire(context._turretType, context._gunner);
}

namespace {
// The control's parts: the look (the head and the zoom) runs from the
// hiding step, the turret from the gunner step; a cargo seat has both.
enum ViewsControlPart { ViewsLookPart = 1, ViewsTurretPart = 2 };

// Steps 2 to 5 of the control for one seat: the head (not in optics), the
// turret (a gunner who does not look freely, and any gunner in optics) with
// the laser spot, then the target-lock zoom and the zoom step.
void ViewsControlSeat(Transport &vehicle, Person &person, const ViewsSeat &seat, float heading, float dive,
                      float deltaT, int parts) {
  const int type = ViewsCameraType();
  const ViewPars &view = type == World::CamGunner ? ViewsOpticsView(vehicle, seat) : ViewsSeatView(vehicle, seat);
  Input &input = GInput();
  const float g = vehicle.GetCameraFov() * ViewsInvDefaultFov;
  const float headingScaled = -input.GetActionValue(UAAimHeadRight).Apply(heading, g);
  const float diveScaled = -input.GetActionValue(UAAimHeadUp).Apply(dive, g);
  if ((parts & ViewsLookPart) && type != World::CamGunner) {
    // Limits the head only, so that 7.5 becomes 6; the turret below gets the unlimited values.
    const float headingSpeed = std::clamp(headingScaled, -ViewsMaxHeadingSpeed, ViewsMaxHeadingSpeed);
    const float diveSpeed = std::clamp(diveScaled, -ViewsMaxDiveSpeed, ViewsMaxDiveSpeed);
    person.ReadHeadInput(deltaT, seat.kind != ViewsTurretSeat || vehicle.LooksFreely(seat.context, type));
    person.TurnHeadInView(headingSpeed, diveSpeed, view, deltaT);
  }
  if ((parts & ViewsTurretPart) && seat.kind == ViewsTurretSeat) {
    const TurretContext &context = seat.context;
    if (!vehicle.LooksFreely(context, type) || (type == World::CamGunner && context._gunner)) {
      // The aim is worked out against what carries the turret: the parent frame found for its
      // gunner, or the vehicle's orientation when the search fails.
      TurretContextEx frame;
      const Matrix3P parent =
          vehicle.FindTurretByGunnerEx(context._gunner, frame) ? frame._parentTrans : vehicle.Orientation();
      // AimDelta takes the dive before the heading, the reverse of TurnHeadInView.
      context._turret->AimDelta(*context._turretType, diveScaled, headingScaled, parent);
      // Placed after AimDelta, so it uses the weapon direction as it stands once this step's input
      // is in. The spot keeps its orientation and goes to a fixed distance from the vehicle's
      // position.
      if (Object *spot = context._weapons ? context._weapons->_laserTarget.GetLink() : nullptr) {
        const Vector3P along = ViewsWeaponDirection(vehicle, context);
        Matrix4P placed = spot->GetTransform();
        placed.SetPosition(vehicle.GetPosition() + along * Transport::LaserSpotDistance);
        spot->Move(placed);
      }
    }
  }
  // A gunner's control runs in two steps; leaving here in the turret step keeps the zoom from
  // being advanced twice by the same deltaT.
  if (!(parts & ViewsLookPart)) return;
  // The zoom GetCameraFov reads.
  Zoom *zoom = seat.kind == ViewsTurretSeat && type == World::CamGunner ? &seat.context._turret->GetZoom()
                                                                         : person.GetZoom();
  // Target lock without a lockable muzzle zooms in instead.
  const int oldType = GWorld ? GWorld->_camTypeOld : type, newType = GWorld ? GWorld->_camTypeNew : type;
  // Both ends of a camera change are looked at, so the lock key still zooms while the view is
  // moving into or out of optics.
  const auto outsideOptics = [](int t) { return t == World::CamInternal || t == World::CamExternal; };
  if (zoom && seat.kind == ViewsTurretSeat && input.IsActionHeld(UALockTarget) &&
      (outsideOptics(oldType) || outsideOptics(newType))) {
    const WeaponsState *state = seat.context._weapons;
    const int weapon = state ? state->GetCurrentWeapon() : -1;
    const MuzzleType *muzzle = state && state->CheckWeaponIndex(weapon) >= 0 ? state->GetSlot(weapon)._muzzle : nullptr;
    const int canLock = muzzle ? muzzle->_canLock : 0;
    // A value of 0, also used without a muzzle, zooms in; 1 does so only with DTAutoGuideAT off; a
    // higher value never does. The mark is set before the Update below so that this step can
    // already act on it.
    if (canLock == 0 || (canLock == 1 && !Glob().config.IsEnabled(DTAutoGuideAT))) zoom->MarkZoomIn();
  }
  if (zoom) zoom->Update(deltaT, &vehicle, &view);
}

// The gunner's control part of the turret's position; nothing while the
// vehicle is dead or upside down or the turret has no gunner.
void ViewsControlGunner(Transport &vehicle, Turret *turret, float deltaT, int parts) {
  if (vehicle.IsDead() || vehicle.IsUpsideDown() || !turret) return;
  TurretContext context;
  if (!vehicle.FindTurretByTurret(turret, context) || !context._gunner || !context._turretType) return;
  // The land, water and air vehicles fill the axes from their aiming
  // actions; a plain crewed vehicle leaves them at zero.
  float heading = 0, dive = 0;
  vehicle.GetAimAxes(heading, dive);
  ViewsSeat seat;
  seat.kind = ViewsTurretSeat;
  seat.context = context;
  ViewsControlSeat(vehicle, *context._gunner, seat, heading * ViewsInputScale, dive * ViewsInputScale, deltaT, parts);
}
} // namespace

void Transport::ManualGunnerLook(Turret *turret, float deltaT) {
  ViewsControlGunner(*this, turret, deltaT, ViewsLookPart);
}

void Transport::ManualGunner(Turret *turret, float deltaT) { ViewsControlGunner(*this, turret, deltaT, ViewsTurretPart); }

void Transport::CargoLook(Person *person, float deltaT) {
  if (IsDead() || IsUpsideDown() || !person) return;
  const ViewsSeat seat = ViewsSeatOf(*this, person);
  // Passengers only: a gunner's head is turned by ManualGunnerLook, and a second pass here would
  // apply the input twice.
  if (seat.kind != ViewsCargoSeat) return;
  Input &input = GInput();
  const float heading = input.GetActionAxis(UAAimHeadRight, UAAimHeadLeft) * ViewsInputScale;
  const float dive = input.GetActionAxis(UAAimHeadUp, UAAimHeadDown) * ViewsInputScale;
  ViewsControlSeat(*this, *person, seat, heading, dive, deltaT, ViewsLookPart | ViewsTurretPart);
}

// ---- AI crew heads ----

void Transport::MoveHeadToWatch(Person *person, const ViewPars &view) const {
  const AIBrain *unit = person ? person->GetBrain() : nullptr;
  // A player's head follows his own input, so only AI heads are set.
  if (!unit || unit->IsAnyPlayer()) return;
  const Vector3P watch = GetInvTransform().Rotate(unit->GetWatchDirection());
  // Gives 0 for straight ahead and pi/2 for a watch direction of (1, 0, 0). dive and fov only fill
  // Limit's arguments and are dropped afterwards, so the AI head turns sideways but never up or
  // down.
  float heading = std::atan2(watch.X(), watch.Z()), dive = 0, fov = 1;
  view.Limit(heading, dive, fov);
  Matrix3P head;
  head.SetRotationY(-heading);
  person->SetHeadOrientation(head);
}

bool MoveGunnerHead::operator()(EntityAI *entity, const TurretContext &context) {
  // Turrets without a gunner are passed over; returning false in all cases keeps ForEachTurret
  // going through the rest.
  if (!context._turret || !context._turretType || !context._gunner) return false;
  if (auto *transport = dynamic_cast<Transport *>(entity))
    transport->MoveHeadToWatch(context._gunner, context._turretType->GetViewGunner());
  return false;
}

void Transport::MoveCrewHeads() {
  if (!_transportType) return;
  MoveHeadToWatch(GetDriver(), _transportType->GetViewPilot());
  // Cargo is walked by assignment, not by seat; a link whose unit is gone gives null and is
  // skipped. An empty driver's seat above needs no test, as MoveHeadToWatch ignores a null person.
  for (const LLink<AIBrain> &link : _cargoAssigned)
    if (const AIBrain *unit = link.GetLink()) MoveHeadToWatch(ViewsPersonOf(unit), _transportType->GetViewCargo());
  MoveGunnerHead heads;
  ForEachTurret(heads);
}
