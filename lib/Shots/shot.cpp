/*
 * Carries fired ammunition from creation to impact. NewShot chooses a class by the ammunition
 * type's simulation kind, and the object then moves itself in Simulate. ShotShell::Move finds the
 * nearest contact and tries Ricochet, then Penetrate, then SimulateHit; the first two call Move
 * again for the time left in the step, so a single step can hold several contacts. Missiles work
 * from forces instead and test a predicted frame before they move. ShotBullet shares a trail and a
 * suppression position between BeginStep, Simulate, EndStep and Draw, and needs BeginStep to run
 * first in a step. Impacts reach the world mainly through the landscape's ApplyShotHit.
 */
#include "lib/Shots/shot.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "El/QStream/qbank.hpp"
#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Paths/operCache.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Smokes/crater.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/World/worldLineScript.hpp"

// IsKindOf compares the addresses of these tokens, not their texts, so a class must have exactly
// one token object that its users share.
const ObjectClassToken ShotShellClassToken{"ShotShell"};
const ObjectClassToken ShotBulletClassToken{"ShotBullet"};
const ObjectClassToken MissileClassToken{"Missile"};
const ObjectClassToken FlareClassToken{"Flare"};
const ObjectClassToken SmokeShellClassToken{"SmokeShell"};
const ObjectClassToken PipeBombClassToken{"PipeBomb"};
const ObjectClassToken MineClassToken{"Mine"};

namespace {

// The statements a failed transfer reports.
constexpr const char *ShotBaseStatement = "base::Serialize(ar)";
constexpr const char *ShotParentStatement = "ar.SerializeRef(\"Parent\", _parent, 1)";
// The 10.0f here is just part of the reported text; the default used by the transfer is
// DefaultTimeToLive.
constexpr const char *ShotTimeToLiveStatement = "ar.Serialize(\"timeToLive\", _timeToLive, 1, 10.0f)";

// The creators' row of CfgAmmo types: a shot with no parent and no target,
// live and without tracer.
[[maybe_unused]] const bool ShotCreatorRegistered = [] {
  // Registration is a side effect of initialising the constant, so it happens during static
  // initialisation without an explicit call. The stored true carries no information.
  RegisterEntityCreator(EntityCreatorSlot::Shot, [](EntityType *type, bool) -> Ref<Object> {
    // The cast gives null for a type that is not ammunition, and also for a null type, so in both
    // cases the creator returns no object.
    auto *ammo = dynamic_cast<AmmoType *>(type);
    if (!ammo) return nullptr;
    return Ref<Object>(NewShot(nullptr, ammo, nullptr, true, false).GetRef());
  });
  return true;
}();

} // namespace

// ---- the base ----

Shot::Shot(Entity *parent, AmmoType *type)
    : Entity(type ? type->GetShape() : nullptr, type, CreateObjectId{}), _parent(parent) {
  // A missing shape is reported but does not stop construction. The shot exists without a model,
  // and IsInvisible returns true as long as GetShape() gives none.
  if (type && !type->GetShape()) LogReportLine("No shape for ammo type %s", type->GetName().Data());
  if (type) {
    _timeToLive = type->timeToLive;
    SetSimulationPrecision(type->simulationStep);
  }
}

Shot::~Shot() = default;

bool Shot::IsKindOf(const ObjectClassToken &token) const { return &token == &ShotClassToken || Entity::IsKindOf(token); }

// The test for the scene must come before the distance, since the camera position is read through
// it. Without a scene, a shot that has a shape counts as visible. The distance stays squared to
// match MaxDrawDistance2.
bool Shot::IsInvisible() const {
  if (!GetShape()) return true;
  if (!GScene) return false;
  return (GetPosition() - GScene->GetCameraPosition()).SquareSize() > MaxDrawDistance2;
}

LSError Shot::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Entity::Serialize(ar), ShotBaseStatement);
  // Written only for a set link, read in the second pass (null when absent).
  PAR_CHECK_AS(ar.SerializeRef("Parent", _parent, 1), ShotParentStatement);
  PAR_CHECK_AS(ar.Serialize("timeToLive", _timeToLive, 1, DefaultTimeToLive), ShotTimeToLiveStatement);
  // A NaN would never count down to 0: the shot would live for ever.
  if (ar.IsLoading() && std::isnan(_timeToLive)) _timeToLive = DefaultTimeToLive;
  return LSOK;
}

// The flight sound is opened on the first call where it can be audible. While _sound is empty, a
// later call tries again, so a shot that starts out of earshot can still become audible as it
// approaches. Once open, it is not tested for audibility again, just moved and updated.
void Shot::Sound(bool inside, float deltaT) {
  PROFILE_SCOPE(snSht, "sound");
  const AmmoType *type = GetAmmoType();
  if (!type || !GSoundScene) return;
  const SoundPars &fly = type->soundFly;
  if (!_sound) {
    if (!fly.name.IsEmpty() && GSoundScene->CanBeAudible(0, GetPosition(), fly.vol))
      _sound = GSoundScene->OpenPositional(fly.name.Data(), this, false, GetPosition(), GetSpeed(), fly.vol,
                                           fly.freq, fly.distance);
    if (!_sound) return;
  }
  float obstruction = 1.0f, occlusion = 1.0f;
  if (GWorld) GWorld->GetSoundObstruction(this, false, obstruction, occlusion);
  _sound->SetObstruction(obstruction, occlusion, deltaT);
  _sound->SetVolume(fly.vol, fly.freq, false);
  _sound->SetPosition(GetPosition(), GetSpeed(), false);
}

// The sound is stopped before its reference is dropped, because freeing this reference need not
// end a sound that is held elsewhere.
void Shot::CleanUp() {
  if (_sound) _sound->Stop();
  _sound.Free();
  Entity::CleanUp();
}

// ---- the kinds ----

ShotShell::ShotShell(Entity *parent, AmmoType *type, bool live) : Shot(parent, type), _live(live) {
  // Without a type the fields keep their initial values from the class, and the methods below test
  // the type for null again before reading it.
  if (!type) return;
  _airFriction = type->airFriction;
  _initDelay = type->initTime;
  _fuseDistanceLeft = type->fuseDistance;
  // An explosion time of 0 or less in the type means there is no timer. Unlimited stands for that
  // state, and both Simulate and IsFuseArmed recognise it by comparing with Unlimited.
  _timeToExplosion = type->explosionTime > 0 ? type->explosionTime : Unlimited;
}

bool ShotShell::IsKindOf(const ObjectClassToken &token) const {
  return &token == &ShotShellClassToken || Shot::IsKindOf(token);
}

// Returns a reference to a function-local static, so a test can assign to the result. While it is
// true, Gauss gives the middle value: surface jitter becomes 0 and the random speed factor of a
// ricochet becomes 0.9.
bool &ShotShell::GaussAtModeForTests() {
  static bool atMode = false;
  return atMode;
}

float ShotShell::Gauss(float min, float mid, float max) const {
  return GaussAtModeForTests() ? mid : GRandGen.Gauss(min, mid, max);
}

Vector3P ShotShell::Gravity() const {
  const AmmoType *type = GetAmmoType();
  return Vector3P(0, 1, 0) * (-9.8066f * (type ? type->coefGravity : 1.0f));
}

// Two conditions must hold together: the timer is absent or has run out, and the arming distance
// has been flown. With a timer of 3 s and a distance of 20 m, a shell 50 m out after 1 s is not
// armed, as 2 s remain; after 3 s and 15 m it is not armed either, as 5 m remain.
bool ShotShell::IsFuseArmed() const {
  return (_timeToExplosion >= Unlimited || _timeToExplosion <= 0) && _fuseDistanceLeft <= 0;
}

// Damage depends on this: a shell that is not local, or was created not live, still flies and can
// finish but hands no hit on to the landscape.
bool ShotShell::IsLive() const { return _live && IsLocal(); }

void ShotShell::Simulate(float deltaT, SimulationImportance) {
  PROFILE_SCOPE(simSh, "sim");
  if (_finished) return;
  // The step in which the delay runs out is flown in full. With a delay of 0.1 s and steps of 0.06
  // s, the first step leaves 0.04 and returns; the second leaves -0.02 and moves the shell for
  // 0.06 s.
  _initDelay -= deltaT;
  if (_initDelay > 0) return;
  if (_timeToLive < Unlimited) {
    _timeToLive -= deltaT;
    if (_timeToLive <= 0) {
      // Running out of life ends the shell without SimulateHit, so it disappears with no
      // explosion.
      _finished = true;
      return;
    }
  }
  if (_timeToExplosion < Unlimited) {
    _timeToExplosion -= deltaT;
    // The zero speed after the hit makes SimulateHit treat this as a full stop. If the arming
    // distance is still open, the timer keeps falling below 0 and the test repeats next step. An
    // override of SimulateHit that returns false keeps the shell flying, as SmokeShell does.
    if (IsFuseArmed() && SimulateHit(GetPosition(), VZero, VZero, nullptr, nullptr, -1)) {
      _finished = true;
      return;
    }
  }
  // Both counters belong to one step: they are reset here and then maintained by the nested calls
  // of Move.
  _moveDepth = 0;
  _deepestMove = 0;
  Move(deltaT, false, false);
}

void ShotShell::Advance(float t, const Vector3P &position) {
  // The distance must be taken before Entity::Move, because it is measured from the old position.
  _fuseDistanceLeft -= position.Distance(GetPosition());
  // The negated comparison also turns a value that is not a number into 0.
  if (!(_fuseDistanceLeft > 0)) _fuseDistanceLeft = 0;
  Entity::Move(position);
  const Vector3P v = GetSpeed();
  // The friction coefficient multiplies speed times velocity, so a negative one brakes. At 100 m/s
  // with -0.001 the term is -10 m/s², which takes 1 m/s off in 0.1 s. Since the speed changes
  // here, callers that need the speed before the move must read it first.
  SetSpeed(v + (v * (_airFriction * v.Size()) + Gravity()) * t);
}

// Rests the shell on a face: for a unit normal it is moved 1 mm off the surface and given 1 mm/s
// along the normal. The speed is not set to zero because Move returns at once for a zero speed,
// and gravity, which is applied in Advance, would then no longer act on it.
void ShotShell::Stop(const Vector3P &normal) {
  const Vector3P v = normal * 0.001f;
  SetSpeed(v);
  Entity::Move(GetPosition() + v);
}

namespace {

// The one the hit is handed on with: the top object of a proxy of kind 0
// (or of a record without object), otherwise the object hit.
Object *ShellSurfaceObject(const CollisionInfo &info) {
  if (info.parentObject && (!info.object || info.object->GetObjectType() == 0)) return info.parentObject.GetRef();
  return info.object.GetRef();
}

// The penetration resistance of the face a record hit; 0 without one.
float ShellResistance(const CollisionInfo &info) {
  // A result of 0 makes Penetrate refuse, so a face without an object, texture or surface data is
  // not passed through by that route.
  if (!info.object) return 0.0f;
  SurfaceInfo *surface = info.texture ? info.texture->GetSurface() : nullptr;
  return surface ? surface->_bulletFactor : 0.0f;
}

// The statements a failed shell transfer reports.
constexpr const char *ShellBaseStatement = "base::Serialize(ar)";
constexpr const char *ShellAirFrictionStatement = "ar.Serialize(\"airFriction\", _airFriction, 0, 0)";
constexpr const char *ShellInitDelayStatement = "ar.Serialize(\"initDelay\", _initDelay, 0, 0)";
constexpr const char *ShellFuseStatement = "ar.Serialize(\"fuseDistanceLeft\", _fuseDistanceLeft, 0, 0)";
constexpr const char *ShellExplosionStatement = "ar.Serialize(\"timeToExplosion\", _timeToExplosion, 0, 0)";

// Source position of the check on the time a penetration used.
constexpr const char *ShellSourceFile = "lib/shots";
constexpr int ShellTimeDoneLine = 1;
constexpr int ShellEnergyLine = 2;

} // namespace

// Flies the shell for deltaT seconds or up to its first contact. With afterHit set, the shell has
// just left a surface, so the object search starts 0.1 m ahead and terrain closer than that is
// ignored; otherwise the same face would be hit again. ricochetOff forbids a bounce but still
// allows sliding. When Ricochet or Penetrate returns true it has already flown the rest of the
// step, so this method must return without moving the shell again.
void ShotShell::Move(float deltaT, bool afterHit, bool ricochetOff) {
  // Nested calls can arrive with no time left or less than none, once the time to the contact has
  // been subtracted. A zero speed has to be refused as well, because the direction below divides
  // by it.
  if (deltaT <= 0 || GetSpeed().SquareSize() <= 0) return;
  // A shell trapped between surfaces (or on a face of no thickness) would
  // nest without end: beyond the bound it rests for the rest of the step.
  if (_moveDepth >= MaxMoveDepth) {
    Stop(_lastNormal);
    return;
  }
  // Counts nested calls through Ricochet and Penetrate. The destructor lowers the depth on
  // whichever return is taken, so the bound tested above applies to nesting and not to the number
  // of contacts; deepest keeps the highest depth of the step.
  struct DepthScope {
    int &depth;
    explicit DepthScope(int &d, int &deepest) : depth(d) {
      ++depth;
      if (depth > deepest) deepest = depth;
    }
    ~DepthScope() { --depth; }
  } scope(_moveDepth, _deepestMove);

  const Vector3P v = GetSpeed();
  const float speed = v.Size();
  const Vector3P direction = v * (1.0f / speed);
  const Vector3P d = v * deltaT;
  const Vector3P position = GetPosition();
  const Vector3P end = position + d;
  const Vector3P start = afterHit ? position + direction * 0.1f : position;
  const float length = end.Distance(start);
  // This is the length of the step measured from the position itself, while length starts at the
  // possibly shifted start point.
  const float along = direction.DotProduct(d);

  // The terrain or the sea.
  float g = Unlimited;
  // The search reaches 10% past the end of the step. A terrain hit beyond the step does not end
  // the flight, because the ground branch below also requires along >= g.
  if (GLandscape) g = GLandscape->IntersectWithGroundOrSea(nullptr, position, direction, 0, 1.1f * along);
  const bool groundCounts = !afterHit || g >= 0.1f;

  // The objects on the way.
  CollisionBuffer collisions;
  Entity *parent = GetParent();
  if (GLandscape) GLandscape->ObjectCollision(collisions, this, parent, start, end, 0, IntersectFire, 4);
  const bool bullet = IsKindOf(ShotBulletClassToken);
  Texture *black = PreloadedTextures::Get(2);
  auto blackFace = [&](const CollisionInfo &info) { return black && info.texture == black; };
  int nearest = -1;
  float nearestDistance = Unlimited;
  for (int i = 0; i < collisions.Size(); ++i) {
    const CollisionInfo &info = collisions[i];
    // The object that fired the shot is skipped here, although it was also passed to the search,
    // so a shell does not strike its own shooter.
    if (!info.object || info.object.GetRef() == parent) continue;
    // The record's under is a fraction of the searched path: 0.25 on a path of 20 m is a contact
    // at 5 m. With counting terrain at 4 m, that contact lies behind the ground and is dropped.
    const float distance = info.under * length;
    if (groundCounts && distance >= g) continue;
    // A bullet flies through faces with this texture: they can't become its nearest hit, but the
    // damage pass below still picks them up.
    if (bullet && blackFace(info)) continue;
    if (distance < nearestDistance) {
      nearestDistance = distance;
      nearest = i;
    }
  }

  // Local hits of what the shell crosses up to its nearest hit.
  if (IsLive() && IsFuseArmed()) {
    const AmmoType *type = GetAmmoType();
    const float hit = type ? type->hit : 0.0f;
    struct Collected {
      Object *object;
      DamageResult result;
    };
    std::vector<Collected> collected;
    for (int i = 0; i < collisions.Size(); ++i) {
      const CollisionInfo &info = collisions[i];
      if (!info.object || info.object.GetRef() == parent) continue;
      const float distance = info.under * length;
      if (nearest >= 0 && distance > nearestDistance) continue;
      if (groundCounts && !(distance < g)) continue;
      // A bullet keeps just the faces it passes through here. Other shells keep just the records
      // at the nearest distance, and nothing when there is no nearest hit. Exact equality of
      // floats works because both distances come from the same product info.under * length.
      if (bullet ? !blackFace(info) : nearest < 0 || distance != nearestDistance) continue;
      Object *object = info.object.GetRef();
      auto found = std::find_if(collected.begin(), collected.end(),
                                [object](const Collected &c) { return c.object == object; });
      // Inserting can move the vector's storage, so the iterator is taken afresh from insert
      // before it is used.
      if (found == collected.end()) found = collected.insert(collected.end(), Collected{object, DamageResult()});
      found->result.total += object->DamageByComponent(found->result, info.component, hit) * hit;
    }
    EntityAI *shooter = CastToEntityAI(parent);
    const RString ammo = GetAmmoName();
    // Damage is applied after the scan, so an object crossed at several faces receives a single
    // DoDamage call with the summed total.
    for (Collected &c : collected) c.object->DoDamage(c.result, shooter, ammo);
  }

  if (nearest >= 0) {
    const CollisionInfo &info = collisions[nearest];
    // These references keep the objects alive through the hit handling below, which works with raw
    // pointers and may cause an object to be released.
    Ref<Object> object = info.object;
    Ref<Object> surface = ShellSurfaceObject(info);
    if (!IsLocal()) {
      // Where the shell is not local, the contact is not resolved: an armed shell finishes, and an
      // unarmed one stays at its position for this step.
      if (IsFuseArmed()) _finished = true;
      return;
    }
    // Adds back the 0.1 m by which the search started ahead, so that the time used is counted from
    // the shell's real position.
    const float distance = nearestDistance + (afterHit ? 0.1f : 0.0f);
    const Vector3P n = info.normal.Normalized();
    const Vector3P at = info.pos;
    // Stored before the nested moves, because Stop uses it when the depth bound is reached.
    _lastNormal = n;
    // The shell must stand at the contact, with the speed it has there, before the hit is
    // resolved: Ricochet, Penetrate and SimulateHit read that speed through GetSpeed().
    Advance(distance / speed, at);
    // A factor of 0 rules out a bounce, since Ricochet needs the impact cosine to be at least 0
    // and below the factor. The sliding branch can still run if the type has a positive deflecting
    // value.
    const float q = ricochetOff || !object ? 0.0f : object->GetRicochetFactor();
    if (Ricochet(surface.GetRef(), object.GetRef(), info.component, n, at, distance, deltaT, q)) return;
    if (Penetrate(surface.GetRef(), object.GetRef(), info.component, ShellResistance(info), n, at, distance,
                  info.dirOut.Size(), deltaT))
      return;
    // An unarmed shell, or one whose SimulateHit returns false, is not finished. It is left
    // resting on the face and continues in the next step.
    if (IsFuseArmed() && SimulateHit(at, n, VZero, surface.GetRef(), object.GetRef(), info.component))
      _finished = true;
    Stop(n);
    return;
  }

  // Reached when no object lies before the terrain. Terrain takes the ricochet factor 1 and has no
  // penetration attempt, so after a refused ricochet the shell either finishes or rests.
  if (groundCounts && along >= g) {
    const Vector3P at = position + direction * g;
    Vector3P n(0, 1, 0);
    if (GLandscape) GLandscape->SurfaceNormal(n, at.X(), at.Z());
    _lastNormal = n;
    Advance(g / speed, at);
    if (Ricochet(nullptr, nullptr, -1, n, at, g, deltaT, ricochetOff ? 0.0f : 1.0f)) return;
    if (IsFuseArmed() && SimulateHit(at, n, VZero, nullptr, nullptr, -1)) _finished = true;
    Stop(n);
    return;
  }

  Advance(deltaT, end);
}

// Tries to slide along or bounce off a face. True means that the speed has been changed and the
// rest of the step flown through Move; false leaves the speed untouched, so the caller can go on
// to Penetrate or the final hit.
bool ShotShell::Ricochet(Object *surface, Object *hitObject, int component, const Vector3P &normal,
                         const Vector3P &position, float distance, float deltaT, float factor) {
  const AmmoType *type = GetAmmoType();
  const float deflecting = type ? type->deflecting : 0.0f;
  if (factor <= 0 && deflecting <= 0) return false;
  Vector3P v = GetSpeed();
  const float speed = v.Size();
  if (!(speed > 0)) return false;
  const Vector3P jittered =
      (normal + Vector3P(Gauss(-0.5f, 0, 0.5f), Gauss(-0.5f, 0, 0.5f), Gauss(-0.5f, 0, 0.5f))).Normalized();
  // Cosine between the reversed flight direction and the disturbed normal: near 0 for a grazing
  // hit and 1 for a head-on one, so small values favour a bounce.
  const float t = (v * (1.0f / speed)).DotProduct(-jittered);
  // Speed into the surface along the true normal; 0 when the shell is already moving away.
  const float u = std::max(0.0f, -normal.DotProduct(v));

  // An unarmed shell meeting a surface slowly and close by slides along it.
  if (!IsFuseArmed() && u < 2 && distance < 0.1f) {
    if (distance > 0.01f) TraceSuppression(true);
    const float normalSize = normal.Size();
    const float cosine = normalSize > 0 ? v.DotProduct(normal) / (speed * normalSize) : 0.0f;
    // Friction grows with how steeply the shell meets the face and is complete from a cosine of
    // -0.01. The cosine has to be taken before the next statement removes the part of the speed
    // that points into the surface, or it would be about 0.
    const float k = std::clamp(-100.0f * cosine, 0.0f, 1.0f);
    v += normal * u;
    for (int i = 0; i < 3; ++i) {
      const float sign = v[i] > 0 ? 1.0f : v[i] < 0 ? -1.0f : 0.0f;
      // Friction has a constant part of 3 and a part that grows with speed. With k = 1 and a step
      // of 0.05 s, a component of 2 m/s loses 3.2 * 0.05 = 0.16, and one of 0.1 m/s would lose
      // about 0.15 and is therefore set to 0.
      const float f = (3 * sign + 0.1f * v[i]) * k;
      const float step = f * deltaT;
      // Friction slows a component down to 0, never past it.
      if ((step > 0 && v[i] > 0) || (step < 0 && v[i] < 0)) v[i] = std::fabs(step) >= std::fabs(v[i]) ? 0 : v[i] - step;
    }
    SetSpeed(v);
    // The nested move has ricochets off, so a slide can't turn into a bounce within the same step.
    Move(deltaT, true, true);
    return true;
  }

  // A bounce needs a grazing hit, below both limits, and more than 5 m/s, as 25 is the squared
  // speed. Passing also proves deflecting greater than 0, which the division below relies on.
  if (!(t >= 0 && t < deflecting && t < factor && speed * speed > 25)) return false;
  Vector3P r = v - jittered * (2 * jittered.DotProduct(v));
  // The reflection uses the disturbed normal, so it can point into the real surface; such a bounce
  // is refused before anything has been changed.
  if (r.DotProduct(normal) <= 0) return false;
  const float ratio = t / deflecting;
  // The flatter the hit, the more speed is kept, up to 80% before the random factor. With
  // deflecting 0.2 and t 0.1 the ratio is 0.5, giving 0.75, and a middle random factor of 0.9
  // leaves 67.5% of the speed.
  r = r * (std::min(0.8f, std::max(0.0f, 1 - ratio * ratio)) * Gauss(0.6f, 0.9f, 1.0f));
  // The hit must be reported before SetSpeed, since SimulateHit takes the arriving speed from
  // GetSpeed() and the leaving speed from its argument.
  SimulateHit(position, normal, r, surface, hitObject, component);
  SetSpeed(r);
  if (distance > 0.01f) TraceSuppression(true);
  // Flies on for what is left of the step: after 10 m at 400 m/s in a step of 0.05 s, that is
  // 0.025 s. The speed variable still holds the arriving speed here.
  Move(deltaT - distance / speed, true, false);
  return true;
}

// Lets the shell pass through an object of the given thickness at the cost of speed. It refuses
// without a positive resistance and for mostly explosive ammunition (0.7 or more). As with
// Ricochet, true means that the remaining step has already been flown.
bool ShotShell::Penetrate(Object *surface, Object *hitObject, int component, float resistance,
                          const Vector3P &normal, const Vector3P &position, float distance, float thickness,
                          float deltaT) {
  const AmmoType *type = GetAmmoType();
  if (!type || resistance <= 0 || type->explosive >= 0.7f) return false;
  const Vector3P v = GetSpeed();
  const float speed = v.Size();
  // The loss grows with resistance and thickness and falls with caliber. Resistance 100, caliber 2
  // and thickness 0.2 take 100 / 2 * 0.2 = 10 from the speed, so 300 m/s becomes 290.
  const float loss = resistance / type->caliber * thickness;
  // The negated form also refuses a loss that is infinite or not a number, which a caliber of 0
  // would give.
  if (!(speed > loss)) return false;
  const Vector3P direction = v * (1.0f / speed);
  const Vector3P exit = position + direction * thickness;
  // The deviation on leaving is proportional to the share of speed lost: a shell that loses 10 of
  // 300 m/s is barely turned, while one that nearly stops can leave well off its line.
  const float spread = loss / speed;
  const Vector3P newDirection = (direction + Vector3P(Gauss(-0.25f, 0, 0.25f) * spread, Gauss(-0.25f, 0, 0.25f) * spread,
                                                      Gauss(-0.25f, 0, 0.25f) * spread))
                                    .Normalized();
  const Vector3P newSpeed = newDirection * (speed - loss);
  // Puts the shell at the exit point. The drag and gravity that Advance adds here do not survive,
  // because SetSpeed below replaces the speed with newSpeed, which was computed beforehand.
  Advance(thickness / speed, exit);
  // The time to reach the face plus the time inside, both at the arriving speed, so the nested
  // move gets just the remainder.
  const float timeDone = distance / speed + thickness / speed;
  if (!(timeDone > 0.0f)) FailedAssertion(ShellSourceFile, ShellTimeDoneLine, "timeDone > 0.0f");
  SimulateHit(position, normal, newSpeed, surface, hitObject, component);
  SetSpeed(newSpeed);
  if (distance > 0.01f) TraceSuppression(true);
  Move(deltaT - timeDone, true, false);
  return true;
}

// Turns a contact into its effect on the world. speedAfter tells a passing hit from a final one: a
// passing hit by fully explosive ammunition leaves just a decal, the others pass on damage energy.
// The result tells Move and Simulate whether an armed shell may finish; Ricochet and Penetrate
// ignore it.
bool ShotShell::SimulateHit(const Vector3P &position, const Vector3P &normal, const Vector3P &speedAfter,
                            Object *surface, Object *hitObject, int component) {
  const AmmoType *type = GetAmmoType();
  const Vector3P v = GetSpeed();
  const ShotHitInfo info(type, position, normal, v, speedAfter);
  const float speed2 = v.SquareSize();
  const float newSpeed2 = speedAfter.SquareSize();
  // The limit is on the squared speed, so a shell that leaves slower than about 0.32 m/s counts as
  // stopped.
  const bool fullStop = newSpeed2 < 0.1f;
  const float explosive = type ? type->explosive : 0.0f;

  if (!fullStop && explosive >= 1) {
    // A passing explosive shell leaves a decal.
    const float h = std::min(speed2 - newSpeed2, 0.01f);
    // With h at its cap of 0.01 and random numbers from 0 to 1, the size lies between 0.0016 and
    // 0.0022 and the opacity between 0.07 and 0.1, while the life is raised to its lower limit of
    // 10.
    const float size = std::min(0.05f, (0.8f + 0.3f * GRandGen.NextFloat()) * h * 0.2f);
    const float alpha = std::min(1.0f, h * (0.7f + 0.3f * GRandGen.NextFloat()) * 10);
    const float life = std::clamp(300 * size, 10.0f, 30.0f);
    Matrix4P frame;
    frame.SetRotationY(2 * std::numbers::pi_v<float> * GRandGen.NextFloat());
    frame.SetUniformScale(size * 0.5f);
    frame.SetPosition(position);
    RString effects;
    float strength;
    Texture *texture = nullptr;
    const float groundY = GLandscape ? GLandscape->RoadSurfaceYPos(position, nullptr, nullptr, &texture) : 0.0f;
    const float waterY = GLandscape ? GLandscape->WaterSurfaceYPos(position) : groundY;
    // The water effect is used when the water stands more than 5 cm above the ground. Without a
    // landscape both heights are 0, so the ground branch runs.
    if (waterY > groundY + 0.05f) {
      effects = "ImpactEffectsWater";
      strength = 0.3f;
    } else {
      effects = AmmoType::DefaultHitEffects;
      SurfaceInfo *ground = texture ? texture->GetSurface() : nullptr;
      // The default effects stay in place unless both the type and the surface under the impact
      // are known.
      if (type && ground) effects = type->GetHitEffects(ground->_impact);
      strength = std::clamp(std::min(size * 0.5f * 10, life * 0.1f), 0.02f, 0.2f);
    }
    Ref<EntityType> craterType = VehicleTypes().New("#crater");
    Ref<Crater> crater(new Crater(frame, GScene ? GScene->GetCraterModel() : nullptr, craterType.GetRef(), effects,
                                  HitEffectValues(info), strength, life, size * 0.5f));
    if (GLandscape) crater->SetIds(GLandscape->NextVehicleCreateId());
    crater->SetAlpha(alpha);
    if (GWorld) GWorld->Animals().Add(crater.GetRef());
    return true;
  }
  // Returning true here lets a shell that deals no damage finish at its impact just like a live
  // one.
  if (!IsLive()) return true;

  const float typicalSpeed = type ? std::sqrt(type->typicalSpeed2) : 0.0f;
  // The share of the typical speed lost in the hit. With a typical speed of 0, a real loss gives
  // infinity, which the cap below turns into 2.
  float kinetic = (std::sqrt(speed2) - std::sqrt(newSpeed2)) / typicalSpeed;
  // 0 / 0 from a typical speed of 0 would carry NaN into the damage.
  if (std::isnan(kinetic)) kinetic = 0;
  kinetic = std::min(2.0f, kinetic);
  float energy = kinetic * (1 - explosive);
  // Explosive energy is released just when the shell stops. With typical speed 800, arrival at 600
  // and explosive 0.2, a pass that leaves 400 m/s gives 0.25 * 0.8 = 0.2, and a full stop gives
  // 0.75 * 0.8 + 0.2 = 0.8.
  if (fullStop) energy += explosive;
  if (energy <= 0) {
    LogErrorLine("Assert in SimulateHit(): energyFactor=%f, explosive=%f, kineticFactor=%f, fullStop=%d, speed2=%f, "
                 "newSpeed2=%f, typicalSpeed2=%f",
                 energy, explosive, kinetic, int(fullStop), speed2, newSpeed2, type ? type->typicalSpeed2 : 0.0f);
  }
  if (!(energy > 0.0f)) FailedAssertion(ShellSourceFile, ShellEnergyLine, "energyFactor > 0.0f");
  if (GLandscape)
    GLandscape->ApplyShotHit(CastToEntityAI(GetParent()), this, surface, info, hitObject, component, energy,
                             fullStop ? 0.1f : 0.3f);
  return true;
}

void ShotShell::Sound(bool inside, float deltaT) {
  // A shell waiting out its start delay has not begun to move, so it stays silent.
  if (_initDelay > 0) return;
  Shot::Sound(inside, deltaT);
}

void ShotShell::BeginStep() {
  // Deletion waits for the start of the next step, because _finished can be set deep inside nested
  // moves that still use the object.
  if (_finished) MarkForDelete();
}

// Base fields go first, then the shell's own. Neither _live nor _finished is transferred here; a
// shell made by the registered creator starts live.
LSError ShotShell::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Shot::Serialize(ar), ShellBaseStatement);
  PAR_CHECK_AS(ar.Serialize("airFriction", _airFriction, 0, 0.0f), ShellAirFrictionStatement);
  PAR_CHECK_AS(ar.Serialize("initDelay", _initDelay, 0, 0.0f), ShellInitDelayStatement);
  PAR_CHECK_AS(ar.Serialize("fuseDistanceLeft", _fuseDistanceLeft, 0, 0.0f), ShellFuseStatement);
  PAR_CHECK_AS(ar.Serialize("timeToExplosion", _timeToExplosion, 0, 0.0f), ShellExplosionStatement);
  return LSOK;
}

RString ShotShell::GetAmmoName() const {
  const AmmoType *type = GetAmmoType();
  return type ? type->GetName() : RString();
}

// ---- bullets ----

namespace {

// Source position of the check on a suppression traced before its start.
constexpr int BulletSuppressLine = 3;
constexpr const char *BulletSuppressExpression = "_posSuppressTraced.SquareSize() > 0.0f";
// A trail position this close to zero (squared) counts as unset.
constexpr float BulletTrailUnset2 = 1e-6f;
// Tracers flying at the camera within this cosine are not drawn.
constexpr float BulletFacingCamera = -0.7f;
// The tracer's length is at least this and at most this share of the path
// flown since the tracer started.
constexpr float BulletMinTracerLength = 1.0f;
constexpr float BulletTracerPathShare = 0.6f;
// The tracer's width per metre from the camera (by day, and added at full
// night), its limits and the factor of night vision.
constexpr float BulletWidthPerMetre = 0.035f;
// At 200 m from the camera the width is 200 * 0.035 = 7 by day and 200 * 0.055 = 11 at full night.
constexpr float BulletWidthPerMetreNight = 0.02f;
constexpr float BulletMinWidth = 1.0f, BulletMaxWidth = 50.0f;
constexpr float BulletNightVisionWidth = 3.0f;
// The opacity is this over width^2 x length, at most 1.
constexpr float BulletAlphaVolume = 500.0f;

// Without a scene it counts as day.
float BulletNight() { return GScene ? GScene->GetMainLightNight() : 0.0f; }

} // namespace

ShotBullet::ShotBullet(Entity *parent, AmmoType *type, bool live, bool tracer) : ShotShell(parent, type, live) {
  if (!type) return;
  _timeToLive = type->timeToLive;
  _tracerStartTime = type->tracerStartTime * (1 + GRandGen.PlusMinus(0, 0.05f));
  _tracerEndTime = type->tracerEndTime * (1 + GRandGen.PlusMinus(0, 0.05f));
  // A negative start time in the type switches the tracer off. The random factor above stays close
  // to 1, so it shifts the time by up to about 5% but does not change its sign.
  _tracerVisible = tracer && _tracerStartTime >= 0;
}

bool ShotBullet::IsKindOf(const ObjectClassToken &token) const {
  return &token == &ShotBulletClassToken || ShotShell::IsKindOf(token);
}

// The start time may run below 0, and Draw waits for exactly that. The end time is no longer
// reduced once it is 0 or less.
void ShotBullet::Simulate(float deltaT, SimulationImportance precision) {
  ShotShell::Simulate(deltaT, precision);
  _tracerStartTime -= deltaT;
  if (_tracerEndTime > 0) _tracerEndTime -= deltaT;
}

// Starts a new trail at the current position. The origin serves as the mark for "not set yet" in
// both stored positions, so they are filled on the first step. This must run before the bullet
// moves, as TraceSuppression checks that its start position is set.
void ShotBullet::BeginStep() {
  const Vector3P position = GetPosition();
  if (_posSuppressTraced.SquareSize() == 0) _posSuppressTraced = position;
  _trailCount = 0;
  _trail[0] = position;
  if (_tracerStartPosition.SquareSize() == 0) _tracerStartPosition = position;
  ShotShell::BeginStep();
}

// Reports the last piece of the step's path, from the latest contact, if there was one, to the
// final position.
void ShotBullet::EndStep() { TraceSuppression(false); }

// Reports the path flown since the previous call to the suppression cache and extends the trail.
// Ricochet and Penetrate pass stop = true, which uses up the remaining distance, so a bullet no
// longer suppresses after such a contact.
void ShotBullet::TraceSuppression(bool stop) {
  const Vector3P position = GetPosition();
  Entity *parent = GetParent();
  if (parent && _suppressDistanceLeft > 0) {
    if (!(_posSuppressTraced.SquareSize() > 0.0f))
      FailedAssertion(ShotSource::File, BulletSuppressLine, BulletSuppressExpression);
    const Vector3P d = position - _posSuppressTraced;
    const float l = d.Size();
    if (l > 0) {
      SuppressCache *cache = GLandscape ? GLandscape->GetSuppressCache() : nullptr;
      const AmmoType *type = GetAmmoType();
      const float hit = type ? type->hit : 0.0f;
      if (l > _suppressDistanceLeft) {
        // The last segment is cut to the distance left: with 30 m left and 50 m flown, it ends at
        // 0.6 of the way and the budget is spent.
        const Vector3P end = _posSuppressTraced + d * (_suppressDistanceLeft / l);
        if (cache) cache->AddSuppression(parent, hit, _suppressDistanceLeft, _posSuppressTraced, end);
        _suppressDistanceLeft = 0;
        _posSuppressTraced = end;
      } else {
        if (cache) cache->AddSuppression(parent, hit, _suppressDistanceLeft, _posSuppressTraced, position);
        _suppressDistanceLeft -= l;
        _posSuppressTraced = position;
      }
    }
    if (stop) _suppressDistanceLeft = 0;
  }
  // The trail is extended even without a shooter or remaining suppression, since the tracer is
  // drawn from it.
  AddTrailPoint(position);
}

void ShotBullet::AddTrailPoint(const Vector3P &position) {
  if (_trail[0].SquareSize() <= BulletTrailUnset2) _trail[0] = position;
  // When the array is full the last slot is overwritten, so _trail[_trailCount] remains the newest
  // point and intermediate ones are lost.
  _trailCount = std::min(_trailCount + 1, TrailSize - 1);
  _trail[_trailCount] = position;
}

// The distance flown in 0.02 s by day and 0.05 s at full night: 16 m and 40 m at 800 m/s.
float ShotBullet::GetTracerLength() const { return GetSpeed().Size() * (0.03f * BulletNight() + 0.02f); }

bool ShotBullet::Unnamed15() const {
  // Adds to the base condition that no tracer has started: either this bullet has none, or its
  // start time is still ahead.
  return ShotShell::Unnamed15() && (!_tracerVisible || _tracerStartTime > 0);
}

// Builds the box around the trail points in world space and returns the sphere through its
// corners; the frame passed in is not used. With just one point the radius is 0.
float ShotBullet::GetLevelSphere(int, Vector3P &center, float &radius, const Matrix4P &, float) const {
  Vector3P low = _trail[0], high = _trail[0];
  for (int i = 1; i <= _trailCount; ++i)
    for (int c = 0; c < 3; ++c) {
      low[c] = std::min(low[c], _trail[i][c]);
      high[c] = std::max(high[c], _trail[i][c]);
    }
  center = (low + high) * 0.5f;
  radius = (high - low).Size() * 0.5f;
  return radius;
}

// Works in model space, unlike GetLevelSphere: the box spans from the first trail point back along
// the Z axis by the tracer length, and the result is the larger distance of those two ends from
// the model's origin.
float ShotBullet::GetBoundingBox(Vector3P (&box)[2]) const {
  const Vector3P front = PositionWorldToModel(_trail[0]);
  const Vector3P back = front - Vector3P(0, 0, GetTracerLength());
  for (int c = 0; c < 3; ++c) {
    box[0][c] = std::min(front[c], back[c]);
    box[1][c] = std::max(front[c], back[c]);
  }
  return std::max(front.Size(), back.Size());
}

void ShotBullet::Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
                      float distance2, const Matrix4P &, SortObject *entry) {
  const AmmoType *type = GetAmmoType();
  if (!type || !_tracerVisible || _trailCount < 1 || !(_tracerStartTime < 0)) return;
  if (!(_tracerEndTime > 0 || _tracerEndTime == TracerForever)) return;
  const bool nightVision = GWorld && GWorld->IsNightVision();
  if (type->nvgOnly && !nightVision) return;
  if (!GetShape() || !GScene || !GEngine) return;
  const Camera *camera = GScene->GetCamera();
  Object *cameraOn = GWorld ? GWorld->GetCameraOn() : nullptr;
  if (!camera) return;

  // 1. Only the last part of the frame's path.
  if (_trailCount >= 2) _trail[0] = _trail[_trailCount - 1];
  // 2. Along the path.
  Vector3P direction = _trail[_trailCount] - _trail[0];
  // If the trail points coincide there is no path direction, so the current orientation is used
  // instead of normalising a zero vector.
  direction = direction.SquareSize() > 0 ? direction.Normalized() : Orientation().Direction();
  const Vector3P up(0, 1, 0);
  SetOrient(direction, (direction - up).SquareSize() <= 0.001f ? Vector3P(0, 0, 1) : up);
  // 3. Not when it flies at the camera.
  if (camera->Orientation().Direction().DotProduct(Orientation().Direction()) < BulletFacingCamera) return;
  // 4. Never longer than most of the path flown since the tracer started;
  // none before that path is as long as the start time's flight.
  const float flown = _tracerStartPosition.Distance(_trail[_trailCount]);
  if (flown < type->tracerStartTime * GetSpeed().Size()) return;
  float length = std::min(GetTracerLength(), MaxTracerLength);
  length = std::max(length, BulletMinTracerLength);
  // This limit comes last, so it wins over the minimum of 1 m. At 800 m/s by day the tracer would
  // be 16 m long; after 20 m of flight it is cut to 12 m.
  length = std::min(length, BulletTracerPathShare * flown);
  if (!(length > 0)) return;
  // 5. As wide as it must be to be seen from the camera.
  if (!cameraOn) return;
  const float night = BulletNight();
  float width = GScene->GetCameraPosition().Distance(GetPosition()) *
                (BulletWidthPerMetreNight * night + BulletWidthPerMetre);
  // The limits apply before night vision, camera factor and tracer scale are multiplied in, so the
  // final width can lie outside them.
  width = std::clamp(width, BulletMinWidth, BulletMaxWidth);
  if (nightVision) width *= BulletNightVisionWidth;
  width *= cameraOn->CameraFigureC();
  width *= type->tracerScale;
  // 6. The stretched frame, fainter the larger it is.
  Matrix3P scale;
  scale.SetScale(width, width, length);
  const Matrix4P frame(Orientation() * scale, GetPosition());
  // Width 7 and length 16 give 500 / 784, an opacity of about 0.64; a volume of 500 or less is
  // fully opaque.
  const float alpha = std::clamp(BulletAlphaVolume / (width * width * length), 0.0f, 1.0f);
  ObjectDrawInfo drawInfo = info;
  drawInfo.color = Color(1, 1, 1, alpha);
  GEngine->SetInstanceInfo(cb, drawInfo.color, info.shadowFactor, true);
  Object::Draw(cb, level, clipFlags, dp, drawInfo, distance2, frame, entry);
}

// ---- missiles ----

const EnumNameEntry *MissileEngineNames() {
  // The archive identifies a state by these names, so renaming one would make saves that contain
  // it fail to load. The entry with -1 closes the table.
  static const EnumNameEntry names[] = {
      {int32_t(MissileEngine::Init), "INIT"},
      {int32_t(MissileEngine::Thrust), "THRUST"},
      {int32_t(MissileEngine::Fly), "FLY"},
      {-1, ""},
  };
  return names;
}

const EnumNameEntry *MissileLockNames() {
  static const EnumNameEntry names[] = {
      {int32_t(MissileLock::Locked), "LOCKED"},
      {int32_t(MissileLock::Lost), "LOST"},
      {-1, ""},
  };
  return names;
}

namespace {

// The exhaust effects' factors of intensity, interval, fire intensity and
// fire interval; the life time factor is the burn time.
constexpr float MissileEffectsIntensity = 1.0f;
constexpr float MissileEffectsInterval = 0.03f;
constexpr float MissileEffectsFireIntensity = 0.5f;
constexpr float MissileEffectsFireInterval = 0.015f;
// The prediction horizon of the steering, in seconds.
constexpr float MissileHorizon = 0.3f;
// Below this forward speed the fins do not steer.
constexpr float MissileSteerSpeed = 30.0f;
// A missile that lost its lock bursts when it passes its target this close
// (squared metres).
constexpr float MissileProximity2 = 400.0f;
// The engine sound's volume per unit of thrust.
constexpr float MissileEngineVolume = 0.00125f;
constexpr float MissileGravity = 9.8066f;

// An enumeration transfer that fails the load on a name outside the table
// instead of leaving a value that no state has.
template <class E> LSError SerializeMissileEnum(ParamArchive &ar, const char *name, E &value, const EnumNameEntry *names) {
  // The value passes through a local integer, and the field is assigned just after the name has
  // been checked, so a failed load leaves the old state in place.
  int32_t v = static_cast<int32_t>(value);
  const LSError result = ar.SerializeEnum(name, v, 1, names);
  if (result != LSOK) return result;
  if (ar.IsLoading()) {
    if (GetEnumName(names, v).IsEmpty()) {
      ar.OnError(LSStructure, name);
      return LSStructure;
    }
    value = static_cast<E>(v);
  }
  return LSOK;
}

} // namespace

Missile::Missile(Entity *parent, AmmoType *type, Object *target) : Shot(parent, type), _target(target) {
  if (!type) {
    _lock = MissileLock::Lost;
    return;
  }
  _initTimeLeft = type->initTime;
  _thrustTimeLeft = type->thrustTime;
  _thrust = type->thrust;
  // The missile starts without a lock when its control range is below 1, or when it has neither a
  // target nor manual control. It then flies unguided.
  if (type->maxControlRange < 1 || (!target && !type->manualControl)) _lock = MissileLock::Lost;
  _effects.Init(type->effectsMissile, this, EffectValueContext(0, std::numeric_limits<float>::quiet_NaN()),
                MissileEffectsIntensity, MissileEffectsInterval, MissileEffectsFireIntensity,
                MissileEffectsFireInterval, type->thrustTime);
}

Missile::~Missile() = default;

bool Missile::IsKindOf(const ObjectClassToken &token) const {
  return &token == &MissileClassToken || Shot::IsKindOf(token);
}

// Sets the point to steer at. Simulate uses it just while the missile is locked and has no target
// object; an existing target takes precedence.
void Missile::SetControlPos(const Vector3P &position) {
  _controlPos = position;
  _controlPosValid = true;
}

void Missile::IntegrateForces(float deltaT, const Vector3P &friction, const Vector3P &angularFriction,
                              const Vector3P &force, const Vector3P &torque) {
  IntegrateMotion(deltaT, friction, angularFriction, force, torque, 0.0f);
}

// Explodes the missile without a struck object and marks it for deletion. The caller must return
// afterwards so that the step does not move it on.
void Missile::Burst(const Vector3P &position, const Vector3P &normal) {
  const ShotHitInfo info(GetAmmoType(), position, normal, GetSpeed(), VZero);
  if (GLandscape) GLandscape->ApplyShotHit(CastToEntityAI(GetParent()), this, nullptr, info, nullptr, -1, 1.0f, 0.3f);
  MarkForDelete();
}

// Gathers drag, engine and steering in model space, turns them into world space, then tests the
// predicted path for contacts. The missile moves just if nothing ended it, so a hit leaves it at
// its old position.
void Missile::Simulate(float deltaT, SimulationImportance precision) {
  PROFILE_SCOPE(simMi, "sim");
  const AmmoType *type = GetAmmoType();
  if (!type) return;
  const Vector3P ms = GetModelSpeed();
  const float m = GetMass();
  const float saf = type->sideAirFriction;
  const bool powered = type->thrustTime > 0;

  // 1. Drag, growing steeply aside and up, gently along the body.
  Vector3P drag(ms.X() * (10 + 10 * std::fabs(ms.X()) + 0.0005f * ms.X() * ms.X()),
                ms.Y() * (10 + 10 * std::fabs(ms.Y()) + 0.0005f * ms.Y() * ms.Y()),
                ms.Z() * (2 + 0.01f * std::fabs(ms.Z()) + 0.00001f * ms.Z() * ms.Z()));
  // For 10 m/s the terms above give 1100.5 aside and 21.01 along the body, so sideways motion dies
  // out far faster. The result is kept apart from force and handed to IntegrateForces as friction.
  drag = drag * (0.1f * m * saf);
  Vector3P force(0, 0, 0), torque(0, 0, 0);

  // 2. An unpowered rocket turns into the air flow like an arrow.
  if (!powered) {
    // Uses the scaled drag, so it has to follow the scaling above.
    torque = Vector3P(-0.03f * drag.Y(), 0.03f * drag.X(), 0);
    force += Vector3P(-0.005f * ms.X() - 0.00033f * ms.X() * std::fabs(ms.X()),
                      -0.005f * ms.Y() - 0.00033f * ms.Y() * std::fabs(ms.Y()), 0) *
             m;
  }

  // 3. The engine.
  switch (_engine) {
  case MissileEngine::Init:
    _initTimeLeft -= deltaT;
    // The new state takes effect in the next step; the step that ends the waiting time produces no
    // thrust.
    if (_initTimeLeft < 0) _engine = _thrustTimeLeft > 0 ? MissileEngine::Thrust : MissileEngine::Fly;
    break;
  case MissileEngine::Thrust:
    _thrustTimeLeft -= deltaT;
    if (_thrustTimeLeft < 0) {
      _engine = MissileEngine::Fly;
    } else {
      // Full thrust until the last quarter of the burn, then down to 0.
      const float share = powered ? std::min(1.0f, 4 * _thrustTimeLeft / type->thrustTime) : 1.0f;
      // With a burn of 4 s and 0.5 s left, the share is 4 * 0.5 / 4 = 0.5; from 1 s left upwards
      // it is capped at 1.
      force[2] += m * _thrust * share;
    }
    _effects.Simulate(deltaT, precision);
    break;
  case MissileEngine::Fly: break;
  }

  Object *target = _target.GetLink();
  // 4. A target that does not take a lock by this ammunition breaks it.
  if (_lock == MissileLock::Locked && target && !target->LockPossible(type)) _lock = MissileLock::Lost;

  // 5. Guidance.
  if (_lock == MissileLock::Locked && (target || _controlPosValid)) {
    float pitch = 0, yaw = 0;
    float horizon = MissileHorizon;
    Vector3P aim;
    const Vector3P position = GetPosition();
    if (_controlPosValid && !target) {
      aim = _controlPos - position;
    } else {
      Vector3P p;
      target->AimingPosition(p, nullptr);
      const float distance = p.Distance(position);
      // Flying backwards (or standing) the time to go means nothing, and
      // the steering below is off anyway.
      const float closing = std::max(ms.Z(), 0.3f * type->maxSpeed + 0.7f * ms.Z());
      // The closing speed has a floor blended from the maximum speed, so a missile still
      // accelerating does not overestimate the time. With a maximum of 500 and a forward speed of
      // 100 it is 150 + 70 = 220, making 1100 m a matter of 5 s.
      const float timeToGo = closing > 0 ? distance / closing : 0.0f;
      // Aims ahead of a moving target. A trackLead of 1 takes the full expected movement, and 0
      // aims at where the target is now.
      aim = p + target->GetSpeed() * (type->trackLead * timeToGo) - position;
      // Close to the target the prediction must not look past the moment of arrival.
      horizon = std::min(timeToGo, MissileHorizon);
    }
    const Vector3P predicted = GetSpeed() + GetAcceleration() * horizon;
    // For a pure rotation the transpose is the inverse, so this turns world vectors into model
    // space.
    const Matrix3P toModel = Orientation().Transposed();
    const Vector3P aimModel = toModel * aim;
    const Vector3P predictedModel = toModel * predicted;
    // Weight of the predicted flight direction against the nose direction: maneuvrability 1 gives
    // 0.5 after the limit, 2 gives 0.6 and 4 gives 0.95.
    const float k = std::clamp(0.3f * type->maneuvrability, 0.5f, 0.95f);
    const Vector3P current = (predictedModel.Normalized() * k + Vector3P(0, 0, 1) * (1 - k)).Normalized();
    const Vector3P wanted = aimModel.Normalized();
    if (ms.Z() >= MissileSteerSpeed) {
      // Steering is the difference between the wanted and current unit directions, so it fades to
      // 0 as they align.
      pitch = 20 * type->trackOversteer * (wanted.Y() - current.Y());
      yaw = 20 * type->trackOversteer * (wanted.X() - current.X());
    }

    bool holds;
    if (type->manualControl) {
      Entity *parent = GetParent();
      const EntityAI *ai = CastToEntityAI(parent);
      // Under manual control the lock depends on the shooter: still present, not destroyed or
      // dead, and within the control range of the missile.
      holds = parent && !parent->GetIsDestroyed() && !(ai && ai->IsDead()) &&
              parent->GetPosition().Distance(position) < type->maxControlRange;
    } else if (target) {
      Matrix4P inverse;
      GetInvTransform(inverse);
      const Vector3P t = inverse.FastTransform(target->GetPosition());
      // The target has to lie ahead and within 1.5 times its forward distance on both axes: at 100
      // m ahead it may be up to 150 m aside, or about 56 degrees.
      holds = t.Z() >= 0 && std::fabs(t.X()) <= 1.5f * t.Z() && std::fabs(t.Y()) <= 1.5f * t.Z();
    } else {
      holds = true;
    }
    if (!holds) {
      // The spin is cleared so that the missile does not keep turning after losing its lock.
      // Nothing in this method locks it again.
      _angVelocity = VZero;
      _angMomentum = VZero;
      _lock = MissileLock::Lost;
      pitch = yaw = 0;
    }

    const float s = std::clamp(0.02f * ms.Z(), 0.1f, 3.0f);
    const float limit = 0.25f * type->maneuvrability;
    // The factor s cancels out unless the limit applies, so it mainly sets how much force the fins
    // can give. s is 1 at 50 m/s and 3 from 150 m/s, which triples the greatest force.
    const float pitchForce = std::clamp(3 / s * pitch, -limit, limit) * s * m;
    const float yawForce = std::clamp(3 / s * yaw, -limit, limit) * s * m;
    torque[0] -= 0.04f * type->maneuvrability * pitchForce;
    torque[1] += 0.04f * type->maneuvrability * yawForce;
    if (!powered) {
      // Without an engine the steering also pushes the body sideways directly, besides turning it.
      force[0] += yawForce;
      force[1] += pitchForce;
    }
  }

  // 6. A powered missile that lost its lock bursts beside the target it
  // passed.
  bool burst = false;
  if (_lock == MissileLock::Lost && powered && target) {
    Matrix4P inverse;
    GetInvTransform(inverse);
    const Vector3P t = inverse.FastTransform(target->GetPosition());
    // The target is behind the missile and closer than 20 m, as the limit is squared.
    if (t.Z() < 0 && t.SquareSize() < MissileProximity2) burst = true;
  }

  // 7. Into world space, with the angular friction and gravity.
  drag = Orientation() * drag;
  force = Orientation() * force;
  torque = Orientation() * torque;
  const Vector3P angularFriction = GetAngVelocity() * 5.0f;
  // Gravity acts in world space, so it is added after the rotation of the forces.
  force[1] -= MissileGravity * m;

  // 8. Contacts on the way to the predicted frame.
  const Matrix4P next = PredictTransform(deltaT);
  Vector3P burstAt = GetPosition();
  Vector3P burstNormal(0, 0, 0);
  const Vector3P from = GetPosition();
  const Vector3P to = next.Position();
  // A missile that is not local skips the contact test and just follows its motion. Comparing the
  // positions protects the division by the length.
  if (deltaT > 0 && to != from && IsLocal()) {
    const Vector3P displacement = to - from;
    const float length = displacement.Size();
    const Vector3P direction = displacement * (1.0f / length);
    float g = ShotShell::Unlimited;
    if (GLandscape) g = GLandscape->IntersectWithGroundOrSea(nullptr, from, direction, 0, 1.1f * length);
    CollisionBuffer collisions;
    Entity *parent = GetParent();
    if (GLandscape) GLandscape->ObjectCollision(collisions, this, parent, from, to, 0, IntersectFire, 4);
    int nearest = -1;
    // Starting at the terrain distance makes objects behind the ground lose to it in the same
    // comparison.
    float nearestDistance = g;
    for (int i = 0; i < collisions.Size(); ++i) {
      const CollisionInfo &info = collisions[i];
      if (!info.object || info.object.GetRef() == parent) continue;
      const float distance = info.under * length;
      if (distance < nearestDistance) {
        nearestDistance = distance;
        nearest = i;
      }
    }
    if (nearest >= 0) {
      const CollisionInfo &info = collisions[nearest];
      Ref<Object> object = info.object;
      Ref<Object> surface = ShellSurfaceObject(info);
      const ShotHitInfo hit(type, info.pos, info.normal.Normalized(), GetSpeed(), VZero);
      if (GLandscape)
        GLandscape->ApplyShotHit(CastToEntityAI(parent), this, surface.GetRef(), hit, object.GetRef(), info.component,
                                 1.0f, 0.3f);
      MarkForDelete();
      return;
    }
    // The terrain search looks 10% past the step, so hits beyond its end are left for the next
    // one.
    if (g <= length) {
      burstAt = from + direction * g;
      burstNormal = Vector3P(0, 1, 0);
      if (GLandscape) GLandscape->SurfaceNormal(burstNormal, burstAt.X(), burstAt.Z());
      burst = true;
    }
  }

  // 9. The end of its time, or a burst decided above.
  _timeToLive -= deltaT;
  // The time runs down everywhere, but just the local missile may burst. When no terrain was hit,
  // burstAt is still the missile's own position.
  if (IsLocal() && (_timeToLive < 0 || burst)) {
    Burst(burstAt, burstNormal);
    return;
  }

  // 10. The move and the motion step.
  Entity::Move(next);
  UpdateModelSpeed();
  IntegrateForces(deltaT, drag, angularFriction, force, torque);
}

void Missile::Sound(bool inside, float deltaT) {
  {
    PROFILE_SCOPE(snMis, "sound");
    const AmmoType *type = GetAmmoType();
    if (_engine == MissileEngine::Thrust && type) {
      const SoundPars &engine = type->soundEngine;
      if (!_engineSound && !engine.name.IsEmpty() && GSoundScene)
        _engineSound = GSoundScene->OpenPositional(engine.name.Data(), this, inside, GetPosition(), GetSpeed(),
                                                   engine.vol, engine.freq, engine.distance);
      if (_engineSound) {
        float obstruction = 1.0f, occlusion = 1.0f;
        if (GWorld) GWorld->GetSoundObstruction(this, inside, obstruction, occlusion);
        _engineSound->SetObstruction(obstruction, occlusion, deltaT);
        // Volume follows thrust: 800 units give 800 * 0.00125 = 1 times the configured volume.
        _engineSound->SetVolume(engine.vol * _thrust * MissileEngineVolume, engine.freq, false);
        _engineSound->SetPosition(GetPosition(), GetSpeed(), false);
      }
    } else if (_engineSound) {
      // Once the engine is no longer thrusting, its sound is stopped and released, while the
      // flight sound below continues.
      _engineSound->Stop();
      _engineSound.Free();
    }
  }
  Shot::Sound(inside, deltaT);
}

void Missile::CleanUp() {
  if (_engineSound) _engineSound->Stop();
  _engineSound.Free();
  Shot::CleanUp();
}

LSError Missile::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Shot::Serialize(ar), MissileSaveText::Base);
  PAR_CHECK_AS(ar.SerializeRef("Target", _target, 1), MissileSaveText::Target);
  PAR_CHECK_AS(ar.Serialize("thrust", _thrust, 1), MissileSaveText::Thrust);
  // A thrust that is not a number would carry into every force and frame.
  if (ar.IsLoading() && !std::isfinite(_thrust)) _thrust = GetAmmoType() ? GetAmmoType()->thrust : 0.0f;
  PAR_CHECK_AS(SerializeMissileEnum(ar, "engine", _engine, MissileEngineNames()), MissileSaveText::Engine);
  PAR_CHECK_AS(SerializeMissileEnum(ar, "lock", _lock, MissileLockNames()), MissileSaveText::Lock);
  PAR_CHECK_AS(ar.SerializeObject("effects", _effects, 1), MissileSaveText::Effects);
  return LSOK;
}

// ---- flares and smoke shells ----

Flare::Flare(Entity *parent, AmmoType *type) : ShotShell(parent, type, true) {
  const ParamEntryPtr cls = type && type->HasParamEntry() ? type->GetParamEntry() : ParamEntryPtr();
  if (!cls) return;
  ParamEntryPtr color = cls >> "lightColor";
  // A missing or faulty entry leaves the colour at the class's initial value.
  if (color && !color->IsError()) GetColor(_lightColor, *color);
  _size = MemberFloat(cls, "size");
  _brightness = MemberFloat(cls, "brightness");
}

Flare::~Flare() = default;

bool Flare::IsKindOf(const ObjectClassToken &token) const {
  return &token == &FlareClassToken || ShotShell::IsKindOf(token);
}

void Flare::Simulate(float deltaT, SimulationImportance precision) {
  ShotShell::Simulate(deltaT, precision);
  const AmmoType *type = GetAmmoType();
  // Lights once the flare has flown for LightDelay. For a life of 25 s and a delay of 3 s, that is
  // when 22 s or less remain. Testing _light keeps the light and the script from being started
  // again.
  if (!_light && type && type->timeToLive - LightDelay >= _timeToLive) {
    _light = new LightPointOnVehicle(this, _lightColor, Color(0, 0, 0, 1), LightPosition);
    _light->SetModel(GScene ? GScene->GetFlareModel() : nullptr);
    // The light stores the brightness times its scale of 50.
    _light->SetBrightness(_brightness);
    _light->SetSize(_size);
    if (GScene) {
      GScene->AddLightPrimary(_light);
      GScene->AddLightSecondary(_light);
    }
    // The burning flare falls with a different friction, replacing the one from the type.
    _airFriction = LitAirFriction;
    // A fixed name in the current mission's folder: the mission's own code.
    const RString script = GetMissionDirectory() + ScriptName;
    if (GWorld && QIFStreamB::FileExist(script.Data())) {
      GameArrayType color;
      color.Add(GameValue(_lightColor.r));
      color.Add(GameValue(_lightColor.g));
      color.Add(GameValue(_lightColor.b));
      GameArrayType argument;
      // The script receives an array of two elements: the colour as its own array of three
      // numbers, then the shooter.
      argument.Add(GameValue(color));
      argument.Add(ObjectScriptValue(GetParent()));
      GWorld->AddScript(
          NewWorldLineScript(GlobalGameState(), ScriptName, GameValue(argument), GWorld->GetMissionNamespace(), -1),
          false);
    }
  }
  // Makes the light flicker by giving it between 60% and 100% of its colour in a step.
  if (_light) _light->SetDiffuse(_lightColor * GRandGen.PlusMinus(0.8f, 0.2f));
}

// The light itself is not transferred. A loaded flare that has no light and is old enough gets one
// in its next Simulate.
LSError Flare::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ShotShell::Serialize(ar), ShotSaveText::Base);
  PAR_CHECK_AS(::Serialize(ar, "lightColor", _lightColor, 1), ShotSaveText::LightColor);
  return LSOK;
}

SmokeShell::SmokeShell(Entity *parent, AmmoType *type) : ShotShell(parent, type, true) {
  const ParamEntryPtr cls = type && type->HasParamEntry() ? type->GetParamEntry() : ParamEntryPtr();
  if (!cls) return;
  ParamEntryPtr effects;
  if (!type->effectsSmoke.IsEmpty()) effects = Pars() >> type->effectsSmoke.Data();
  // A name that leads to something other than a class is treated like a missing one, so the
  // effects are initialised with an empty entry.
  if (effects && !effects->IsClass()) effects = ParamEntryPtr();
  _smokeEffects.Init(effects, this, SmokeEffectsKind);
  // The configuration layer's bounded access: an entry the array lacks is
  // reported and reads as 0.
  ParamEntryPtr color = cls >> "smokeColor";
  if (color && !color->IsError() && color->IsArray())
    for (int i = 0; i < 4; ++i) _smokeColor[i] = (*color)[i].GetFloat();
}

bool SmokeShell::IsKindOf(const ObjectClassToken &token) const {
  return &token == &SmokeShellClassToken || ShotShell::IsKindOf(token);
}

void SmokeShell::Simulate(float deltaT, SimulationImportance precision) {
  ShotShell::Simulate(deltaT, precision);
  if (_smoking) _smokeEffects.Simulate(deltaT, precision, _smokeColor, 4, true);
}

// A contact starts the smoke instead of an explosion. Returning false keeps Move and Simulate from
// finishing the shell, so it comes to rest and smokes until its time to live ends. A ricochet or a
// penetration starts the smoke as well, since both call this method.
bool SmokeShell::SimulateHit(const Vector3P &, const Vector3P &, const Vector3P &, Object *, Object *, int) {
  _smoking = true;
  return false;
}

LSError SmokeShell::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.Serialize("smoking", _smoking, 0, true), ShotSaveText::Smoking);
  PAR_CHECK_AS(ShotShell::Serialize(ar), ShotSaveText::Base);
  return LSOK;
}

// ---- pipe bombs and mines ----

namespace {

// A charge explodes where it lies with full energy.
void ExplodeCharge(Shot &charge) {
  const ShotHitInfo info(charge.GetAmmoType(), charge.GetPosition(), VZero, Vector3P(0, 1, 0), VZero);
  if (GLandscape)
    GLandscape->ApplyShotHit(CastToEntityAI(charge.GetParent()), &charge, nullptr, info, nullptr, -1, 1.0f, 0.3f);
  charge.MarkForDelete();
}

} // namespace

// Replaces the life time that the base constructor took from the type, so the bomb waits for its
// explosion flag.
PipeBomb::PipeBomb(Entity *parent, AmmoType *type) : Shot(parent, type) { _timeToLive = ShotShell::Unlimited; }

bool PipeBomb::IsKindOf(const ObjectClassToken &token) const {
  return &token == &PipeBombClassToken || Shot::IsKindOf(token);
}

void PipeBomb::Simulate(float deltaT, SimulationImportance) {
  PROFILE_SCOPE(simPB, "sim");
  _timeToLive -= deltaT;
  // Other machines' copies count the time too, but just the local bomb explodes, which keeps the
  // damage from being applied more than once.
  if (IsLocal() && (_explosion || _timeToLive < 0)) ExplodeCharge(*this);
}

LSError PipeBomb::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Shot::Serialize(ar), ShotSaveText::Base);
  PAR_CHECK_AS(ar.Serialize("explosion", _explosion, 1, false), ShotSaveText::Explosion);
  return LSOK;
}

Mine::Mine(Entity *parent, AmmoType *type) : Shot(parent, type) { _timeToLive = GRandGen.PlusMinus(0.5f, 0.1f); }

bool Mine::IsKindOf(const ObjectClassToken &token) const { return &token == &MineClassToken || Shot::IsKindOf(token); }

// Searches the world's vehicles and ends at the first that is heavy enough and close enough. The
// distance is squared to match TriggerDistance2 and includes height.
bool Mine::IsTriggered(const Vector3P &position) const {
  if (!GWorld) return false;
  return GWorld->Vehicles().ForEachUntil([&](Object *object) {
    return object && object->GetMass() >= TriggerMass && object->GetPosition().Distance2(position) <= TriggerDistance2;
  });
}

void Mine::Simulate(float deltaT, SimulationImportance) {
  PROFILE_SCOPE(simMn, "sim");
  if (_active) {
    _timeToLive -= deltaT;
    if (!IsLocal() || !(_timeToLive < 0)) return;
    if (IsTriggered(GetPosition())) {
      ExplodeCharge(*this);
      return;
    }
    // Nothing triggered the mine, so it waits for a new random interval. This keeps the search
    // through the vehicles from running in every step.
    _timeToLive = GRandGen.PlusMinus(0.5f, 0.1f);
    return;
  }
  // Disarmed: it tips about its forward axis onto its side.
  const float side = Orientation().DirectionAside().Y();
  if (!(side < TippedSide)) return;
  // Turns by the remaining difference, limited by the tipping speed. The difference of two sines
  // serves as an angle; as a sine changes by no more than its angle, the turn does not carry the
  // mine past TippedSide.
  const float angle = std::min(TipSpeed * deltaT, std::max(-TipSpeed * deltaT, TippedSide - side));
  Matrix3P turn;
  turn.SetRotationZ(angle);
  // Multiplying on the right turns the mine about its own axis and not about the world's.
  SetOrientation(Orientation() * turn);
}

LSError Mine::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Shot::Serialize(ar), ShotSaveText::Base);
  PAR_CHECK_AS(ar.Serialize("active", _active, 1, true), ShotSaveText::Active);
  return LSOK;
}

// ---- the factory ----

Ref<Shot> NewShot(Entity *parent, AmmoType *type, Object *target, bool live, bool tracer) {
  // A null type gives a null result, so callers have to test what they get back.
  if (!type) return nullptr;
  // The model stays loaded while the shot is made, on every path.
  type->ShapeAddRef();
  Ref<Shot> shot;
  switch (type->simulation) {
  // live reaches just shells and bullets, and tracer just bullets; flares and smoke shells are
  // built live whatever was asked for.
  case AmmoShotShell: shot = new ShotShell(parent, type, live); break;
  case AmmoShotMissile:
  case AmmoShotRocket: shot = new Missile(parent, type, target); break;
  case AmmoShotBullet: shot = new ShotBullet(parent, type, live, tracer); break;
  case AmmoShotIlluminating: shot = new Flare(parent, type); break;
  case AmmoShotSmoke: shot = new SmokeShell(parent, type); break;
  case AmmoShotTimeBomb:
    // The kind is reported and then replaced by a pipe bomb, so the caller still gets a working
    // shot.
    FailedCheck(ShotSource::File, ShotSource::TimeBombLine, "Time bomb no longer supported");
    shot = new PipeBomb(parent, type);
    break;
  case AmmoShotPipeBomb: shot = new PipeBomb(parent, type); break;
  case AmmoShotMine: shot = new Mine(parent, type); break;
  // An unknown kind leaves shot empty. It must leave the switch normally and not return here, so
  // that the shape reference taken above is released.
  default: LogErrorLine("Unsupported ammo type (type name %s)", type->GetName().Data()); break;
  }
  type->ShapeRelease();
  if (shot && GLandscape) shot->SetVehicleId(GLandscape->NextVehicleId());
  return shot;
}
