// Getting into and out of a crewed vehicle: the get-in points of the
// positions and who stands within reach of them, the compartments, the
// seat get-ins and get-outs with their common steps (move out of or back
// into the landscape, moves, sound, events), the effective commander after
// a get-in and the crew check.
#include <cfloat>
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"

namespace {
// cos 45 degrees: the widest facing away from a get-in point's direction.
constexpr float GetInFacingCos = 0.70710677f;
// Within 0.1 m of the vehicle a get-in point has no direction of its own.
constexpr float GetInNearVehicle2 = 0.010000001f;
// The blend time of a get-out move.
constexpr float GetOutMoveBlend = 2.5f;

// Walks the turret types depth first, so a commanding turret nested under one without commanding
// is still found. Null entries are skipped, and an empty list gives false.
bool AnyTurretCommands(const RefArray<TurretType> &types) {
  for (const TurretType *type : types)
    if (type && (type->GetCommanding() > 0.0f || AnyTurretCommands(type->GetTurrets()))) return true;
  return false;
}

// A null brain, or one without a unit behind it, ranks as RankPrivate, so callers can compare
// ranks without testing for null first.
Rank RankOf(const AIBrain *unit) {
  AIUnit *asUnit = unit ? const_cast<AIBrain *>(unit)->GetUnit() : nullptr;
  return asUnit ? asUnit->GetRank() : RankPrivate;
}
} // namespace

// ---- get-in points ----

WorldGetInPoint Transport::GetInPointOf(const ::GetInPoint &indices) const {
  // Works in model space first and turns to world space only at the end. The position comes from
  // the memory level's animated point, so it follows the model's animation. The direction is the
  // vector to the second point, or the vector to the model's origin when there is none.
  const LODShapeWithShadow *model = GetShape();
  const int memory = model ? model->FindMemoryLevel() : -1;
  Vector3P position;
  if (memory < 0 || indices.pos < 0) {
    // Without a memory level or a valid index the point is made up from the bounding sphere: a
    // radius of 4 gives (3, 1, -3), to one side of and behind the origin. Without a model the
    // radius is 0 and the point is (0, 1, 0).
    const float radius = model ? model->_boundingSphere : 0.0f;
    position = Vector3P(0.75f * radius, 1.0f, -0.75f * radius);
  } else {
    AnimatePoint(position, memory, indices.pos);
  }
  Vector3P direction = -position;
  if (memory >= 0 && indices.dir >= 0) {
    Vector3P target;
    AnimatePoint(target, memory, indices.dir);
    direction = target - position;
    // Coincident points give no direction: face the vehicle's centre.
    if (direction.SquareSize() <= 0.0f) direction = -position;
  }
  // Reached with a zero vector only when the point lies on the model's origin; normalising that
  // below would divide by zero.
  if (direction.SquareSize() <= 0.0f) direction = Vector3P(0, 0, 1);
  const Matrix4P frame = GetTransform();
  WorldGetInPoint result;
  result.position = frame.FastTransform(position);
  // A direction is rotated without the translation that the position needs, then brought to unit
  // length because Reaches compares its dot product with a cosine.
  result.direction = frame.Rotate(direction).Normalized();
  return result;
}

WorldGetInPoint Transport::GetInPoint(const Vector3P &position) const {
  WorldGetInPoint result;
  result.position = position;
  const Vector3P difference = position - GetPosition();
  // The limit is a squared distance. A difference of (0.06, 0, 0) squares to 0.0036 and takes the
  // fixed direction, while (3, 0, 4) becomes (0.6, 0, 0.8).
  result.direction = difference.SquareSize() <= GetInNearVehicle2 ? Vector3P(0, 0, 1) : difference.Normalized();
  return result;
}

// Compares squared distances in world space, so each candidate is animated and transformed before
// it is measured.
WorldGetInPoint Transport::NearestOf(const AutoArray<::GetInPoint> &points, const Vector3P &position) const {
  float best = FLT_MAX;
  WorldGetInPoint result;
  bool found = false;
  for (const ::GetInPoint &indices : points) {
    const WorldGetInPoint candidate = GetInPointOf(indices);
    const float distance2 = candidate.position.Distance2(position);
    // The strict comparison keeps the first of equally near points: squared distances of 9, 4 and
    // 4 select the second entry.
    if (distance2 < best) {
      best = distance2;
      result = candidate;
      found = true;
    }
  }
  // With no points defined, the position passed in becomes the get-in point. For callers that pass
  // the person's own position, the distance measured afterwards is therefore 0.
  return found ? result : GetInPoint(position);
}

WorldGetInPoint Transport::NearestGetInPointDriver(const Person *, const Vector3P &point) const {
  if (!_transportType) return GetInPoint(point);
  return NearestOf(_transportType->GetDriverGetInPoints(), point);
}

// The commander's seat is whatever turret GetPrimaryObserverTurret finds; its type supplies the
// points. A vehicle without such a turret falls back to the position passed in.
WorldGetInPoint Transport::NearestGetInPointCommander(const Person *, const Vector3P &point) const {
  TurretContext context;
  if (!GetPrimaryObserverTurret(context) || !context._turretType) return GetInPoint(point);
  return NearestOf(context._turretType->GetGetInPoints(), point);
}

WorldGetInPoint Transport::NearestGetInPointGunner(const Person *, const Vector3P &point) const {
  TurretContext context;
  if (!GetPrimaryGunnerTurret(context) || !context._turretType) return GetInPoint(point);
  return NearestOf(context._turretType->GetGetInPoints(), point);
}

// The turret is looked up again in this vehicle, because its type, which holds the get-in points,
// comes with the context. A turret that is not found here takes the same fallback as a null one.
WorldGetInPoint Transport::NearestGetInPointTurret(const Turret *turret, const Person *, const Vector3P &point) const {
  TurretContext context;
  if (!turret || !FindTurretByTurret(turret, context) || !context._turretType) return GetInPoint(point);
  return NearestOf(context._turretType->GetGetInPoints(), point);
}

WorldGetInPoint Transport::NearestGetInPointCargo(int cargoIndex, const Person *, const Vector3P &point) const {
  if (!_transportType) return GetInPoint(point);
  return NearestOf(_transportType->GetCargoGetInPoints(cargoIndex), point);
}

// A null person is allowed here: the nearest point is then measured from the vehicle's own
// position. The commander, gunner, turret and cargo variants do the same.
WorldGetInPoint Transport::GetInPointDriver(const Person *person) const {
  return NearestGetInPointDriver(person, person ? person->GetPosition() : GetPosition());
}

WorldGetInPoint Transport::GetInPointCommander(const Person *person) const {
  return NearestGetInPointCommander(person, person ? person->GetPosition() : GetPosition());
}

WorldGetInPoint Transport::GetInPointGunner(const Person *person) const {
  return NearestGetInPointGunner(person, person ? person->GetPosition() : GetPosition());
}

WorldGetInPoint Transport::GetInPointTurret(const Turret *turret, const Person *person) const {
  return NearestGetInPointTurret(turret, person, person ? person->GetPosition() : GetPosition());
}

// Looks for the seat the person already occupies, which suits somebody getting out. For anybody
// not in cargo the index stays at -1 and is handed on as such.
WorldGetInPoint Transport::GetInPointCargo(const Person *person) const {
  int index = -1;
  for (int i = 0; i < _manCargo.Size(); ++i)
    if (person && _manCargo[i].GetMan() == person) index = i;
  return NearestGetInPointCargo(index, person, person ? person->GetPosition() : GetPosition());
}

// Tests the assignments in a fixed order: driver, turret, then cargo. This concerns the seat a
// unit is meant to take, not the one it sits in; GetOutPoint covers the latter.
WorldGetInPoint Transport::GetInPointAssigned(const AIBrain *unit) const {
  const Person *person = unit ? CastToPerson(unit->GetPerson()) : nullptr;
  const Vector3P from = person ? person->GetPosition() : GetPosition();
  if (unit && unit == GetDriverAssigned()) return NearestGetInPointDriver(person, from);
  TurretContext context;
  if (unit && FindAssignedGunnerTurret(unit, context) && context._turret)
    return NearestGetInPointTurret(context._turret, person, from);
  // Index 0 is also the answer for a null unit and for one with no assignment at all, so both get
  // the points of the first cargo seat.
  int index = 0;
  for (int i = 0; i < _cargoAssigned.Size(); ++i)
    if (unit && _cargoAssigned[i].GetLink() == unit) {
      index = i;
      break;
    }
  return NearestGetInPointCargo(index, person, from);
}

// Decides by the seat really occupied, in the order driver, turret, cargo. Somebody in none of
// them, or a null unit, ends in the cargo branch.
WorldGetInPoint Transport::GetOutPoint(const AIBrain *unit) const {
  const Person *person = unit ? CastToPerson(unit->GetPerson()) : nullptr;
  if (person && person == GetDriver()) return GetInPointDriver(person);
  TurretContext context;
  if (person && FindTurretByGunner(person, context) && context._turret)
    return GetInPointTurret(context._turret, person);
  return GetInPointCargo(person);
}

bool Transport::Reaches(const WorldGetInPoint &point, const Person *person, float maxDist2, float &dist2,
                        bool checkDir) const {
  if (!person) return false;
  // dist2 is written before the range test, so a caller can read it even when the answer is false
  // because of distance. It stays untouched when person is null.
  dist2 = point.position.Distance2(person->GetPosition());
  // Both sides are squared: a reach of 5 must be passed as 25. A point exactly at the limit is
  // still within reach.
  if (dist2 > maxDist2) return false;
  // The facing test compares the person's forward direction with the point's unit direction. A
  // person turned 30 degrees away scores about 0.87 and passes; at 60 degrees the score is 0.5 and
  // fails.
  return !checkDir || person->GetTransform().Direction().DotProduct(point.direction) >= GetInFacingCos;
}

bool Transport::CanReachDriver(const Person *person, float maxDist2, float &dist2, bool checkDir) const {
  return person && Reaches(GetInPointDriver(person), person, maxDist2, dist2, checkDir);
}

bool Transport::CanReachCommander(const Person *person, float maxDist2, float &dist2, bool checkDir) const {
  return person && Reaches(GetInPointCommander(person), person, maxDist2, dist2, checkDir);
}

bool Transport::CanReachGunner(const Person *person, float maxDist2, float &dist2, bool checkDir) const {
  return person && Reaches(GetInPointGunner(person), person, maxDist2, dist2, checkDir);
}

bool Transport::CanReachTurret(const Turret *turret, const Person *person, float maxDist2, float &dist2,
                               bool checkDir) const {
  return person && Reaches(GetInPointTurret(turret, person), person, maxDist2, dist2, checkDir);
}

// Takes the seat index from the caller, since a person still outside occupies no seat that
// GetInPointCargo could find.
bool Transport::CanReachCargo(int cargoIndex, const Person *person, float maxDist2, float &dist2,
                              bool checkDir) const {
  return person &&
         Reaches(NearestGetInPointCargo(cargoIndex, person, person->GetPosition()), person, maxDist2, dist2, checkDir);
}

// The point comes from the person's brain. A person without one passes null, which
// GetInPointAssigned measures from the vehicle's position and resolves to cargo seat 0.
bool Transport::CanReachAssigned(const Person *person, float maxDist2, float &dist2, bool checkDir) const {
  return person && Reaches(GetInPointAssigned(person->GetBrain()), person, maxDist2, dist2, checkDir);
}

// ---- queries ----

int Transport::GetCompartments(const Person *person) const {
  if (!person || !_transportType) return 0;
  if (person == GetDriver()) return _transportType->GetDriverCompartments();
  TurretContext context;
  if (FindTurretByGunner(person, context) && context._turret && context._turretType)
    return context._turretType->GetGunnerCompartments();
  for (int i = 0; i < _manCargo.Size(); ++i)
    if (_manCargo[i].GetMan() == person) return _transportType->GetCargoCompartments(i);
  return 0;
}

// Any occupant counts as taken, including a dead body, although GetInCargo can clear a body out of
// a seat. With a capacity of 8 and 3 filled seats the result is 5.
int Transport::FreeCargoPositions() const {
  int taken = 0;
  for (const ManCargoItem &item : _manCargo) taken += item.man.NotNull();
  return (_transportType ? _transportType->GetMaxCargo() : _manCargo.Size()) - taken;
}

// Looks at the seats themselves, not at the vehicle stored in the person's brain, so it also works
// for a person without a brain.
bool Transport::IsInVehicle(const Person *person) const {
  if (!person) return false;
  if (person == GetDriver()) return true;
  TurretContext context;
  if (FindTurretByGunner(person, context) && context._turret) return true;
  for (const ManCargoItem &item : _manCargo)
    if (item.GetMan() == person) return true;
  return false;
}

// ---- getting in ----

void Transport::PlayCrewSound(int slot) {
  if (!_transportType || !GSoundScene) return;
  // Get-in and get-out share the one _crewSound. While it is still playing, a further request is
  // dropped, so several people boarding at once do not cut each other's sound off.
  if (_crewSound && !_crewSound->IsTerminated()) return;
  const SoundPars &pars = _transportType->GetSound(EntityAIType::SoundSlot(slot));
  if (pars.name.IsEmpty() || !GSoundScene->CanBeAudible(0, GetPosition(), pars.vol)) return;
  _crewSound = GSoundScene->OpenAndPlay(pars.name.Data(), this, false, GetPosition(), GetSpeed(), pars.vol,
                                        pars.freq, pars.distance);
}

// The steps common to all seats. The person must not be null, which the seat methods check
// beforehand. They also store the person in the seat before calling this.
void Transport::GetInAny(Person *person, bool sendEvent, const char *positionName) {
  AIBrain *unit = person->GetBrain();
  if (unit) {
    Object *other = unit->GetInVehicle();
    // Leaving the other vehicle has to come first: getting out places a person in the landscape,
    // and the block below then takes them out of it again.
    if (other && other != this) unit->ProcessGetOut(other, false, false, VZero, true);
  }
  // A crew member must not stay in the landscape, or ValidateCrew reports them. Somebody on a
  // world list leaves through MoveOut, somebody on none through MoveOutDirect.
  if (person->IsMovedIn()) {
    if (person->GetList())
      person->MoveOut(this);
    else
      person->MoveOutDirect(this);
  }
  person->SwitchLightsOff();
  if (unit) unit->SetInVehicle(this);
  person->RefreshCrewState();
  // Only the sound and the script event depend on sendEvent; the change of state above happens
  // either way.
  if (sendEvent) {
    PlayCrewSound(EntityAIType::SoundGetIn);
    OnEventTextObject(EEGetIn, positionName, person);
  }
  if (GWorld) GWorld->OnPersonInside(person);
}

// The seat methods sample this before and after a change of crew and give both values to
// OpenFireIfPlayerCame.
bool Transport::HasPlayerCommander() const {
  const AIBrain *commander = GetCommanderBrain();
  return commander && commander->IsAnyPlayer();
}

// The tests run from strongest to weakest. An effective commander who is a player or belongs to
// another group is kept; otherwise a group leader wins at once, and rank decides last.
bool Transport::IsBetterEffCommander(const AIBrain *unit) const {
  if (!unit) return false;
  const Person *effective = GetEffCommander();
  if (const AIBrain *brain = effective ? effective->GetBrain() : nullptr)
    if (brain->GetGroup() != unit->GetGroup() || brain->IsAnyPlayer()) return false;
  if (unit->IsGroupLeader()) return true;
  const AIBrain *commander = GetCommanderBrain();
  // Without a commander who has a body, or when the commander is the unit itself or a player,
  // there is no rank to beat.
  if (!commander || !commander->GetPerson() || commander == unit || commander->IsAnyPlayer()) return true;
  // The comparison is strict, so a newcomer of equal rank does not replace the commander.
  return RankOf(commander) < RankOf(unit);
}

// Runs after the person is seated. The choice is made only for vehicles where some turret type has
// a commanding value above 0; elsewhere the effective commander stays as it was.
void Transport::UpdateEffCommander(Person *person, GetInPosition position, float commanding) {
  AIBrain *unit = person->GetBrain();
  if (unit && _transportType && AnyTurretCommands(_transportType->GetTurrets())) {
    const Person *current = GetEffCommander();
    const AIBrain *currentUnit = current ? current->GetBrain() : nullptr;
    // The present holder counts as weak unless they are a player leading their group. Even then
    // they count as weak when they sit in cargo and the newcomer takes a crew seat.
    const bool weak = !currentUnit || !currentUnit->IsAnyPlayer() || !currentUnit->IsGroupLeader() ||
                      (position != GIPCargo && currentUnit->IsInCargo());
    if (weak && unit->IsAnyPlayer() && IsBetterEffCommander(unit)) {
      SetEffCommander(person);
    } else {
      // The general path, which also takes players who failed the test above. A driver keeps the
      // starting values: always allowed, with a threshold of 0.
      bool may = true;
      float threshold = 0.0f;
      if (position == GIPCargo) {
        // A passenger is considered only while nobody drives. The threshold lies below every
        // ordinary commanding value, so a passenger has the weakest claim of all seats.
        may = !GetDriver();
        threshold = -FLT_MAX;
      } else if (position == GIPTurret) {
        // With a driver aboard, a turret whose commanding value is 0 gives no claim. One with 0.5
        // does, and 0.5 then becomes the threshold for the walk over the turrets.
        may = !GetDriver() || commanding > 0.0f;
        threshold = commanding;
      }
      if (may) {
        IsBetterCommander better(threshold);
        // ForEachTurret returns true when the functor stops the walk at a turret, so the newcomer
        // takes over only if no turret stopped it.
        if (!ForEachTurret(better)) SetEffCommander(person);
      }
    }
  }
  // Stands outside the block above so that it also applies to vehicles without commanding turrets:
  // a new commander starts with suppressive fire switched off.
  if (unit && unit == GetCommanderBrain()) SetSuppressiveFire(SuppressiveFireNo);
}

// Builds an upright placement facing against the point's direction. The offset is turned into that
// frame first: for a direction of (0, 0, -1) the person faces (0, 0, 1), and an offset of (0, 0,
// 2) moves them two units forward.
Matrix4P Transport::GetOutTransform(const WorldGetInPoint &point, const Vector3P &offset) {
  Matrix3P orientation;
  orientation.SetUpAndDirection(Vector3P(0, 1, 0), -point.direction);
  Matrix4P result;
  result.SetOrientation(orientation);
  result.SetPosition(point.position + orientation * offset);
  return result;
}

Matrix4P Transport::DeadBodyTransform(const WorldGetInPoint &point) const { return GetOutTransform(point, VZero); }

namespace {
// Lets the weapons fire once the vehicle has a player commander it had not.
void OpenFireIfPlayerCame(Transport &vehicle, bool hadPlayer, bool hasPlayer) {
  // Acts only on the change from no player commander to one. Get-outs call it as well, because a
  // departure can leave a player in command.
  if (hadPlayer || !hasPlayer) return;
  OpenFireFunc open;
  vehicle.ForEachTurret(open);
}
} // namespace

void Transport::GetInDriver(Person *person, bool sendEvent) {
  if (!person || !_transportType) return;
  // Holds a reference for the whole call, so the person survives being removed from world lists
  // and other seats.
  Ref<Person> held = person;
  // Has to be read before the seat changes; afterwards the former state of command is gone.
  const bool hadPlayer = HasPlayerCommander();
  // A dead driver is put out first, because GetOutDriver clears _driver and would otherwise remove
  // the newcomer. Passing true for eject keeps the engine running, and no event is sent for the
  // body.
  if (Ref<Person> body = GetDriver(); body && body != person && body->IsDestroyedAI())
    GetOutDriver(DeadBodyTransform(GetInPointDriver(body)), true, false);
  _driver = person;
  GetInAny(person, sendEvent, "driver");
  // The current and the wanted value are set together, so the driver starts in the final position
  // instead of moving towards it.
  _driverHidden = _driverHiddenWanted = _transportType->HideProxyInCombat() ? 1.0f : 0.0f;
  person->SwitchAction(GetDriverAction());
  _moveMode = VMMFormation;
  UpdateEffCommander(person, GIPDriver, 0.0f);
  OpenFireIfPlayerCame(*this, hadPlayer, HasPlayerCommander());
  if (GWorld) GWorld->CameraAfterGetIn(person, this);
}

void Transport::GetInCargo(Person *person, bool sendEvent, int index) {
  if (!person || !_transportType) return;
  int seat = -1;
  // An index of -1 takes the first free seat. Any other index is exact: if that seat is taken or
  // out of range, the get-in is refused rather than moved to another seat.
  if (index == -1) {
    for (int i = 0; i < _manCargo.Size() && seat < 0; ++i)
      if (SeatFree(_manCargo[i].GetMan())) seat = i;
  } else if (index >= 0 && index < _manCargo.Size() && SeatFree(_manCargo[index].GetMan())) {
    // A seat named by a script or a peer must exist and be free.
    seat = index;
  }
  if (seat < 0) {
    LogDebugLine("No free position in cargo");
    return;
  }
  Ref<Person> held = person;
  const bool hadPlayer = HasPlayerCommander();
  // An accepted seat can still hold a body. It must leave before the seat is reassigned, since
  // GetOutCargo finds the seat by its occupant and then empties it.
  if (Ref<Person> body = _manCargo[seat].GetMan(); body && body != person)
    GetOutCargo(body, DeadBodyTransform(NearestGetInPointCargo(seat, body, body->GetPosition())), false);
  _manCargo[seat].man = person;
  GetInAny(person, sendEvent, "cargo");
  person->SwitchAction(GetCargoAction(seat));
  UpdateEffCommander(person, GIPCargo, 0.0f);
  OpenFireIfPlayerCame(*this, hadPlayer, HasPlayerCommander());
  if (GWorld) GWorld->CameraAfterGetIn(person, this);
}

void Transport::GetInGunner(Person *person, bool sendEvent) {
  TurretContext context;
  if (GetPrimaryGunnerTurret(context) && context._turret) GetInTurret(context._turret, person, sendEvent);
}

void Transport::GetInCommander(Person *person, bool sendEvent) {
  TurretContext context;
  if (GetPrimaryObserverTurret(context) && context._turret) GetInTurret(context._turret, person, sendEvent);
}

void Transport::GetInTurret(Turret *turret, Person *person, bool sendEvent) {
  if (!turret || !person || !_transportType) return;
  TurretContext context;
  if (!FindTurretByTurret(turret, context) || !context._turretType) return;
  Ref<Person> held = person;
  if (Ref<Person> occupant = turret->GetGunner(); occupant && occupant != person) {
    // Only a dead occupant may be displaced. With a living one the call stops here, before any
    // state has changed.
    if (!occupant->IsDestroyedAI()) {
      FailedAssertion(TransportCrewSource::File, TransportCrewSource::GunnerAliveLine,
                      TransportCrewSource::GunnerAliveExpression);
      return;
    }
    GetOutTurret(context, DeadBodyTransform(GetInPointTurret(turret, occupant)), false);
  }
  const bool hadPlayer = HasPlayerCommander();
  turret->SetGunner(person);
  const TurretType &type = *context._turretType;
  GetInAny(person, sendEvent, type.IsPrimaryObserver() ? "commander" : "gunner");
  // The gunner starts hidden only if the vehicle hides its crew in combat and this turret permits
  // it. Both hatch values are set alike, so no movement follows.
  const float hidden = _transportType->HideProxyInCombat() && type.CanHideGunner() ? 1.0f : 0.0f;
  turret->SetCrewHidden(hidden);
  turret->SetCrewHiddenWanted(hidden);
  person->SwitchAction(type.GetGunnerAction());
  UpdateEffCommander(person, GIPTurret, type.GetCommanding());
  OpenFireIfPlayerCame(*this, hadPlayer, HasPlayerCommander());
  if (GWorld) GWorld->CameraAfterGetIn(person, this);
}

// Confirms that the turret belongs to this vehicle before CanGetInTurret judges the person against
// the type found with it.
bool Transport::CanMoveInTurret(const Person *person, const Turret *turret) const {
  if (!turret) return false;
  TurretContext context;
  if (!FindTurretByTurret(turret, context) || context._turret != turret) return false;
  return CanGetInTurret(turret, context._turretType, person);
}

// ---- getting out ----

void Transport::GetOutAny(const Matrix4P &transform, Person *person, bool sendEvent, const char *positionName,
                          const RStringB &getOutAction) {
  // Common to all seats, and called while the seat still holds the person; the caller empties it
  // afterwards. The local reference keeps the person alive throughout.
  Ref<Person> held = person;
  if (person->IsMovedIn()) {
    // Already listed in the world: placed, but never listed a second time.
    LogDebugLine("GetOutAny soldier %s already in landscape", person->GetDebugName().Data());
    person->Move(transform);
  } else if (person->IsMoveOutInProgress()) {
    LogDebugLine("%s: Getting out while IsMoveOutInProgress", person->GetDebugName().Data());
    // A removal from the landscape is still pending. It is cancelled before the person is placed,
    // so that it cannot take effect once they stand outside.
    person->CancelMoveOut();
    person->Move(transform);
  } else {
    // The position is set before the person enters the landscape and the world's list, so they
    // appear at the get-out point and not at an old position.
    person->Move(transform);
    person->MoveIn();
    if (GWorld) GWorld->AddVehicle(person);
  }
  person->RefreshCrewState();
  AIBrain *unit = person->GetBrain();
  // Only a computer-controlled commander switches the lights off on leaving; a player's choice of
  // lights is kept.
  if (unit && unit == GetCommanderBrain() && !unit->IsAnyPlayer()) SetLightOn(false);
  if (unit) unit->SetInVehicle(nullptr);
  person->PlayMove(getOutAction, GetOutMoveBlend);
  // The person takes over the vehicle's speed, so somebody leaving a moving vehicle keeps moving
  // with it.
  person->SetSpeed(GetSpeed());
  if (sendEvent) {
    PlayCrewSound(EntityAIType::SoundGetOut);
    OnEventTextObject(EEGetOut, positionName, person);
  }
  // The role is only cleared here; a later get-in can fill it again through UpdateEffCommander.
  if (GetEffCommander() == person) SetEffCommander(nullptr);
}

void Transport::GetOutDriver(const Matrix4P &transform, bool eject, bool sendEvent) {
  Ref<Person> driver = GetDriver();
  if (!driver) return;
  const bool hadPlayer = HasPlayerCommander();
  const AIBrain *unit = driver->GetBrain();
  // Recorded before GetOutAny, which detaches the brain from the vehicle, because manual fire is
  // decided after the seat is empty.
  const bool commanding = unit && unit == GetCommanderBrain();
  GetOutAny(transform, driver, sendEvent, "driver", _transportType ? _transportType->GetGetOutAction() : RStringB());
  _driver = nullptr;
  // An ordinary exit stops the engine, while an ejection leaves it as it is.
  if (!eject) EngineOff();
  if (GWorld) GWorld->CameraAfterDriverOut(this, driver);
  if (commanding) _manualFire = false;
  OpenFireIfPlayerCame(*this, hadPlayer, HasPlayerCommander());
}

void Transport::GetOutCargo(Person *person, const Matrix4P &transform, bool sendEvent) {
  int seat = -1;
  for (int i = 0; i < _manCargo.Size() && seat < 0; ++i)
    if (person && _manCargo[i].GetMan() == person) seat = i;
  // A null person matches no seat and ends here too, so GetOutAny, which needs a person, is not
  // reached.
  if (seat < 0) {
    LogDebugLine("Unit is not in cargo");
    return;
  }
  Ref<Person> held = person;
  const bool hadPlayer = HasPlayerCommander();
  GetOutAny(transform, person, sendEvent, "cargo",
            _transportType ? _transportType->GetCargoGetOutAction(seat) : RStringB());
  _manCargo[seat].man = nullptr;
  OpenFireIfPlayerCame(*this, hadPlayer, HasPlayerCommander());
}

// The common path for turret seats. clearsManualFire lets the caller decide whether a departing
// commander also ends manual fire: GetOutGunner keeps it, GetOutTurret and GetOutCommander do not.
void Transport::GetOutTurretSeat(const TurretContext &context, const Matrix4P &transform, bool sendEvent,
                                 bool clearsManualFire) {
  Ref<Person> gunner = context._turret ? context._turret->GetGunner() : nullptr;
  if (!gunner || !context._turretType) return;
  const bool hadPlayer = HasPlayerCommander();
  const AIBrain *unit = gunner->GetBrain();
  const bool commanding = unit && unit == GetCommanderBrain();
  GetOutAny(transform, gunner, sendEvent, context._turretType->IsPrimaryObserver() ? "commander" : "gunner",
            context._turretType->GetGunnerGetOutAction());
  context._turret->SetGunner(nullptr);
  if (commanding && clearsManualFire) _manualFire = false;
  OpenFireIfPlayerCame(*this, hadPlayer, HasPlayerCommander());
}

void Transport::GetOutTurret(const TurretContext &context, const Matrix4P &transform, bool sendEvent) {
  GetOutTurretSeat(context, transform, sendEvent, true);
}

void Transport::GetOutGunner(const Matrix4P &transform, bool sendEvent) {
  TurretContext context;
  if (GetPrimaryGunnerTurret(context) && context._turret) GetOutTurretSeat(context, transform, sendEvent, false);
}

void Transport::GetOutCommander(const Matrix4P &transform, bool sendEvent) {
  TurretContext context;
  if (GetPrimaryObserverTurret(context) && context._turret) GetOutTurretSeat(context, transform, sendEvent, true);
}

// ---- engine ----

void Transport::EngineOn() {
  // Tests the type's fuel capacity, not the fuel left in the tank. The event is sent only on a
  // real change, so repeated calls send nothing.
  if (!_engineOff || !_transportType || _transportType->GetFuelCapacity() <= 0.0f) return;
  _engineOff = false;
  OnEventBool(EEEngine, true);
}

void Transport::EngineOff() {
  if (_engineOff) return;
  _engineOff = true;
  OnEventBool(EEEngine, false);
}

// ---- crew check ----

bool Transport::ValidateCrew(const Person *person, bool report) const {
  // An empty seat is valid. A crew member is invalid while moved into the landscape, since
  // GetInAny takes people out of it on boarding.
  if (!person || !person->IsMovedIn()) return true;
  if (report)
    LogDebugLine("Error: Crew %s of %s in landscape", person->GetDebugName().Data(), GetDebugName().Data());
  return false;
}

// Goes on after the first invalid member, so with report set one call logs every bad seat. Nothing
// is corrected here.
bool Transport::CheckCrew(bool report) const {
  bool valid = true;
  if (!ValidateCrew(GetDriver(), report)) {
    if (report) LogDebugLine("Driver invalid");
    valid = false;
  }
  // The functor receives the address of valid, so a bad gunner lowers the same flag as the driver
  // and cargo checks.
  ValidateGunner gunners(&valid, report);
  ForEachTurret(gunners);
  for (int i = 0; i < _manCargo.Size(); ++i)
    if (!ValidateCrew(_manCargo[i].GetMan(), report)) {
      if (report) LogDebugLine("ManCargo %d invalid", i);
      valid = false;
    }
  return valid;
}
