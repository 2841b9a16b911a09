// The damage state of the object base: hits computed from ammunition
// values, their application where the object is local, repair, the
// destruction kinds with what each starts when the object is destroyed, and
// the destroy phase that poses a destroyed object.
#include "lib/Objects/objectDamage.hpp"

#include <algorithm>
#include <cmath>

#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Paths/operCache.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectDestroyAnim.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Changes of the damage smaller than this are ignored.
constexpr float DamageEpsilon = 1e-6f;
// The largest damage one hit can carry.
constexpr float MaxHitDamage = 2000.0f;
// An indirect hit adds nothing when its falloff at the surface times the
// value is at most this.
constexpr float MinIndirectDamage = 0.001f;
// Repair below this ends the destruction entity.
constexpr float SmokeRepairLimit = 0.9f;
// The two figures every caller here passes to DestroyEffects.
constexpr float DestroyFigureA = 0.05f, DestroyFigureB = 0.1f;
// The network id creator of static objects.
constexpr int32_t StaticCreator = 1;
// The list kind collapse and smoke entities are announced with.
constexpr int32_t AnnounceListKind = 1;
// The margin of the neighbour search around the object's radius.
constexpr float NeighbourMargin = 25.0f;

// Half the diagonal of the model's bounding box.
float BoxRadius(const LODShape &shape) { return (shape._minMax[1] - shape._minMax[0]).Size() * 0.5f; }

// (b / x)^4 beyond the range b, else 1.
float Falloff(float x, float b) {
  // Three quick steps of loss show the shape: at x = 2b a sixteenth remains, at x = 3b one part in
  // 81.
  if (x <= b) return 1.0f;
  const float q = b / x;
  const float q2 = q * q;
  return q2 * q2;
}

// Whether the object has a vehicle id (a non-negative ObjectId).
bool HasVehicleId(const ObjectId &id) { return id.Encode() >= 0; }

// Scales model-space y by k about baseY, then moves it by shift.
Matrix4P FlattenY(float k, float baseY, float shift) {
  Matrix4P m = MIdentity;
  // The point at baseY stays put when shift is 0: with k = 0.2 and baseY = -5, y = -5 stays -5 and
  // y = 5 becomes -3.
  m.Set(1, 1) = k;
  m.Set(1, 3) = baseY - k * baseY + shift;
  return m;
}

} // namespace

// ---- the record ---------------------------------------------------------------------

float Object::GetTotalDamage() const { return _damage ? _damage->total : 0.0f; }

float Object::GetDamage() const { return std::min(GetTotalDamage(), 1.0f); }

// The comparison uses the capped damage, so with a total of 3 a call with 1 changes nothing and
// the total stays 3. A value of 0 or less frees the whole record, hit marks and entity link
// included.
void Object::SetDamageValue(float x) {
  if (std::fabs(x - GetDamage()) < DamageEpsilon) return;
  if (x > 0)
    Damage().total = x;
  else
    _damage.reset();
}

// Creates the record on demand, so code that only wants to read should test _damage or use
// GetTotalDamage instead.
ObjectDamage &Object::Damage() {
  if (!_damage) _damage = std::make_unique<ObjectDamage>();
  return *_damage;
}

// Marks are kept oldest first, and the oldest go when the engine's limit is reached. The size must
// not be 0, since its inverse square is stored: 0.5 is kept as 4.
void Object::AddHitMark(const Vector3P &position, float size) {
  int maxMarks = GEngine ? GEngine->GetMaxHitMarks() : 0;
  if (maxMarks <= 0) return;
  AutoArray<ObjectHitMark> &marks = Damage().hitMarks;
  while (marks.Size() >= maxMarks) marks.Delete(0);
  marks.Add(ObjectHitMark{position, 1.0f / (size * size)});
}

void Object::SetCanSmoke(bool canSmoke) {
  if (canSmoke)
    _flags |= FlagCanSmoke;
  else
    _flags &= uint8_t(~FlagCanSmoke);
}

void Object::SetIsDestroyed(bool destroyed) {
  if (destroyed)
    _flags |= FlagIsDestroyed;
  else
    _flags &= uint8_t(~FlagIsDestroyed);
}

Entity *Object::GetDestructionEntity() const { return _damage ? _damage->destructionEntity.GetLink() : nullptr; }

// Clearing the smoke flag makes CanSmoke fail from now on, so a second destruction does not start
// another effect. The repair paths set the flag again.
void Object::SetDestructionEntity(Entity *entity) {
  Damage().destructionEntity = entity;
  SetCanSmoke(false);
}

void Object::RemoveDestructionEntity() {
  if (Entity *entity = GetDestructionEntity()) entity->SetDelete();
}

// ---- queries ------------------------------------------------------------------------

void Object::Remove() { FailedCheck(ObjectSource::File, ObjectSource::RemoveLine, ObjectSource::RemoveMessage); }

// A cleared smoke flag counts as changed state, because it means a destruction entity was once
// attached.
bool Object::MustBeSaved() const {
  if (GetIsDestroyed() || !GetCanSmoke() || GetTotalDamage() > 0) return true;
  return HasVehicleId(_objId);
}

// Tells whether the phase is baked into _transform itself. With a destroy animation
// SetDestroyPhase leaves the transform alone, so there is nothing to undo there.
bool Object::HasDestroyTransform() const {
  if (_destroyPhase == 0 || GetDestroyAnimation()) return false;
  return _destrType == DestructBuilding || _destrType == DestructTree || _destrType == DestructTent;
}

// An object whose centre of mass lies below sea level gives no smoke, whatever its flag says.
bool Object::CanSmoke() const {
  if (_shape && GLandscape && COMPosition().Y() < GLandscape->GetSeaLevel()) return false;
  return GetCanSmoke();
}

const EntityType *Object::GetDestructionEffectsType() const {
  const EntityType *type = GetType();
  return type && type->GetDestructionEffects().Size() > 0 ? type : nullptr;
}

void Object::GetDestroySound(SoundPars &pars) const {
  const bool tree = _destrType == DestructTree || _destrType == DestructTent;
  ParamEntryPtr sound = Pars() >> "CfgDestroy" >> (tree ? "TreeHit" : "BuildingHit") >> "sound";
  if (sound) (void)LoadSoundPars(pars, *sound);
}

// ---- hits ---------------------------------------------------------------------------

void Object::DirectHit(DamageResult &result, const Vector3P &position, float value, float radius,
                       const RString &ammo, const Vector3P &direction) {
  if (IsKindOf(ShotClassToken)) LogReportLine("Damaged shot %s", GetDebugName().Data());

  // The difficulty's armour for the player's own vehicle and its group's.
  const Config &config = Glob().config;
  // The coefficients divide the value, so 2 halves the hit. The player's own vehicle is tested
  // first and never gets the group's coefficient as well.
  if (config.IsEnabled(DTArmor) && GWorld) {
    const EntityAI *player = CastToEntityAI(GWorld->GetPlayerOn());
    if (const AIBrain *brain = player ? player->GetBrain() : nullptr) {
      const DifficultySettings &settings = config.GetDifficultySettings();
      if (brain->GetVehicle() == this) {
        value /= settings.myArmorCoef;
      } else if (const AIGroup *group = brain->GetGroup()) {
        for (int i = 0; i < group->NUnits(); ++i) {
          // Several units can sit in one vehicle; the break after the first match keeps the
          // coefficient from being applied once for each of them.
          if (group->GetUnit(i)->GetVehicle() != this) continue;
          value /= settings.groupArmorCoef;
          break;
        }
      }
    }
  }

  // The callers that scale by inverse armour are undone here, so DistributeHit gets the strength
  // before armour, while the share it returns scales the armoured value.
  const float share = DistributeHit(result, position, GetArmor() * value, radius);
  const float v = std::min(share * value, MaxHitDamage);
  const float boxRadius = _shape ? BoxRadius(*_shape) : 0.0f;
  // The position is in model space, so its length is the distance from the model's origin.
  const float d = position.Size();
  // The sign of the radius selects the kind of hit: positive is the range of an indirect hit,
  // negative is the size of a direct hit as DirectHitAt passes it.
  if (radius > 0) {
    // The falloff is sampled at the near side, the centre and the far side of the model, each
    // weighing 0.33. With a box radius of 2, a range of 4 and d = 6 the samples are 1, 0.198 and
    // 0.063, giving about 0.42 v.
    const float f1 = Falloff(std::max(d - boxRadius, 0.0f), radius);
    if (f1 * v <= MinIndirectDamage) return;
    result.total += v * 0.33f * (f1 + Falloff(d, radius) + Falloff(d + boxRadius, radius));
  } else if (radius == 0) {
    FailedCheck(ObjectSource::DamageFile, ObjectSource::ObsoleteHitLine, ObjectSource::ObsoleteHitMessage);
    if (boxRadius <= 2 * v) {
      result.total += v;
    } else {
      // A box larger than 2v takes a reduced share: v = 1 against a box radius of 4 gives q = 0.5
      // and adds 0.25.
      const float q = 2 * v / boxRadius;
      result.total += v * q * q;
    }
  } else {
    // A model whose box is a point (or so small that the ratio overflows)
    // takes the plain value rather than an infinite damage.
    const float q = radius / boxRadius;
    // Squaring drops the negative sign. A radius of -0.54 against a box radius of 2.7 gives 0.04,
    // so a small shot hardly hurts a large model.
    const float q2 = q * q;
    result.total += boxRadius > 0 && std::isfinite(q2) ? v * q2 : v;
  }
}

void Object::HitBy(DamageResult &result, EntityAI *owner, float amount, const Vector3P &position) {
  // The model defines no damage coefficient of its own: 1.
  constexpr float DamageCoef = 1.0f;
  // An amount of 0.5 with an inverse armour of 0.01 gives 0.05, which is applied; results up to
  // 0.01 are dropped as too small.
  const float a = DamageCoef * GetInvArmor() * amount * 10.0f;
  if (a > 0.01f) ApplyHit(result, nullptr, owner, position, a, _shape ? 0.3f * GetRadius() : 0.0f);
}

// The strength goes on as given, without the armour scaling of the other overload, so the caller
// must have done it.
void Object::HitBy(DamageResult &result, EntityAI *owner, const Vector3P &position, float strength, float radius) {
  ApplyHit(result, nullptr, owner, position, strength, radius);
}

// Only adds to the result; nothing changes on the object until DoDamage receives it. A hit is
// counted where its shot is local or, without a shot, where its owner is; with neither it always
// counts.
void Object::ApplyHit(DamageResult &result, Entity *shot, EntityAI *owner, const Vector3P &position, float value,
                      float radius) {
  RString ammo;
  Vector3P direction;
  if (shot) {
    if (!shot->IsLocal()) return;
    if (const EntityType *type = shot->GetType()) ammo = type->GetName();
    direction = -shot->GetTransform().Direction();
  } else {
    if (owner && !owner->IsLocal()) return;
    // Without a shot the direction is that from the object's origin to the hit point, turned into
    // world space.
    direction = _transform.Rotate(position);
  }
  DirectHit(result, position, value, radius, ammo, direction);
}

void Object::DirectHitAt(DamageResult &result, Entity *shot, EntityAI *owner, const Vector3P &position, float x) {
  // Written as !(x > 0) so that a value that is not a number is rejected too. A shape is required
  // because a direct hit is measured against the model's box.
  if (!(x > 0) || _type == Temporary || _type == TypeTempVehicle || _destrType == DestructNo || !_shape) return;
  const Vector3P model = GetInvTransform().FastTransform(position);
  // The negative radius marks the hit as direct for DirectHit. It grows with the square root of x,
  // so x = 4 gives -0.54, and its square there grows in proportion to x.
  ApplyHit(result, shot, owner, model, x * GetInvArmor(), -(0.27f * std::sqrt(x)));
}

void Object::IndirectHitAt(DamageResult &result, Entity *shot, EntityAI *owner, const Vector3P &position, float x,
                           float range) {
  // Unlike a direct hit this needs no shape: DirectHit then uses a box radius of 0 and all three
  // samples coincide.
  if (!(x > 0) || _type == Temporary || _type == TypeTempVehicle || _destrType == DestructNo) return;
  const Vector3P model = GetInvTransform().FastTransform(position);
  ApplyHit(result, shot, owner, model, x * GetInvArmor(), range);
}

void Object::LocalHit(EntityAI *owner, float amount, const Vector3P &position) {
  if (!IsLocal()) return;
  DamageResult result;
  HitBy(result, owner, amount, position);
  DoDamage(result, owner, RString());
}

// ---- applying damage ----------------------------------------------------------------

void Object::DoDamage(DamageResult &result, EntityAI *killer, const RString &ammo) {
  // A result with part hits but no total still has to go through, so both must be empty for an
  // early return.
  if ((!(result.total > 0) && result.hits.Size() == 0) || _destrType == DestructNo) return;
  NetworkManager &network = NetworkManager::GetInstance();
  // Where the object is not local nothing is changed here; the request goes to the network and the
  // function ends.
  if (!IsLocal()) {
    network.AskForApplyDoDamage(this, killer, result, ammo);
    return;
  }
  // Taken before the damage is applied, so that the destruction of a static object is reported
  // only by the hit that causes it and not by later hits on the ruin.
  const bool wasDestroyed = IsDestroyed();
  ApplyDamageResult(result, killer, ammo);
  if (GetNetworkId().creator != StaticCreator) return;
  network.AskForApplyDoDamage(this, killer, result, ammo);
  if (!wasDestroyed && IsDestroyed()) network.StaticObjectDestructed(this, 0);
}

void Object::ApplyDamageResult(DamageResult &result, EntityAI *killer, const RString &ammo) {
  if (!IsLocal())
    FailedAssertion(ObjectSource::DamageFile, ObjectSource::ApplyDamageLocalLine,
                    ObjectSource::ApplyDamageLocalExpression);
  // OnDamaged needs the state from before the hit, and DestroyEffects must run just once, on the
  // change from intact to destroyed.
  const bool wasDestroyed = IsDestroyed();
  AddDamage(result, killer, ammo);
  OnDamaged(killer, result.total, ammo, wasDestroyed);
  if (!wasDestroyed && IsDestroyed()) DestroyEffects(killer, GetTotalDamage(), DestroyFigureA, DestroyFigureB);
}

void Object::SetDamageWithEffects(float x) {
  const bool wasDestroyed = IsDestroyed();
  // The entity is reached through the damage record, which is freed when the damage returns to 0.
  // Ruins and entity must therefore be removed before SetDamage.
  if (wasDestroyed && x < 1) {
    Entity *entity = GetDestructionEntity();
    if (IExplosion *explosion = entity ? entity->GetExplosion() : nullptr) explosion->RemoveRuins();
    RemoveDestructionEntity();
  }
  SetDamage(x);
  // Tests the stored total rather than x, so flags and pose are reset only if the object really
  // came back below 1.
  if (wasDestroyed && GetTotalDamage() < 1) {
    SetIsDestroyed(false);
    SetCanSmoke(true);
    SetDestroyPhase(0);
  } else if (!wasDestroyed && IsDestroyed()) {
    // No attacker is known on this path, so an object with a vehicle id is passed as its own
    // killer if it is an EntityAI.
    EntityAI *killer = HasVehicleId(_objId) ? DynCastEntityAI(this) : nullptr;
    DestroyEffects(killer, x, DestroyFigureA, DestroyFigureB);
  }
}

void Object::RequestSetDamage(float x) {
  if (IsLocal())
    SetDamageWithEffects(x);
  else
    NetworkManager::GetInstance().AskForSetDamage(this, x);
}

// ---- repair -------------------------------------------------------------------------

void Object::Repair(float amount) {
  // A negative amount adds damage and is let through even for an undamaged object.
  if (GetTotalDamage() <= 0 && !(amount < 0)) return;
  ObjectDamage &damage = Damage();
  float total = damage.total - amount;
  if (total < DamageEpsilon) total = 0;
  // The cap comes after the subtraction: a total of 3 repaired by 0.5 ends at 1, not at 0.5.
  total = std::min(total, 1.0f);
  damage.total = total;
  // The destruction entity is ended before a record that reaches 0 goes,
  // so that a full repair does not leave it burning unreferenced.
  if (total < SmokeRepairLimit) {
    RemoveDestructionEntity();
    SetCanSmoke(true);
  }
  // The local reference damage points into this record and must not be used after the reset.
  if (!(total > 0)) _damage.reset();
  SetIsDestroyed(false);
  SetDestroyPhase(0);
}

void Object::RepairAll() {
  _damage.reset();
  SetCanSmoke(true);
  SetIsDestroyed(false);
  SetDestroyPhase(0);
}

// ---- destruction effects ------------------------------------------------------------

void Object::RegisterDestructionEntity(Entity *entity) const {
  // DestroyEffects creates the effects of static objects even where they are not local, so they
  // are not announced as well.
  if (GetNetworkId().creator == StaticCreator) return;
  NetworkManager::GetInstance().CreateVehicle(entity, AnnounceListKind, RString(), -1);
}

// The world's list keeps the entity after the local reference goes; the caller gets a plain
// pointer it does not own. Unlike smoke, a collapse is not linked in the damage record.
Entity *Object::CreateCollapseEntity(float duration) {
  Ref<ObjectDestructed> entity = new ObjectDestructed(this, duration);
  entity->SetPosition(GetPosition());
  if (GWorld) GWorld->Animals().Add(entity);
  return entity.GetRef();
}

// Returns false when the type lists no effects, which lets the engine and wreck case fall back to
// plain smoke. On success the object can no longer smoke, since the entity is linked to it.
bool Object::CreateDestructionEffects(EntityAI *killer, bool finish) {
  const EntityType *type = GetDestructionEffectsType();
  if (!type) return false;
  const DestructionFigures figures = DestructionEffectFigures(GetExplosives(), GetRadius());
  Ref<DestructionEffects> effects = new DestructionEffects(type->GetDestructionEffects(), killer, this, figures);
  effects->SetPosition(GetPosition());
  if (GWorld) GWorld->Animals().Add(effects);
  SetDestructionEntity(effects);
  RegisterDestructionEntity(effects);
  if (finish) effects->FinishNow();
  return true;
}

void Object::DestroyEffects(EntityAI *killer, float damage, float figureA, float figureB) {
  const float r = Landscape::RandomForObject(this, 0);
  const bool isStatic = GetNetworkId().creator == StaticCreator;
  Entity *destruction = GetDestructionEntity();
  // An attached explosion already shows the destruction, so buildings, engines and wrecks start
  // nothing more. Each break leaves only the switch, and the neighbours are still told.
  const bool exploding = destruction && destruction->GetExplosion();
  ObjectDestroyAnim *animation = GetDestroyAnimation();
  switch (_destrType) {
  case DestructBuilding:
  case DestructDefault: {
    if (exploding) break;
    if (CanSmoke() && GetDestructionEffectsType()) {
      // The break below applies even where nothing is created here, so a building with configured
      // effects never gets the plain collapse in addition.
      if (IsLocal() || isStatic) CreateDestructionEffects(killer, false);
      break;
    }
    float duration;
    if (animation) {
      duration = animation->GetTime(r * r);
    } else {
      // The duration grows with the root of the height of the object's top above ground. A top 9
      // above ground with r = 0.5 gives 3 * 0.8 * 0.44, about 1.06.
      const Vector3P position = GetPosition();
      const float ground = GLandscape ? GLandscape->SurfaceY(position.X(), position.Z()) : 0.0f;
      // An object sunk below the ground collapses at once.
      duration = std::sqrt(std::max(position.Y() + GetRadius() - ground, 0.0f)) * (0.8f * r + 0.4f) * 0.44f;
    }
    Entity *collapse = CreateCollapseEntity(duration);
    if (IsLocal()) RegisterDestructionEntity(collapse);
    break;
  }
  case DestructEngine:
  case DestructWreck: {
    if (!CanSmoke() || exploding || !(IsLocal() || isStatic)) break;
    if (!CreateDestructionEffects(killer, false)) {
      // The limits keep tiny and huge objects plausible: a radius of 0.3 is raised to 0.25 in both
      // sizes, while a radius of 12 gives 2 for the first and 4 for the second, before the random
      // spread of 0.8 to 1.2.
      const float third = GetRadius() / 3.0f;
      const float size1 = std::clamp(third, 0.25f, 2.0f) * (0.8f + 0.4f * GRandGen.NextFloat());
      const float size2 = std::clamp(third, 0.25f, 4.0f) * (0.8f + 0.4f * GRandGen.NextFloat());
      const float c = 0.8f + 0.4f * GRandGen.NextFloat();
      const float shade = 0.8f + 0.4f * GRandGen.NextFloat();
      const Vector3P modelPoint = _shape ? _shape->_centerOfMass : VZero;
      ParamEntryPtr cloudlet = Pars() >> "CfgCloudlets" >> "DestructedEngineSmoke";
      Ref<SmokeSourceOnVehicle> smoke = new SmokeSourceOnVehicle(cloudlet, size1, size2, killer, this, modelPoint);
      // One random factor scales all three times, so their ratio of 1 to 6 to 6 is kept.
      smoke->SetTimes(c, 6 * c, 6 * c);
      smoke->SmokeSource::SetColor(Color(0.15f * shade, 0.15f * shade, 0.1f * shade, 1.0f));
      smoke->SetPosition(COMPosition());
      if (GWorld) GWorld->Animals().Add(smoke);
      SetDestructionEntity(smoke);
      RegisterDestructionEntity(smoke);
    }
    Entity *collapse = CreateCollapseEntity(animation ? animation->GetTime(r) : 0.5f);
    // No test for a local object is needed: the case is entered only for local or static ones, and
    // the static ones are skipped inside the call.
    RegisterDestructionEntity(collapse);
    break;
  }
  case DestructTree:
  case DestructTent: {
    Entity *collapse = CreateCollapseEntity(_destrType == DestructTree ? 1.5f : 0.75f);
    if (IsLocal()) RegisterDestructionEntity(collapse);
    break;
  }
  default: break;
  }

  // The neighbours, always last.
  if (!GLandscape) return;
  const Vector3P position = GetPosition();
  const float radius = GetRadius();
  int xMin, xMax, zMin, zMax;
  // A neighbour's own radius is known only once it is met, so the rectangle is widened by a margin
  // that covers neighbours with a radius of up to 25.
  PosRadiusRectangle(*GLandscape, xMin, xMax, zMin, zMax, position, radius + NeighbourMargin);
  for (int z = zMin; z <= zMax; ++z) {
    for (int x = xMin; x <= xMax; ++x) {
      const ObjectListFull *list = GLandscape->GetObjectList(x, z);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) {
        Object *object = (*list)[i];
        if (!object || object == this) continue;
        const float reach = radius + object->GetRadius();
        if ((object->GetPosition() - position).SquareSize() <= reach * reach) object->OnNeighbourDestroyed();
      }
    }
  }
}

// ---- destroy phase ------------------------------------------------------------------

void Object::SetDestroyPhase(int phase) {
  // The pose is changed relative to the one already in _transform, so _destroyPhase must always
  // name the phase that transform holds. Setting either alone would distort the object at the next
  // change.
  if (phase == _destroyPhase) return;
  // An animated object is posed by its bones when needed, so here only the number is kept.
  if (GetDestroyAnimation() || !_shape) {
    _destroyPhase = uint8_t(phase);
    return;
  }
  const float p = float(phase) * (1.0f / 255.0f), q = float(_destroyPhase) * (1.0f / 255.0f);
  const Vector3P base = -_shape->_boundingCenter;
  Matrix4P transform = _transform;
  bool changed = true;
  switch (_destrType) {
  case DestructBuilding: {
    const float height = _shape->_minMax[1].Y() + _shape->_boundingCenter.Y();
    // The height shrinks to a fifth at full phase and never to 0, so the pose can always be
    // inverted.
    const float scaleP = 1.0f - 0.8f * p, scaleQ = 1.0f - 0.8f * q;
    // Undo the q pose (flattened, then lowered), then apply the p pose.
    const Matrix4P undo = FlattenY(1.0f / scaleQ, base.Y(), 0.0f) * FlattenY(1.0f, 0.0f, 0.3f * q * height);
    // Flattening acts first, then the lowering. For a height of 10 at p = 1 the top comes down to
    // 2 above the base and then sinks by 3, ending 1 below it.
    const Matrix4P pose = FlattenY(1.0f, 0.0f, -0.3f * p * height) * FlattenY(scaleP, base.Y(), 0.0f);
    transform = _transform * (undo * pose);
    break;
  }
  case DestructTree: {
    constexpr float HalfPi = 1.57079632679f;
    // Turns about one axis add up, so the difference of the two angles is enough. From upright, p
    // = 0.5 gives about 64 degrees and p = 1 the full 90: the fall is fast at first and eases out.
    const float angle = HalfPi * (std::sin(p * HalfPi) - std::sin(q * HalfPi));
    Matrix4P rotation;
    rotation.SetRotationX(angle);
    Matrix4P toBase = MIdentity, fromBase = MIdentity;
    toBase.SetPosition(base);
    fromBase.SetPosition(-base);
    // Read from the right: move the base to the origin, turn, move back. Without the shifts the
    // tree would turn about its model origin.
    transform = _transform * (toBase * rotation * fromBase);
    break;
  }
  case DestructTent: {
    const Vector3P worldBase = _transform.FastTransform(base);
    const Vector3P position = GetPosition();
    float slopeX = 0, slopeZ = 0;
    if (GLandscape) GLandscape->SurfaceYExt(position.X(), position.Z(), &slopeX, &slopeZ);
    // Heights above the sloped ground through the base point are scaled.
    const float k = (1.0f - 0.9f * p) / (1.0f - 0.9f * q);
    Matrix4P flatten = MIdentity;
    // A point on the ground plane keeps its height, because the slope terms give back what k takes
    // away. From phase 0 to 1, k is 0.1, so a point 2 above the plane ends 0.2 above it.
    flatten.Set(1, 0) = slopeX * (1.0f - k);
    flatten.Set(1, 1) = k;
    flatten.Set(1, 2) = slopeZ * (1.0f - k);
    Matrix4P toBase = MIdentity, fromBase = MIdentity;
    toBase.SetPosition(worldBase);
    fromBase.SetPosition(-worldBase);
    // Multiplied from the left, since the ground slope is given in world space; the other two
    // kinds work in model space from the right.
    transform = toBase * flatten * fromBase * _transform;
    break;
  }
  default: changed = false; break;
  }
  if (changed) {
    SetTransformGeneral(transform);
    // The stored scale and the cached shadows belong to the old pose and have to follow the new
    // transform.
    _scale = transform.DirectionAside().Size();
    if (GScene) GScene->ForgetShadows(this);
  }
  _destroyPhase = uint8_t(phase);
}

void Object::SetDestroyed(float fraction) {
  // A fraction from a peer that is not finite has no phase.
  if (!std::isfinite(fraction)) return;
  // Clamped before the conversion, since a float outside the int range must not be converted. A
  // fraction of 0.001 rounds to phase 0 and counts as intact, 0.002 rounds to 1 and counts as
  // destroyed.
  const int phase = int(std::clamp(std::round(fraction * 255.0f), 0.0f, 255.0f));
  SetDestroyPhase(phase);
  const bool destroyed = phase > 0;
  // Must be read before the flag is overwritten, as the path cache is touched only when the state
  // flips.
  const bool changed = destroyed != GetIsDestroyed();
  SetIsDestroyed(destroyed);
  if (!changed || _type != Primary || !GLandscape) return;
  OperCache *cache = GLandscape->GetOperCache();
  if (!cache) return;
  const float invGrid = GLandscape->GetInvLandGrid();
  const Vector3P position = GetPosition();
  // Gives the index of the cell holding the position: with a grid of 50, x = 120 gives 2.4 - 0.5 =
  // 1.9, rounded to 2. The fields of this cell and its eight neighbours are dropped, since the
  // object may reach over a cell border.
  const int x = int(std::nearbyint(position.X() * invGrid - 0.5f));
  const int z = int(std::nearbyint(position.Z() * invGrid - 0.5f));
  for (int dz = -1; dz <= 1; ++dz)
    for (int dx = -1; dx <= 1; ++dx) cache->RemoveField(cache->FindField(x + dx, z + dz));
}
