// What a hit causes: direct and indirect damage with the shove of the
// blast, the explosion, the reactions of AI units nearby, the hit sound,
// craters and hit marks, debris and the network notice.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/impactEntities.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"

namespace {

// Null when a link of the chain from shooter to group is missing. No hit then counts as an enemy
// hit, and ImpactEffects skips the AI reactions.
AICenter *ShooterCenter(const EntityAI *shooter) {
  if (!shooter) return nullptr;
  AIBrain *brain = shooter->GetBrain();
  AIGroup *group = brain ? brain->GetGroup() : nullptr;
  return group ? group->GetCenter() : nullptr;
}

// Whether the centre counts the object's side as enemy.
bool IsEnemyOf(const AICenter *center, Object *object) {
  const EntityAI *ai = CastToEntityAI(object);
  return center && ai && center->IsEnemy(ai->GetTargetSide());
}

float Random() { return GRandGen.NextFloat(); }

// The surface of a fire geometry component of the object's model; null for
// an index outside the components.
SurfaceInfo *ComponentSurface(const Object *object, int component) {
  // The index may be -1 for a hit without a component, and the model may lack a fire geometry
  // level, so each step is checked before the next uses it.
  if (!object || component < 0) return nullptr;
  LODShapeWithShadow *shape = object->GetShape();
  if (!shape) return nullptr;
  const int level = shape->FindFireGeometryLevel();
  if (level < 0) return nullptr;
  ConvexComponents *components = shape->GetConvexComponents(level);
  if (!components || component >= components->Size()) return nullptr;
  const ConvexComponent *c = (*components)[component];
  if (!c) return nullptr;
  // A surface set on the component itself takes precedence over the one of its texture.
  if (c->_surface) return c->_surface;
  return c->_texture ? c->_texture->GetSurface() : nullptr;
}

// A missing surface and one without an impact name both give an empty string, so callers need a
// single test for their fallback.
RString SurfaceName(const SurfaceInfo *surface) {
  return surface && surface->_impact.Data() && surface->_impact.Data()[0] ? surface->_impact : RString();
}

// Source position of the one-bone checks of a hit mark on a skinned model.
constexpr const char *ImpactSourceFile = "Lib/landImpact";
constexpr int ImpactLineOneBone = 412;
constexpr int ImpactLineFullWeight = 413;

// The hit mark of a hit at the model position on the object's fire
// geometry component: on a skinned level the position goes into the animated
// space of the one bone that carries the component's first vertex.
void AddImpactHitMark(Object *object, int component, Vector3P position, float radius) {
  // Writing the radius test as !(radius > 0) also turns away a radius that is not a number.
  if (object->GetDestructType() == Object::DestructNo || object->GetId() == 0 || !(radius > 0)) return;
  LODShapeWithShadow *shape = object->GetShape();
  if (!shape || component < 0) return;
  const int level = shape->FindFireGeometryLevel();
  Shape *fire = level >= 0 ? shape->FireGeometryLevel() : nullptr;
  ConvexComponents *components = level >= 0 ? shape->GetConvexComponents(level) : nullptr;
  if (!fire || !components || component >= components->Size() || !(*components)[component]) return;
  if (fire->IsSkinned()) {
    const ConvexComponent &c = *(*components)[component];
    const AutoArray<VertexBoneRef> &a = fire->BoneRefs();
    if (c._vertices.Size() <= 0) return;
    const int vi = c._vertices[0];
    if (vi < 0 || vi >= a.Size()) return;
    // One inverse matrix can undo one bone only, so a vertex blended from several is refused. A
    // vertex without bones skips this block and its position stays as given.
    if (a[vi].count > 1) {
      FailedAssertion(ImpactSourceFile, ImpactLineOneBone, "a[vi].Size() <= 1");
      return;
    }
    if (a[vi].count == 1) {
      // Weights are bytes, with 255 standing for 1.0. A lower weight would mean that the bone's
      // matrix alone does not place the vertex.
      if (a[vi].bones[0].weight != 255) {
        FailedAssertion(ImpactSourceFile, ImpactLineFullWeight, "a[vi][0].GetWeight() == 1.0f");
        return;
      }
      SkinMatrices matrices;
      const int bone = a[vi].bones[0].index;
      // If the matrices cannot be prepared or the bone index lies beyond them, the mark is still
      // added, at the untransformed position.
      if (object->PrepareBoneMatrices(matrices, shape, level) && bone < matrices.Size()) {
        const Matrix4P &m = matrices[bone];
        // A bone scaled to almost nothing has no usable inverse; dividing by its tiny determinant
        // would throw the mark far away.
        if (m.Orientation().AverageSquaredScale() < 1e-8f) return;
        Matrix4P inverse;
        inverse.SetInverseGeneral(m);
        position = inverse.FastTransform(position);
      }
    }
  }
  object->AddHitMark(position, radius);
}

void AddEffect(Entity *entity) {
  if (GWorld) GWorld->AddEffectEntity(entity);
}

// Calls visit for every AI vehicle of the squares within radius of the
// position whose own position lies within that radius.
template <class Visit>
void ForEachAIVehicleNear(Landscape &landscape, const Vector3P &position, float radius, Visit &&visit) {
  // The rectangle only selects the squares to look into; the distance test in the loop then
  // decides, in three dimensions and by the vehicle's own position, not its extent.
  int xMin, xMax, zMin, zMax;
  ObjRadiusRectangle(landscape, xMin, xMax, zMin, zMax, position, position, radius);
  for (int x = xMin; x <= xMax; ++x)
    for (int z = zMin; z <= zMax; ++z) {
      ObjectListFull *list = landscape.GetObjectList(x, z);
      if (!list) continue;
      // visit runs while the list is being walked by index, so it must not add or remove objects
      // of the square: a removal would shift the next one past the loop.
      for (int i = 0; i < list->Size(); ++i) {
        Object *object = (*list)[i];
        if (!object || object->GetObjectType() != Object::TypeVehicle) continue;
        EntityAIFull *vehicle = CastToEntityAIFull(object);
        if (vehicle && (vehicle->GetPosition() - position).SquareSize() <= radius * radius) visit(vehicle);
      }
    }
}

} // namespace

// Rises in a straight line between the two limits without a jump: the factor is 8 / 93, so a hit
// of 7 gives 2, 53.5 gives 6 and 100 gives 10.
float Landscape::SuppressRadius(float hit) {
  if (hit < 7) return 2.0f;
  if (hit > 100) return 10.0f;
  return 2.0f + (hit - 7.0f) * 0.086021505f;
}

// The damage of the object hit directly is gathered in direct and applied only after the loop over
// the surroundings, so its direct and indirect parts arrive in one DoDamage call. The other
// objects are damaged as the loop meets them. Effects and the network notice come last because
// they need the final enemyHit.
void Landscape::ExplosionDamage(EntityAI *shooter, ShotShell *shell, Object *directHit, const HitInfo &info,
                                Object *effectsObject, int component, float factor, float effectsFactor) {
  AICenter *center = ShooterCenter(shooter);
  const RString ammoName = shell ? shell->GetAmmoName() : RString();
  bool enemyHit = false;
  const Vector3P &hitPos = info.position;

  DamageResult direct;
  if (directHit) {
    // The indirect share is taken off because the loop below adds it for this object too: hit 100
    // and indirectHit 30 at factor 1 give 70 here and 30 there.
    const float t = (info.hit - info.indirectHit) * factor;
    directHit->DirectHitAt(direct, shell, shooter, hitPos, t);
    Entity *entity = AsEntity(directHit);
    if (entity && shell) {
      if (IsEnemyOf(center, entity)) enemyHit = true;
      // The lever is shifted at random by up to a sixth of the visible size along each axis, so
      // even a hit in line with the centre usually sets the entity turning.
      const float s = entity->GetVisibleSize() / 6.0f;
      const Vector3P centre = entity->GetPosition();
      const float rx = Random() * 2 * s - s, ry = Random() * 2 * s - s, rz = Random() * 2 * s - s;
      const Vector3P lever = hitPos - centre + Vector3P(rx, ry, rz);
      // The momentum of the shell relative to the object hit: a shell that barely catches up with
      // a moving target pushes it little.
      Vector3P impulse = (shell->GetSpeed() - info.objectVelocity) * shell->GetMass();
      // hitPos - centre points from the entity to the hit, so the negative factor pushes the
      // entity away from the blast.
      if (info.explosive > 0) impulse += (hitPos - centre).Normalized() * (-100.0f * s * t * info.explosive);
      entity->AddImpulseNetAware(impulse, lever.CrossProduct(impulse));
    }
  }

  // The search goes out to four times the indirect range; beyond the range itself the shove
  // weakens with the square of the distance.
  const float range = info.indirectHitRange * 4;
  const float base = factor * info.indirectHit;
  int xMin, xMax, zMin, zMax;
  PosRadiusRectangle(*this, xMin, xMax, zMin, zMax, hitPos, range);
  for (int x = xMin; x <= xMax; ++x)
    for (int z = zMin; z <= zMax; ++z) {
      ObjectListFull *list = GetObjectList(x, z);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) {
        // Held by a Ref so that the object outlives the calls below even if its damage takes it
        // out of the list.
        Ref<Object> object = (*list)[i];
        if (!object || !object->GetShape()) continue;
        const uint8_t kind = object->GetObjectType();
        if (kind == Object::Temporary || kind == Object::TypeTempVehicle) continue;
        if (object.GetRef() == shell) continue;
        // The object's radius is added so that a large object is reached by its near side: with
        // radius 10 and range 20 its centre may be 30 away.
        const float reach = object->GetRadius() + range;
        if ((object->GetPosition() - hitPos).SquareSize() > reach * reach) continue;
        // The object hit directly counts as fully exposed. For the others the visibility from the
        // hit position scales the damage, so cover lowers it.
        const float c = object.GetRef() == directHit
                            ? 1.0f
                            : Visible(hitPos, object->GetPosition(), 0.8f * object->GetTargetSize(),
                                      shell ? nullptr : directHit, object.GetRef(), IntersectIFire);
        const float damage = c * base;
        // Objects in full cover stop here, before the damage, the enemy test and the shove. A
        // damage that is not a number stops here as well.
        if (!(damage > 0)) continue;
        DamageResult result;
        object->IndirectHitAt(result, shell, shooter, hitPos, damage, info.indirectHitRange);
        if (object.GetRef() == directHit) direct.Add(result);
        else object->DoDamage(result, shooter, ammoName);
        Entity *entity = AsEntity(object.GetRef());
        if (!entity || !shell) continue;
        if (IsEnemyOf(center, entity)) enemyHit = true;
        const float s = entity->GetVisibleSize() / 6.0f;
        const Vector3P centre = entity->GetPosition();
        const float rx = Random() * 2 * s - s;
        // Unlike in the direct hit, the vertical shift always goes down, by one to three times s.
        const float ry = -(2 * Random() + 1) * s;
        const float rz = Random() * 2 * s - s;
        const Vector3P lever = hitPos - centre + Vector3P(rx, ry, rz);
        const float r0 = info.indirectHitRange;
        const float d2 = (hitPos - centre).SquareSize();
        // Full strength inside the indirect range, then falling with the square of the distance: a
        // quarter at twice the range, a sixteenth at four times. The comparison also keeps a
        // distance of zero out of the division.
        float strength = damage * (d2 > r0 * r0 ? r0 * r0 / d2 : 1.0f) * s * 100.0f;
        // The speed away from the hit, counting the impulses queued already.
        const Vector3P away = (centre - hitPos).Normalized();
        const Vector3P speed = entity->GetSpeed() + entity->GetImpulseForce() * entity->GetInvMass();
        // The blast may bring the speed away from the hit up to 15 and no further. Motion towards
        // the hit counts as zero and does not raise the allowance.
        const float allowed = 15.0f - std::max(0.0f, speed.DotProduct(away));
        // With mass 1000 and a speed of 5 away, 10 is allowed, so a strength of 20000 is cut to
        // 10000. An entity already faster than 15 gets no shove.
        if (strength * entity->GetInvMass() > allowed) strength = std::max(0.0f, entity->GetMass() * allowed);
        const Vector3P impulse = (hitPos - centre).Normalized() * -strength;
        entity->AddImpulseNetAware(impulse, lever.CrossProduct(impulse));
      }
    }

  // Has to follow the loop, which may still have added the indirect part to direct.
  if (directHit) directHit->DoDamage(direct, shooter, ammoName);
  ImpactEffects(shooter, effectsObject, info, component, enemyHit, factor, effectsFactor);
  // Gets the same arguments as the local effects, with enemyHit already decided here.
  NetworkManager::GetInstance().ExplosionDamageEffects(shooter, effectsObject, info, component, enemyHit, factor,
                                                        effectsFactor);
}

// Mind the order: surface becomes the object that takes the direct damage, while hitObject only
// serves the effects. A shot that is not a ShotShell turns into null, so it still damages but
// gives no shove and passes an empty ammo name.
void Landscape::ApplyShotHit(EntityAI *shooter, Shot *shot, Object *surface, const HitInfo &info, Object *hitObject,
                             int component, float energy, float coefficient) {
  ExplosionDamage(shooter, dynamic_cast<ShotShell *>(shot), surface, info, hitObject, component, energy, coefficient);
}

// From ExplosionDamage, a is the damage factor and b the effects factor, which scales only the
// explosion. The order of the steps matters: the explosion and the AI reactions do not depend on
// the camera, while everything after them is left out when the hit is too far away to notice.
void Landscape::ImpactEffects(EntityAI *shooter, Object *hitObject, const HitInfo &info, int component,
                              bool enemyHit, float a, float b) {
  const AmmoType *ammo = info.ammo.GetRef();
  const Vector3P &pos = info.position;

  // 1. The explosion.
  if (b > 0 && info.explosive > 0) {
    // Ammo with an empty effect name makes no explosion; the default name is used only when there
    // is no ammo at all.
    RString name = ammo ? ammo->explosionEffects : RString("ExplosionEffects");
    if (name.Data() && name.Data()[0]) {
      // With b = 1, hit = 50 and explosive = 0.8 the intensity is 0.4. The lower limit keeps weak
      // explosions visible.
      const float intensity = std::clamp(b * info.hit * info.explosive * 0.01f, 0.25f, 1.0f);
      Ref<Explosion> explosion(new Explosion(name, intensity));
      explosion->SetPosition(pos);
      AddEffect(explosion.GetRef());
    }
  }

  // 2. The AI reactions.
  const float viewDistance = GScene ? GScene->GetViewDistance() : 900.0f;
  if (ammo && ShooterCenter(shooter)) {
    // At least 3 and at most the view distance, which counts as 300 if shorter. With range 10,
    // indirectHit 40, hit 100 and a = 1 the inner value is (400 + 100) / 2 = 250.
    const float radius = std::min(std::max(viewDistance, 300.0f),
                                  std::max((info.indirectHitRange * info.indirectHit + info.hit) * 0.5f * a, 3.0f));
    RevealShooter(4, shooter, pos, radius, enemyHit, ammo->visibleFire > 1);
    SuppressNearImpact(pos, ammo->hit);
  }

  // 3. Nothing visible or audible beyond the view distance.
  if (!GScene) return;
  const Vector3P camera = GScene->GetCameraPosition();
  const float cameraDist2 = (camera - pos).SquareSize();
  // Written as a negated comparison so that a position that is not a number leaves here too.
  if (!(cameraDist2 <= viewDistance * viewDistance)) return;

  // 4. The surface under the hit.
  Texture *texture = nullptr;
  const float surfaceY = RoadSurfaceYPos(pos, nullptr, nullptr, &texture);
  // The water has to stand more than 0.05 above the ground or road, so a thin film still counts as
  // ground.
  const bool water = WaterSurfaceYPos(pos) - 0.05f > surfaceY;
  SurfaceInfo *groundSurface = texture ? texture->GetSurface() : nullptr;
  // A hit on a component takes its surface from the model, even if that gives none; only a hit
  // without a component uses the ground.
  SurfaceInfo *hitSurface = component >= 0 ? ComponentSurface(hitObject, component) : groundSurface;

  // 5. The hit sound.
  if (ammo && GSoundScene) {
    const int soundKind = hitSurface ? hitSurface->_hitSound : 0;
    const SoundPars &entry = SelectSoundByProbability(ammo->GetHitSounds(soundKind), Random());
    // An empty name means silence, and a sound that cannot carry to the listener is never opened.
    if (entry.name.Data() && entry.name.Data()[0] && GSoundScene->IsWithinDistance(pos, entry.distance)) {
      Ref<AbstractWave> wave = GSoundScene->OpenAndPlay(entry.name.Data(), nullptr, false, pos, VZero, entry.vol,
                                                        entry.freq, entry.distance);
      if (wave) {
        float obstruction = 1.0f, occlusion = 1.0f;
        if (GWorld) GWorld->GetSoundObstruction(nullptr, false, obstruction, occlusion);
        // The whistle depends on the distance to the listener of the sound system, whereas the
        // tests above use the camera.
        if (ammo->whistleOnFire != 1 && ammo->whistleDist > 0 && GSoundSystem) {
          Vector3P listener;
          GSoundSystem->GetListenerPosition(listener);
          if ((listener - pos).SquareSize() < ammo->whistleDist * ammo->whistleDist)
            wave->SetWhistleSource(true, pos, ammo->whistleDist);
        }
        wave->SetHitSound(1);
        wave->SetObstruction(obstruction, occlusion, 0);
        GSoundScene->AdjustForSoundDelay(wave.GetRef());
        GSoundScene->AddSound(wave.GetRef());
      }
    }
  }

  // 6. Marks.
  const EffectValueContext values = HitEffectValues(info);
  // Weakly explosive hits leave a small mark and return at the end of this block; the crater and
  // debris below are for the stronger ones.
  if (info.explosive < 0.5f) {
    // For a hit of 10 with a = 1, k is 0.1: w comes to 0.016 .. 0.022, alpha to 0.7 .. 1, and the
    // time to live, 300 * w, is raised to 10.
    const float k = std::min(a * info.hit * 0.01f, 1.0f);
    const float w = std::min((Random() * 0.3f + 0.8f) * k * 0.2f, 0.05f);
    const float alpha = std::min((Random() * 0.3f + 0.7f) * k * 10.0f, 1.0f);
    const float timeToLive = std::clamp(300.0f * w, 10.0f, 30.0f);
    const float size = w * 0.5f;
    if (hitObject) {
      // The mark is kept in model coordinates together with its object, so it stays in place on
      // the object when that moves.
      const Vector3P modelPos = hitObject->GetInvTransform().FastTransform(pos);
      const Vector3P direction = info.velocity.Normalized();
      RString effects;
      float effectsTimeToLive;
      // With blood switched off, a person is treated like any other object and gets the effects of
      // the surface hit.
      if (BloodSetting() > 0 && CastToPerson(hitObject)) {
        effects = "ImpactEffectsBlood";
        effectsTimeToLive = 0.1f;
      } else {
        effects = AmmoType::DefaultHitEffects;
        if (ammo) {
          RString surface = component >= 0 ? SurfaceName(hitSurface) : RString();
          // A hit without a component or with an unnamed surface uses the effects for "vehicle".
          if (!surface.Data() || !surface.Data()[0]) surface = "vehicle";
          effects = ammo->GetHitEffects(surface);
        }
        effectsTimeToLive = std::clamp(std::min(size * 10.0f, timeToLive * 0.1f), 0.02f, 0.2f);
      }
      // The hit mark on the model needs a component; the crater entity below is made without one
      // too.
      if (component >= 0) AddImpactHitMark(hitObject, component, modelPos, size * 3.5f);
      Ref<EntityType> type = VehicleTypes().New("#crateronvehicle");
      Ref<CraterOnVehicle> mark(new CraterOnVehicle(nullptr, type.GetRef(), effects, values, effectsTimeToLive,
                                                    timeToLive, size, hitObject, modelPos, direction));
      mark->SetAlpha(alpha);
      mark->SetIds(NextVehicleCreateId());
      AddEffect(mark.GetRef());
    } else {
      Matrix4P frame;
      frame.SetRotationY(Random() * 2 * std::numbers::pi_v<float>);
      frame.SetUniformScale(w * 0.5f);
      frame.SetPosition(pos);
      RString effects;
      float effectsTimeToLive;
      if (water) {
        effects = "ImpactEffectsWater";
        effectsTimeToLive = 0.3f;
      } else {
        effects = AmmoType::DefaultHitEffects;
        // Ground without a texture keeps the default effects, since there is no surface to look
        // up.
        if (ammo && texture) effects = ammo->GetHitEffects(SurfaceName(groundSurface));
        effectsTimeToLive = std::clamp(std::min(size * 10.0f, timeToLive * 0.1f), 0.02f, 0.2f);
      }
      Ref<EntityType> type = VehicleTypes().New("#crater");
      Ref<Crater> crater(new Crater(frame, GScene->GetCraterModel(), type.GetRef(), effects, values,
                                    effectsTimeToLive, timeToLive, size));
      crater->SetIds(NextVehicleCreateId());
      crater->SetAlpha(alpha);
      AddEffect(crater.GetRef());
    }
    return;
  }

  // The greatest height over the ground at which a burst still digs: twice the indirect range, at
  // least 0.5. A burst higher up leaves neither crater nor debris.
  const float u = std::max(2 * info.indirectHitRange, 0.5f);
  const float h = pos[1] - surfaceY;
  if (h >= u) return;
  // Fades in a straight line with the height: range 5, indirectHit 40 and h = 2.5 give u = 10 and
  // d = 200 * 0.75 * 0.005 = 0.75. A hit below the surface has a negative h and gives more, hence
  // the cap that follows.
  float d = std::max(info.indirectHitRange * info.indirectHit, 5.0f) * (1 - h / u) * 0.005f;
  // A D that is not a number (from a position or values that are not
  // finite) makes no crater and no debris, as a D too small does.
  if (!(d > 0.001f)) return;
  d = std::min(d, 2.0f);
  const float j = (Random() * 0.3f + 0.8f) * d;
  const float alpha = (Random() * 0.3f + 0.7f) * d * 0.5f;
  Matrix4P frame;
  frame.SetRotationY(Random() * 2 * std::numbers::pi_v<float>);
  frame.SetUniformScale(j * 0.5f);
  LODShapeWithShadow *model = GScene->GetCraterModel();
  const Vector3P centre = model ? model->BoundingCenter() : VZero;
  // The crater lies on the surface below the hit, not at the hit itself. The model's bounding
  // centre is turned with the frame, so the rotation and scale have to be set before this line and
  // the position after it.
  const Vector3P craterPos = Vector3P(pos[0], surfaceY, pos[2]) + frame.Rotate(centre);
  frame.SetPosition(craterPos);
  const float size = j * 0.5f;
  const float timeToLive = std::min(300.0f * j, 120.0f);
  RString effects;
  float effectsTimeToLive;
  if (water) {
    effects = "ImpactEffectsWater";
    effectsTimeToLive = 0.3f;
  } else {
    effects = ammo ? ammo->craterEffects : RString("ImpactEffectsBig");
    effectsTimeToLive = std::clamp(std::min(2 * size, timeToLive), 0.2f, 1.0f);
  }
  Ref<EntityType> type = VehicleTypes().New("#crater");
  Ref<Crater> crater(new Crater(frame, model, type.GetRef(), effects, values, effectsTimeToLive, timeToLive, size));
  crater->SetIds(NextVehicleCreateId());
  crater->SetAlpha(alpha);
  AddEffect(crater.GetRef());

  // Debris is made only near the camera, within 500, even when the view distance is larger.
  if (!(cameraDist2 < 500.0f * 500.0f)) return;
  // Rounds down in effect: d = 0.75 gives 7 pieces, d below 0.1 gives none, and the cap of 2 on d
  // limits the count to 20.
  const int n = static_cast<int>(std::nearbyint(10 * d - 0.5f));
  const int debrisKind = hitObject && hitObject->IsKindOf(TransportClassToken) ? 1 : 0;
  for (int i = 0; i < n; ++i) {
    // Speeds grow with d: up to 7.5 * d to either side and up to 10 * d upwards, never down, so
    // the pieces fly out of the crater.
    const float vx = (Random() * 15 - 7.5f) * d;
    const float vy = Random() * 10 * d;
    const float vz = (Random() * 15 - 7.5f) * d;
    const float px = (2 * Random() - 1) * j;
    const float py = Random() * j;
    const float pz = (2 * Random() - 1) * j;
    Matrix4P turn1, turn2;
    turn1.SetRotationY(Random() * 2 * std::numbers::pi_v<float>);
    turn2.SetRotationX(Random() * 2 * std::numbers::pi_v<float>);
    Matrix4P piece = turn1 * turn2;
    // Set after the product of the two turns, which has no offset of its own; pieces start around
    // the crater and not below it.
    piece.SetPosition(craterPos + Vector3P(px, py, pz));
    CreateDebris(debrisKind, piece, Vector3P(vx, vy, vz));
  }
}

// Works in two stages: the vehicles near the position react one by one during the walk, and their
// groups are collected and react once each afterwards.
void Landscape::RevealShooter(int kind, EntityAI *shooter, const Vector3P &position, float radius, bool enemyHit,
                              bool hidePosition) {
  if (!shooter) {
    LogReportLine("No owner");
    return;
  }
  AIBrain *shooterBrain = shooter->GetBrain();
  AIGroup *shooterGroup = shooterBrain ? shooterBrain->GetGroup() : nullptr;
  if (!shooterGroup) return;
  const AICenter *shooterCenter = shooterGroup->GetCenter();
  const int shooterSide = shooter->GetTargetSide();
  AutoArray<AIGroup *> groups;
  ForEachAIVehicleNear(*this, position, radius, [&](EntityAIFull *vehicle) {
    AIBrain *commander = vehicle->CommanderUnit();
    if (!commander) return;
    const int state = commander->GetState();
    if (state != 0 && state != 4 && state != 5) return;
    AIGroup *group = commander->GetGroup();
    AICenter *center = group ? group->GetCenter() : nullptr;
    // Vehicles under the shooter's own centre neither react nor get a target.
    if (!center || center == shooterCenter) return;
    // Only enemies of the shooter's side react to the danger. Vehicles of other centres skip this
    // block but still learn of the shooter as a target below.
    if (center->IsEnemy(shooterSide)) {
      bool known = false;
      // A group with several vehicles in the radius is entered once, so it reacts once.
      for (int g = 0; g < groups.Size(); ++g) known = known || groups[g] == group;
      if (!known) groups.Add(group);
      commander->ReactToDanger(kind, position, nullptr, true);
      // The commander may also be the driver or gunner; the test keeps him from reacting a second
      // time. Unlike him, the crew is told who the shooter is.
      for (AIBrain *crew : {vehicle->DriverBrain(), vehicle->GunnerBrain()})
        if (crew && crew != commander) crew->ReactToDanger(kind, position, shooter, false);
    }
    // A commander who already has a target takes twice as long: at an ability value of 1 the delay
    // is 3 without a target and 6 with one.
    const float delay = 3.0f * vehicle->GetCommanderAbility(5) * (commander->HasTarget() ? 2.0f : 1.0f);
    commander->AddTarget(shooter, 0.1f, enemyHit ? 1.5f : 0.1f, delay, position, !hidePosition, 0.0f, 1e10f);
  });
  // Runs after the walk, so a group's reaction cannot disturb the object lists while they are
  // being read.
  for (int g = 0; g < groups.Size(); ++g) groups[g]->ReactToDanger(kind, nullptr, shooter);
}

// There is no test of sides: vehicles of the shooter's own side within the radius are notified
// too.
void Landscape::SuppressNearImpact(const Vector3P &position, float hit) {
  ForEachAIVehicleNear(*this, position, SuppressRadius(hit),
                       [&](EntityAIFull *vehicle) { vehicle->OnNearImpact(position, hit); });
}
