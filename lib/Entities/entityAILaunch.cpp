// Launching the shot of a fired weapon: the steps missiles, shells and
// bullets share (refusals, the next-fire time, who decides the shot is made
// here, NewShot, placement, the world's lists, the network, the assigned
// target, the holder's last shot and the per-shot draw), the spread of
// shells and bullets, "IncomingMissile", and the laser designator's spot
// and target entity.
#include <cmath>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The ability kind that spaces the shots, and the share of it (seconds per
// unit of inverse skill) the next-fire time waits.
constexpr int LaunchNextFireAbilityKind = 7;
constexpr float LaunchNextFireSecondsPerAbility = 0.5f;
// The ability kind by which an AI gunner's bullets spread wider.
constexpr int LaunchDispersionAbilityKind = 1;
// The world keeps entities this fast or faster as supersonic (m/s).
constexpr float LaunchSupersonicSpeed = 330.0f;

// The laser: the share of the view distance the ground ray walks, the lift
// of a spot on the ground, the pull back of a spot on an object, the width
// of the object test and the least squared length of a line that orients
// the laser target.
constexpr float LaserGroundReach = 1.1f;
constexpr float LaserGroundLift = 0.05f;
constexpr float LaserObjectPullBack = 0.07f;
constexpr float LaserObjectRadius = 0.2f;
constexpr float LaserMinFacing2 = 0.04f;
// The laser target types by the designating side: east, west, any other.
constexpr const char *LaserTargetEast = "LaserTargetE";
constexpr const char *LaserTargetWest = "LaserTargetW";
constexpr const char *LaserTargetOther = "LaserTargetC";
// The list code with which the world's vehicles are announced.
constexpr int32_t LaunchVehiclesListCode = 0;

// A frame whose forward axis is the direction, upright where it can be
// (a vertical direction takes the world's forward as its up).
Matrix3P LaunchFacingAlong(const Vector3P &direction) {
  Matrix3P orientation;
  const bool vertical = direction.CrossProduct(VUp).SquareSize() <= 1e-12f * direction.SquareSize();
  orientation.SetDirectionAndUp(direction, vertical ? VForward : VUp);
  return orientation;
}

// Four draws added, halved and moved down by 1: a bell-shaped value in
// [-1, 1].
float LaunchBellDraw() {
  float sum = 0.0f;
  for (int i = 0; i < 4; ++i) sum += GRandGen.NextFloat();
  return sum * 0.5f - 1.0f;
}

} // namespace

// One launch: the slot with its magazine, the magazine's type and its
// ammunition, and what the launcher decided of the shot.
struct EntityAIFull::LaunchRequest {
  // Reads the slot; false when the slot, its magazine, the magazine's type
  // or its ammunition is missing.
  bool Read(const TurretContext &holder, int index) {
    context = &holder;
    slot = index;
    WeaponsState *state = holder._weapons;
    if (!state || state->CheckWeaponIndex(index) < 0) return false;
    magazineSlot = &state->GetSlot(index);
    magazine = magazineSlot->_magazine.GetRef();
    magazineType = magazine ? magazine->GetType() : nullptr;
    ammo = magazineType ? magazineType->GetAmmo() : nullptr;
    return ammo != nullptr;
  }

  const TurretContext *context = nullptr;
  int slot = -1;
  const MagazineSlot *magazineSlot = nullptr;
  Magazine *magazine = nullptr;
  const MagazineType *magazineType = nullptr;
  AmmoType *ammo = nullptr;
  Vector3P position{0, 0, 0};
  Vector3P direction{0, 0, 1};
  Vector3P speed{0, 0, 0};
  Object *target = nullptr;
  bool remoteShot = false;
  bool networkCreate = true;
  bool tracer = false;
  bool flyBy = false;
};

void EntityAIFull::SetNextFireTime(const TurretContext &context) {
  if (!context._weapons) return;
  const float seconds = GetCommanderAbility(LaunchNextFireAbilityKind) * LaunchNextFireSecondsPerAbility;
  context._weapons->_fire._nextFireTime = Time(Glob().time).AddSeconds(seconds);
}

bool EntityAIFull::IsShotDecidedElsewhere(const TurretContext &context, int slot) const {
  const WeaponModeType *mode = context._weapons->GetSlot(slot)._mode;
  const NetworkObject *decides = this;
  if (mode && mode->_autoFire) {
    const AIBrain *brain = GetGunnerBrain(context);
    const Object *person = brain ? brain->GetPerson() : nullptr;
    if (person) decides = person;
  } else if (context._turret) {
    decides = context._turret;
  }
  return !decides->IsLocal();
}

bool EntityAIFull::LaunchShot(LaunchRequest &request, Ref<Entity> *shotOut) {
  const TurretContext &context = *request.context;
  // Only missiles and rockets take the target along.
  const bool guided = request.ammo->simulation == AmmoShotMissile || request.ammo->simulation == AmmoShotRocket;
  Object *missileTarget = guided ? request.target : nullptr;
  Ref<Shot> shot = NewShot(this, request.ammo, missileTarget, true, request.tracer);
  // A kind that makes no shot: nothing to place or register.
  if (!shot) return false;
  if (request.remoteShot) shot->SetLocal(false);

  shot->SetTransform(Matrix4P(LaunchFacingAlong(request.direction), Transform().FastTransform(request.position)));
  shot->SetSpeed(request.speed);
  if (GWorld) {
    GWorld->FastVehicles().Add(shot);
    if (request.speed.Size() >= LaunchSupersonicSpeed) GWorld->AddSupersonicObject(shot);
    if (request.flyBy) GWorld->AddPassingShot(shot);
    if (request.networkCreate && !GWorld->IsNetworkCreationSuppressed()) NetworkManager::GetInstance().CreateShot(shot);
  }

  const AIBrain *commander = CommanderUnit();
  const Target *assigned = commander ? commander->GetTargetAssigned() : nullptr;
  if (assigned && request.target && assigned->GetObject() == request.target)
    _lastShotAtAssignedTarget = Time(Glob().time);

  if (shotOut) *shotOut = shot.GetRef();
  context._weapons->_lastShot = SoftLink<Object>(shot.GetRef());
  SetRandomSeed();
  return true;
}

bool EntityAIFull::FireMissile(const TurretContext &context, int slot, const Vector3P &position,
                               const Vector3P &direction, const Vector3P &velocity, Object *target, bool remoteShot,
                               bool networkCreate, Ref<Entity> *shot) {
  SetNextFireTime(context);
  if (IsDead() || IsUpsideDown()) return false;
  LaunchRequest request;
  if (!request.Read(context, slot)) return false;
  if (IsShotDecidedElsewhere(context, slot) && !remoteShot) return true;

  request.position = position;
  request.direction = direction;
  request.speed = GetSpeed() + Transform().Rotate(velocity);
  request.target = target;
  request.remoteShot = remoteShot;
  request.networkCreate = networkCreate;
  if (!LaunchShot(request, shot)) return false;

  EntityAI *threatened = CastToEntityAI(target);
  if (threatened && threatened->HasEventHandler(EEIncomingMissile)) {
    const RString &ammo = request.ammo->GetName();
    threatened->OnEventTextObject(EEIncomingMissile, ammo, this);
    NetworkManager::GetInstance().IncomingMissile(threatened, ammo, this);
  }
  return true;
}

bool EntityAIFull::LaunchSpread(LaunchRequest &request, bool aiDispersion, Ref<Entity> *shotOut) {
  const TurretContext &context = *request.context;
  const MagazineSlot &slot = *request.magazineSlot;
  // The tracer rule counts the rounds before this shot is spent.
  request.tracer = IsTracerShot(*request.magazineType, request.magazine->GetAmmo());
  const float dispersion = slot._mode ? slot._mode->_dispersion : 0.0f;
  float x = LaunchBellDraw() * dispersion;
  float y = LaunchBellDraw() * dispersion;
  if (aiDispersion && slot._muzzle && !IsPlayerControlled()) {
    const AIBrain *gunner = GetGunnerBrain(context);
    const float ability = gunner ? gunner->GetInvSkill(LaunchDispersionAbilityKind) : 1.0f;
    float wideX, wideY;
    slot._muzzle->GetAIDispersion(wideX, wideY, ability);
    x *= wideX;
    y *= wideY;
  }
  request.direction = LaunchFacingAlong(request.direction) * Vector3P(x, y, 1);
  request.speed = request.direction * request.magazineType->GetConfiguredInitSpeed() + GetSpeed();
  request.flyBy = true;
  return LaunchShot(request, shotOut);
}

bool EntityAIFull::FireShell(const TurretContext &context, int slot, const Vector3P &position,
                             const Vector3P &direction, Object *target, bool remoteShot, bool networkCreate,
                             Ref<Entity> *shot) {
  if (IsDead() || IsUpsideDown()) return false;
  SetNextFireTime(context);
  LaunchRequest request;
  if (!request.Read(context, slot)) return false;
  if (IsShotDecidedElsewhere(context, slot) && !remoteShot) return true;
  request.position = position;
  request.direction = direction;
  request.target = target;
  request.remoteShot = remoteShot;
  request.networkCreate = networkCreate;
  return LaunchSpread(request, false, shot);
}

bool EntityAIFull::FireBullet(const TurretContext &context, int slot, const Vector3P &position,
                              const Vector3P &direction, Object *target, bool remoteShot, bool networkCreate,
                              Ref<Entity> *shot) {
  if (IsDead() || IsUpsideDown()) return false;
  LaunchRequest request;
  if (!request.Read(context, slot)) return false;
  SetNextFireTime(context);
  if (IsShotDecidedElsewhere(context, slot) && !remoteShot) return true;
  request.position = position;
  request.direction = direction;
  request.target = target;
  request.remoteShot = remoteShot;
  request.networkCreate = networkCreate;
  return LaunchSpread(request, true, shot);
}

// ---- the laser designator ----

bool EntityAIFull::ComputeLaserSpot(const TurretContext &context, int slot, Vector3P &start, Vector3P &spot) const {
  start = Transform().FastTransform(GetWeaponPosition(context, slot));
  Vector3P direction = GetWeaponDirection(context, slot);
  const float length = direction.Size();
  if (!(length > 0.0f) || !GLandscape) {
    spot = start;
    return false;
  }
  direction = direction * (1.0f / length);

  const float viewDistance = GViewDistance;
  Vector3P ground;
  const float along = GLandscape->IntersectWithGroundOrSea(&ground, start, direction, 0.0f,
                                                           viewDistance * LaserGroundReach);
  bool hit = along < viewDistance;
  if (hit) {
    spot = ground;
    spot[1] = GLandscape->SurfaceYAboveWater(ground.X(), ground.Z()) + LaserGroundLift;
  } else {
    spot = start + direction * viewDistance;
  }

  // An object on the way stops the laser; its own target never does.
  const Object *laser = context._weapons ? context._weapons->_laserTarget.GetLink() : nullptr;
  const LODShape *laserShape = laser ? laser->GetShape() : nullptr;
  CollisionBuffer hits;
  GLandscape->ObjectCollision(hits, this, laser, start, spot, LaserObjectRadius, IntersectFire, IntersectNone);
  const CollisionInfo *nearest = nullptr;
  for (int i = 0; i < hits.Size(); ++i) {
    const CollisionInfo &info = hits[i];
    const Object *object = info.object.GetRef();
    if (!object || object == laser) continue;
    if (laserShape && object->GetShape() == laserShape) continue;
    if (!nearest || info.under < nearest->under) nearest = &info;
  }
  if (nearest) {
    spot = nearest->pos - direction * LaserObjectPullBack;
    hit = true;
  }
  return hit;
}

void EntityAIFull::UpdateLaserTarget(const TurretContext &context, int slot) {
  WeaponsState *state = context._weapons;
  if (!state) return;
  Vector3P start, spot;
  if (!ComputeLaserSpot(context, slot, start, spot)) return;
  const Vector3P line = spot - start;
  const Matrix3P orientation = line.SquareSize() > LaserMinFacing2 ? LaunchFacingAlong(line) : M3Identity;
  const Matrix4P transform(orientation, spot);

  if (Object *existing = state->_laserTarget.GetLink()) {
    existing->Move(transform);
    return;
  }
  if (!GWorld) return;
  const AIBrain *gunner = GetGunnerBrain(context);
  const int side = gunner ? gunner->GetSide() : GetTargetSide();
  const char *typeName = side == 0 ? LaserTargetEast : side == 1 ? LaserTargetWest : LaserTargetOther;
  Ref<Entity> laser = GWorld->NewVehicleWithID(typeName);
  if (!laser) return;
  laser->SetTransform(transform);
  if (EntityAI *entity = CastToEntityAI(laser.GetRef())) entity->OnEventThis(EEInit);
  GWorld->AddVehicle(laser);
  NetworkManager::GetInstance().CreateVehicle(laser, LaunchVehiclesListCode, RString(), -1);
  state->_laserTarget = SoftLink<Object>(laser.GetRef());
}

void EntityAIFull::RemoveLaserTarget(const TurretContext &context) {
  WeaponsState *state = context._weapons;
  if (!state) return;
  if (Entity *laser = dynamic_cast<Entity *>(state->_laserTarget.GetLink())) laser->SetDelete();
  state->_laserTarget = SoftLink<Object>();
}
