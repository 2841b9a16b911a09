// The hit points of an entity: a damage per hit point of the type beside the
// object's total damage, how a hit is spread over them, what a destroyed
// hit point starts (its fire and smoke), and how repair and changes of the
// total reach them.
#include <algorithm>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Objects/collisionLevel.hpp"
#include "lib/World/world.hpp"

namespace {

// The game time before every other but the smallest 32-bit value: a hit
// effect started with it is due at once.
constexpr int32_t EarliestEffectTime = -2147483647;
// Hit damage below this is not worth adding to a result.
constexpr float MinHitPartDamage = 0.0001f;

// The total damage as it counts for every hit point: 0 up to 0.8, then
// rising to 1 at a total of 1 (a little above 1 at and beyond it).
float MappedTotalDamage(float total) {
  if (!(total >= 0.8f)) return 0.0f;
  return (std::min(total, 1.0f) - 0.8f) * Entity::TotalToHitScale;
}

// The result's entry of a hit point, the entries before it made 0 first.
float &HitEntry(DamageResult &result, int index) {
  const int old = result.hits.Size();
  if (old <= index) {
    result.hits.Resize(index + 1);
    for (int i = old; i <= index; ++i) result.hits[i] = 0;
  }
  return result.hits[index];
}

// The share of a hit at squared distance d within squared radius r2.
float HitFalloff(float d, float r2) {
  if (!(d > r2)) return 1.0f;
  const float q = r2 / d;
  return q * q;
}

} // namespace

// ---- effects of a destroyed hit point ---------------------------------------------

Ref<DestructionEffects> HitPoint::CreateHitEffects(Entity *entity, EntityAI *killer) const {
  if (destructionEffects.Size() == 0 || !entity) return nullptr;
  LODShape *model = entity->GetShape();
  if (!model) return nullptr;
  const int hitLevel = model->SpecialIndex(SLHitpoints);
  if (hitLevel < 0) {
    FailedAssertion(EntitySource::File, EntitySource::HitLevelLine, EntitySource::HitLevelExpression);
    return nullptr;
  }
  if (hitLevel == 0) return nullptr;
  // The box of the selection's points: its middle is the centre of the
  // effects, half its diagonal their size.
  float size = 0;
  Vector3P centre = VZero;
  {
    ShapeUsedLock level(model, hitLevel);
    if (level && selection >= 0 && selection < level->NNamedSel()) {
      const WeightedSelection &points = level->NamedSel(selection).Vertices();
      Vector3P min(0, 0, 0), max(0, 0, 0);
      bool any = false;
      for (int i = 0; i < points.Size(); ++i) {
        const int vertex = points[i];
        if (vertex < 0 || vertex >= level->NVertex()) continue;
        const Vector3P &p = level->Pos(vertex);
        if (!any) {
          min = max = p;
          any = true;
        } else {
          min.MinWith(p);
          max.MaxWith(p);
        }
      }
      if (any) {
        centre = (min + max) * 0.5f;
        size = (max - min).Size() * 0.5f;
      }
    }
  }
  size = std::max(size, 0.5f);
  const float radius = model->_boundingSphere;
  const float relative = radius > 0 ? std::min(size / radius, 1.0f) : 1.0f;
  const DestructionFigures figures = DestructionEffectFigures(relative * entity->GetExplosives(), size);
  return new DestructionEffects(destructionEffects, killer, entity, figures, &centre);
}

// ---- effective damage -------------------------------------------------------------

float Entity::GetHitPartDamage(int index) const {
  float damage = MappedTotalDamage(GetTotalDamage());
  if (index >= 0 && index < _hit.Size()) damage = std::max(damage, _hit[index]);
  return std::min(damage, 1.0f);
}

bool Entity::IsHitPartDestroyed(int index) const {
  float damage = MappedTotalDamage(GetTotalDamage());
  if (index >= 0 && index < _hit.Size()) damage = std::max(damage, _hit[index]);
  return damage >= 0.9f;
}

Entity *Entity::GetHitEffect(int index) const {
  return index >= 0 && index < _hitEffects.Size() ? _hitEffects[index].GetLink() : nullptr;
}

// ---- setting a hit point ----------------------------------------------------------

void Entity::SetHitPartDamage(EntityAI *killer, int index, float value, bool notify) {
  // An index from another type's result or from a peer may lie outside.
  if (index < 0 || index >= _hit.Size()) return;
  value = std::min(value, 1.0f);
  if (!notify) {
    _hit[index] = value;
    return;
  }
  const float before = GetHitPartDamage(index);
  _hit[index] = value;
  const float after = GetHitPartDamage(index);
  if ((before < 0.5f && after >= 0.5f) || (before < 0.7f && after >= 0.7f)) OnHitPointDamaged(index, killer);
  if (before < 1.0f && after >= 1.0f) HitPointDestroyed(killer, index);
}

void Entity::HitPointDestroyed(EntityAI *killer, int index) {
  const EntityType *type = GetType();
  if (!type || index < 0 || index >= type->GetHitPoints().Size() || index >= _hitEffects.Size()) return;
  Ref<DestructionEffects> effects = type->GetHitPoints()[index].CreateHitEffects(this, killer);
  if (!effects) return;
  effects->SetPosition(GetPosition());
  if (GWorld) GWorld->Animals().Add(effects);
  _hitEffects[index] = SoftLink<Entity>(effects.GetRef());
  effects->StartAt(EarliestEffectTime);
}

void Entity::UpdateDependentHitPoints(EntityAI *killer) {
  const EntityType *type = GetType();
  if (!type) return;
  const AutoArray<HitPoint> &points = type->GetHitPoints();
  // The inputs of "depends": "Total", then every hit point's damage.
  AutoArray<float, MemAllocLocal<float, 32>> values;
  values.Resize(points.Size() + 1);
  values[0] = std::min(GetTotalDamage(), 1.0f);
  for (int i = 0; i < points.Size(); ++i) values[i + 1] = i < _hit.Size() ? _hit[i] : 0.0f;
  const int count = std::min(points.Size(), _hit.Size());
  for (int i = 0; i < count; ++i) {
    if (!points[i].hasDependency) continue;
    float value = 0;
    (void)points[i].dependency.Evaluate(value, values.Data(), values.Size());
    if (!(value > _hit[i])) continue;
    SetHitPartDamage(killer, i, value, true);
    values[i + 1] = _hit[i];
  }
}

// ---- spreading a hit --------------------------------------------------------------

float Entity::DamageByComponent(DamageResult &result, int component, float value) {
  const EntityType *type = GetType();
  if (!type) return 1.0f;
  const AutoArray<HitPoint> &points = type->GetHitPoints();
  for (int i = 0; i < points.Size(); ++i) {
    const HitPoint &point = points[i];
    bool owns = false;
    for (int c = 0; c < point.convexComponents.Size() && !owns; ++c) owns = point.convexComponents[c] == component;
    if (!owns) continue;
    const float damage = point.invArmor * value;
    if (damage > MinHitPartDamage) HitEntry(result, i) += damage;
    return point.passThrough;
  }
  return 1.0f;
}

float Entity::DistributeHit(DamageResult &result, const Vector3P &position, float value, float radius) {
  const EntityType *type = GetType();
  LODShape *model = GetShape();
  const int hitLevel = model ? model->SpecialIndex(SLHitpoints) : -1;
  if (!type || hitLevel < 0) return 1.0f;
  CollisionLevelScope scope(*this, hitLevel, nullptr);
  const Shape *level = scope.Level();
  if (!level) return 1.0f;
  if (radius < 0) radius = -radius * 0.25f;
  const float r2 = radius * radius;
  const AutoArray<HitPoint> &points = type->GetHitPoints();
  for (int i = 0; i < points.Size(); ++i) {
    const HitPoint &point = points[i];
    if (point.selection < 0 || point.selection >= level->NNamedSel()) continue;
    const WeightedSelection &vertices = level->NamedSel(point.selection).Vertices();
    float dMin = 0, dMax = 0, dSum = 0;
    int n = 0;
    for (int k = 0; k < vertices.Size(); ++k) {
      const int vertex = vertices[k];
      if (vertex < 0 || vertex >= level->NVertex()) continue;
      const float d = (scope.Pos(vertex) - position).SquareSize();
      dMin = n == 0 ? d : std::min(dMin, d);
      dMax = n == 0 ? d : std::max(dMax, d);
      dSum += d;
      ++n;
    }
    if (n == 0) continue;
    const float dMean = dSum / float(n);
    const float factor = value * point.invArmor *
                         (HitFalloff(dMin, r2) + HitFalloff(dMean, r2) + HitFalloff(dMax, r2)) * 0.33333334f;
    if (factor >= MinHitPartDamage) HitEntry(result, i) += factor;
  }
  return type->GetInvArmorStructural();
}

// ---- applying damage --------------------------------------------------------------

void Entity::AddDamage(DamageResult &result, EntityAI *killer, const RString &ammo) {
  const float old = GetTotalDamage();
  bool changed = false;
  const float total = HandleDamage(-1, old + result.total, killer, ammo, changed);
  if (changed) {
    DamageResult filtered = result;
    filtered.total = std::max(total, old) - old;
    ObjectTyped::AddDamage(filtered, killer, ammo);
  } else {
    ObjectTyped::AddDamage(result, killer, ammo);
  }
  // A total that crossed 1 above is the caller's to answer
  // (Object::ApplyDamageResult); only a later crossing is answered here.
  const bool wasDestroyed = IsDestroyed();
  // A result computed for another type, or received from a peer, may hold
  // more entries than the entity has hit points: those are skipped.
  const int count = std::min(result.hits.Size(), _hit.Size());
  for (int i = 0; i < count; ++i) {
    bool hitChanged = false;
    const float damage = HandleDamage(i, _hit[i] + result.hits[i], killer, ammo, hitChanged);
    SetHitPartDamage(killer, i, std::max(damage, _hit[i]), true);
  }
  AfterDamage();
  if (!wasDestroyed && IsDestroyed()) DestroyEffects(killer, GetTotalDamage(), 0.05f, 0.1f);
  UpdateDependentHitPoints(killer);
}

void Entity::SetDamage(float damage) {
  for (int i = 0; i < _hit.Size(); ++i) _hit[i] = damage;
  ObjectTyped::SetDamage(damage);
  UpdateDependentHitPoints(nullptr);
}

namespace {

// Ends the effect entity of a link and clears the link.
void EndHitEffect(SoftLink<Entity> &link) {
  if (Entity *effect = link.GetLink()) effect->SetDelete();
  link = SoftLink<Entity>();
}

} // namespace

void Entity::Repair(float amount) {
  ObjectTyped::Repair(amount);
  const float total = std::min(GetTotalDamage(), 1.0f);
  for (int i = 0; i < _hit.Size(); ++i) _hit[i] = std::min(_hit[i], total);
  for (int i = 0; i < _hitEffects.Size(); ++i)
    if (i >= _hit.Size() || _hit[i] < 1.0f) EndHitEffect(_hitEffects[i]);
}

void Entity::RepairAll() {
  ObjectTyped::RepairAll();
  if (const EntityType *type = GetType()) {
    const AnimationSourceArray &sources = type->GetAnimationSources();
    for (int i = 0; i < sources.Size(); ++i)
      if (sources[i]) sources[i]->Init(this);
  }
  for (int i = 0; i < _hit.Size(); ++i) _hit[i] = 0;
  for (int i = 0; i < _hitEffects.Size(); ++i) EndHitEffect(_hitEffects[i]);
}
