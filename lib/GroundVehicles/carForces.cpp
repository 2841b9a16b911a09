// The force model of one car step: the drive of the wheels, gravity and
// drag, the object contacts with their resolvers and penalty forces, the
// ground contacts with the springs, the tyres and the terrain, the water,
// and the damage and crash report that follow from them.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/car.hpp"
#include "lib/GroundVehicles/carCollisionsContactResolver.hpp"
#include "lib/GroundVehicles/carType.hpp"
#include "lib/Vehicles/vehicleMath.hpp"
#include "lib/Vehicles/transportContacts.hpp"
#include "lib/World/glob.hpp"

namespace {

// Adds up the forces, torques and friction of one car step into the sums the caller passes in. The
// drive is worked out from the contact flags of the step before. Those flags are then cleared and
// set afresh by the object and ground stages, so the order of the stages matters. Pushes and their
// torques are taken in world space about the centre of mass, while tyre, drag and terrain terms
// are formed in model space and rotated out. Damage and the crash report come last because they
// read the impulses, impact and water depth gathered on the way.
constexpr float CarGravity = 9.8066f;
// Penetrations up to this depth are left to the springs.
constexpr float PenetrationAllowed = 0.2f;
// Ground contacts this close to the surface push nothing.
constexpr float CarGroundTolerance = 0.05f;
// The contact points a car without a land-contact level is taken to have.
constexpr int DefaultContactPoints = 8;
// Objects lighter than this are driven through.
constexpr float LightObjectMass = 10.0f;
// Object contacts beyond this many soften every contact.
constexpr int StiffContactCount = 10;
// Approach speeds above this damage the car.
constexpr float CarCrashSpeed = 10.0f;
// A squared world speed in water above this splashes.
constexpr float SplashSpeed2 = 64.0f;
// Water deeper than half the car's height, at most this, drowns it.
constexpr float DrowningHeight = 1.8f;
// The shares of the tyre and terrain terms.
constexpr float TyreScale = 0.000025f;
constexpr float TerrainScale = 0.00002f;

// One run of consecutive object records with the same object.
struct CarContactGroup {
  // The records of a group are first up to but not including last, the same half-open range the
  // resolvers are given.
  int first = 0, last = 0;
  Object *object = nullptr;
};

} // namespace

// The position is in model space. VZero with the full radius spreads damage over the whole car,
// while a wheel contact passes its own point and a small range.
void Car::CarDamage(const Vector3P &modelPosition, float value, float range) {
  LocalDamage(modelPosition, value, range);
}

// A car without a type reports every wheel as whole. The index is cast straight to CarType::Wheel,
// so callers keep it below WheelCount.
bool Car::IsWheelDestroyed(int wheel) const {
  const CarType *type = _carType;
  return type && IsHitPartDestroyed(type->GetHitWheel(CarType::Wheel(wheel)));
}

void Car::ContactForces(CarStepContext &context, CarForceSums &sums) {
  const CarType *type = _carType;
  if (!type) return;
  const float deltaT = context.deltaT;
  const float m = context.mass;
  const float v = context.speed;
  const float maxSpeed = type->GetMaxSpeed();
  const bool canFloat = type->CanFloat();
  const Matrix4P &frame = GetTransform();
  const Vector3P up = frame.DirectionUp();
  const Vector3P &centre = context.centerOfMass;
  const auto destroyed = [this](int hit) { return IsHitPartDestroyed(hit); };
  // A force off the centre of mass also turns the car, so each push adds its lever-arm torque as
  // well.
  const auto push = [&](const Vector3P &at, const Vector3P &force) {
    sums.force += force;
    sums.torque += (at - centre).CrossProduct(force);
  };
  // Friction is kept out of force and torque. Its terms here point along the movement they resist,
  // not against it, and whoever applies the sums has to respect that sign.
  const auto rub = [&](const Vector3P &at, const Vector3P &friction) {
    sums.friction += friction;
    sums.angularFriction += (at - centre).CrossProduct(friction);
  };

  // 1. The drive, from what the wheels touched in the last step.
  const bool lastLand = _landContact, lastObject = _objectContact, lastWater = _waterContact;
  // A local copy, because the rate is halved on water and limited below while the context keeps
  // its value.
  float yawRate = context.yawRate;
  // Wheels in the air drive nothing. Contact with water counts just for a car that can float, and
  // a car with its engine off still gets here while it is turning.
  if ((!IsEngineOff() || std::fabs(yawRate) > 0.001f) && (lastLand || lastObject || (lastWater && canFloat))) {
    // The drive factor c is flat at low speed and then falls as 1/speed. With maxSpeed 100, k is
    // 1.5 squared, 2.25: up to speed 18 c is 1.125, and at 36 it is 20.25 / 36 = 0.5625. Both
    // branches give 1.125 at 8k, so there is no jump.
    float k = maxSpeed * 0.015f;
    if (k > 1) k *= k;
    const float c = std::fabs(v) < 8 * k ? 1.125f : 9 * k / std::fabs(v);
    if (lastWater && !lastLand && !lastObject) yawRate *= 0.5f;
    const float rear = 1.0f / type->GetInvRearDistance();
    // Dividing by c here cancels the later multiplication by c, so the turning share of the drive
    // stays within 5 * cos(0.7 * steer) * rear at any speed.
    const float limit = std::fabs(5 * std::cos(0.7f * context.steer) * rear / c);
    yawRate = std::clamp(yawRate, -limit, limit);
    // A destroyed engine removes the thrust but leaves the yaw part of the drive.
    const float e = destroyed(type->GetHitEngine()) ? 0.0f : 1.0f;
    // One destroyed wheel takes away the drive of its whole side, which leaves the car pulling to
    // one side.
    const bool leftWheels = IsWheelDestroyed(CarType::WheelLF) || IsWheelDestroyed(CarType::WheelLB);
    const bool rightWheels = IsWheelDestroyed(CarType::WheelRF) || IsWheelDestroyed(CarType::WheelRB);
    // The yaw part cancels in the sum and doubles in the difference. With thrust 0.5, yaw rate 1
    // and c 1.125, left is 3.375 and right 1.125: 4.5 drives the car forward and 2.25 turns it.
    float left = leftWheels ? 0.0f : (e * _thrust * 4 + yawRate) * c;
    float right = rightWheels ? 0.0f : (e * _thrust * 4 - yawRate) * c;
    if (lastWater && !lastLand) {
      left *= type->GetWaterSpeedFactor();
      right *= type->GetWaterSpeedFactor();
    }
    const Vector3P force(0, 0, m * (left + right));
    const Vector3P torque(-0.3f * m * (left + right), 2 * m * (left - right),
                          m * (left - right) * type->GetInvRearDistance() * 0.25f);
    // The drive is stored on its own as well as added to the total force.
    sums.propulsion = frame.Rotate(force);
    sums.force += sums.propulsion;
    sums.torque += frame.Rotate(torque);
    // The turn also moves the prediction sideways, by the front distance.
    const Vector3P aside = context.predicted.DirectionAside();
    // The predicted frame moves, not the car itself. At 0.05 s, a turn of 1 about the up axis and
    // a front distance of 2, the shift is 0.1.
    context.predicted.SetPosition(context.predicted.Position() +
                                  aside * (deltaT * up.DotProduct(_angVelocity) * type->GetFrontDistance()));
  }

  // 2. Gravity, drag and the impulses waiting to be applied.
  sums.force += Vector3P(0, -CarGravity * m, 0);
  sums.friction += frame.Rotate(Friction(_modelSpeed));
  sums.angularFriction += _angMomentum * 0.5f;
  ApplyImpulses();

  // 3. The limits of the tyres.
  const Vector3P clamped = ClampContactSpeed(_modelSpeed, ContactSpeedLimit(maxSpeed));
  // From here on the brake value can rise but not fall: 0.25 for a destroyed wheel, 0.8 once the
  // body touches ground, 1 for the pilot's brake.
  float brake = GetPilotBrake() ? 1.0f : 0.0f;
  for (int wheel = 0; wheel < CarType::WheelCount; ++wheel)
    if (IsWheelDestroyed(wheel)) brake = std::max(brake, 0.25f);

  // 4. The objects: movable ones first, then static ones.
  int trees = 0, buildings = 0, hard = 0;
  int kept = 0;
  // Cleared here because the drive above has already read last step's value.
  _objectContact = false;
  if (context.objectsGathered && context.objects) {
    const CollisionBuffer &objects = *context.objects;
    AutoArray<CarContactGroup> groups;
    for (int i = 0; i < objects.Size(); ++i) {
      Object *object = ContactRecordObject(objects[i]);
      if (!object || object->GetMass() < LightObjectMass) continue;
      ++kept;
      // These counts are per record, not per object: one tree touched at three points counts three
      // times in the crash classification.
      switch (object->GetDestructType()) {
      case Object::DestructTree: ++trees; break;
      case Object::DestructBuilding: ++buildings; break;
      case Object::DestructEngine:
      case Object::DestructWreck: ++hard; break;
      default: break;
      }
      // A run grows just while its records are adjacent. Records A, A, a light object, A give the
      // groups 0 to 2 and 3 to 4, so a skipped record does not slip into a resolver's range.
      if (groups.Size() > 0 && groups[groups.Size() - 1].object == object && groups[groups.Size() - 1].last == i)
        groups[groups.Size() - 1].last = i + 1;
      else
        groups.Add(CarContactGroup{i, i + 1, object});
    }
    // The softening and the penalty terms count the records kept.
    const float softening = kept > StiffContactCount ? float(StiffContactCount) / float(kept) : 1.0f;
    const float invMass = m > 0 ? 1.0f / m : 0.0f;
    const float invArmor = type->GetInvArmor();
    for (int pass = 0; pass < 2; ++pass) {
      for (const CarContactGroup &group : groups) {
        Object *object = group.object;
        // The first pass skips static objects and the second skips movable ones.
        if (object->GetStatic() != (pass == 1)) continue;
        _objectContact = true;
        if (EntityAI *ai = DynCastEntityAI(object); ai && ai->IsStopped()) ai->WakeUp();
        Entity *entity = AsEntity(object);
        const bool person = CastToPerson(object) != nullptr;
        bool resolved = false;
        // People are handled by CollisionResponse instead of a contact resolver. Their penalty
        // push is scaled by a tenth of their own mass, and they get no friction along the contact
        // direction.
        if (person) {
          CollisionResponse(objects, group.first, group.last, sums.collisionEnergy);
        } else {
          const int kind = object->GetDestructType();
          // Static trees, tents and men can give way, so their resolver is capped at the impulse
          // that breaks them. Other objects get the resolver without that cap.
          if (object->GetStatic() &&
              (kind == Object::DestructTree || kind == Object::DestructTent || kind == Object::DestructMan)) {
            const float maximum = ContactBreakingImpulse(object->GetInvMass(), object->GetInvArmor());
            CarCollisionsResolverMaxImpulse resolver;
            resolver.AddContacts(deltaT, *this, objects, unsigned(group.first), unsigned(group.last), maximum);
            resolver.Solve();
            sums.collisionEnergy += resolver.GetTotalImpulse();
            // The test needs the total impulse, so it has to follow Solve. An object that breaks
            // receives full damage with this car as the cause.
            if (ContactBreaksObject(resolver.GetTotalImpulse(), object->GetInvMass(), object->GetInvArmor())) {
              DamageResult result;
              result.total = 1.0f;
              object->DoDamage(result, this, RString());
            }
          } else {
            CarCollisionsContactResolver resolver;
            resolver.AddContacts(deltaT, *this, objects, unsigned(group.first), unsigned(group.last));
            resolver.Solve();
            sums.collisionEnergy += resolver.GetTotalImpulse();
          }
          resolved = true;
        }

        // The penalty forces of each record.
        float base;
        // The base mass sets how hard a contact pushes. For a car of 1000, an object of 500 gives
        // 750, while one of 5000 would give 3000 and is held to 2000.
        if (object->GetStatic()) base = m;
        else if (person) base = 0.1f * object->GetMass();
        else base = std::clamp(0.5f * (m + object->GetMass()), 0.5f * m, 2.0f * m);
        const float stiffness = 25.0f * base * softening;
        const int inGroup = group.last - group.first;
        for (int i = group.first; i < group.last; ++i) {
          const CollisionInfo &info = objects[i];
          const Vector3P &direction = info.dirOut;
          // Capping the depth at 0.2 limits one record's push to 5 * base * softening, so a deep
          // overlap does not throw the car away.
          const float d = std::min(info.under, PenetrationAllowed);
          sums.energy += 0.5f * stiffness * d * d;
          push(info.pos, direction * (stiffness * d));
          // The other object's own movement is taken off when it is an entity. Anything else
          // counts as standing still.
          Vector3P relative = SpeedAtPoint(info.pos);
          if (entity) relative -= entity->SpeedAtPoint(info.pos);
          const float q = direction.DotProduct(relative);
          const Vector3P tangent = relative - direction * q;
          // Sliding friction is 0.4 of the push. Speeds up to 0.01 are left out, which also avoids
          // normalizing a near-zero vector.
          if (tangent.SquareSize() > 0.01f * 0.01f) rub(info.pos, tangent.Normalized() * (0.4f * stiffness * d));
          if (person) continue;
          // Dividing by the records kept stops this damping from growing with the number of
          // contact points.
          rub(info.pos, direction * (15.0f * q * m / float(kept)));
          if (!resolved && q > 0 && IsLocal()) {
            const float damage = 0.02f * q * object->GetMass() * invMass * invArmor / float(inGroup);
            if (damage > 0.1f) CarDamage(VZero, damage, GetRadius());
            sums.collisionEnergy += m * q * 0.1f;
          }
        }
      }
    }
  }

  // 5. The ground and the water.
  _landContact = false;
  _waterContact = false;
  _drowning = 0;
  const int points = type->GetLandContactPoints();
  const int n = points > 0 ? points : DefaultContactPoints;
  // The weights keep the totals independent of the number of points: eight points weigh 1 each in
  // w, four weigh 2.
  const float w = 8.0f / float(n);
  const float b = 10.666667f / float(n);
  const GroundContactArray empty;
  const GroundContactArray &ground = context.ground ? *context.ground : empty;
  {
    AutoArray<SurfaceContact> surfaces;
    surfaces.Realloc(ground.Size());
    for (int i = 0; i < ground.Size(); ++i) {
      const GroundContactInfo &info = ground[i];
      // Written as a negated comparison so that a depth that is not a number is skipped too. The
      // contact loop below uses the same test.
      if (!(info.depth >= 0)) continue;
      surfaces.Add(SurfaceContact{info.depth, info.texture ? info.texture->GetSurface() : nullptr});
    }
    RecordMainSurface(surfaces);
  }
  // Both arrays are cleared each step. _damped has one entry per ground contact and tells the tyre
  // stage whether a spring took part of the depth; _springProcessed has one per spring.
  _damped.Resize(ground.Size());
  for (int i = 0; i < _damped.Size(); ++i) _damped[i] = false;
  _springProcessed.Resize(_springCompression.Size());
  for (int i = 0; i < _springProcessed.Size(); ++i) _springProcessed[i] = false;
  const Dampers &dampers = type->GetDampers();
  const LODShape *model = _shape;
  const int landContactLevel = model ? model->SpecialIndex(SLLandContact) : -1;
  const Matrix4P inverse = GetInvTransform();
  const Vector3P forward = frame.Direction();
  const Vector3P predictedUp = context.predicted.DirectionUp();
  const float terrain = type->GetTerrainCoef();
  const int contacts = ground.Size();
  for (int i = 0; i < contacts; ++i) {
    const GroundContactInfo &info = ground[i];
    if (!(info.depth >= 0)) continue;
    if (info.water == 1) {
      _waterContact = true;
      sums.waterDepth = std::max(sums.waterDepth, info.depth);
      // With eight floating contacts the lift totals 5.33 * m * depth, which balances gravity at a
      // depth of about 1.84. A car that cannot float gets a tenth of that and sinks.
      const float lift = m * b * info.depth * 0.5f * (canFloat ? 1.0f : 0.1f);
      push(info.pos, Vector3P(0, lift, 0));
      // Turns the predicted up axis towards the world's up, and is zero when the car is level.
      sums.torque += Vector3P(0, m * b * 1.5f, 0).CrossProduct(Vector3P(0, 1, 0) - predictedUp);
      const float vx = _modelSpeed.X(), vy = _modelSpeed.Y(), vz = _modelSpeed.Z();
      // Drag is taken on the model's axes: weakest along the length, with a strong linear part
      // against bobbing up and down.
      const Vector3P drag(std::fabs(vx) * vx * 15.0f, (15.0f * std::fabs(vy) + 160.0f) * vy,
                          6.0f * std::fabs(vz) * vz);
      sums.friction += frame.Rotate(drag * info.depth) * (m * b / 700.0f);
      sums.angularFriction += _angMomentum * 0.3f;
      const float speed2 = _speed.SquareSize();
      if (speed2 > SplashSpeed2) sums.waterSpeed2 = std::max(sums.waterSpeed2, speed2);
      // A water contact ends here, so it sets no land contact and gets no springs or tyres.
      continue;
    }
    _landContact = true;
    const SurfaceInfo *surface = info.texture ? info.texture->GetSurface() : nullptr;
    const float roughness = surface ? 2.5f * surface->_roughness : 0.0f;
    if (surface) sums.dust = std::max(sums.dust, std::min(2.5f * surface->_dust, 1.0f));
    const Vector3P normal = GroundContactNormal(info);
    const Vector3P pointSpeed = SpeedAtPoint(info.pos);
    const float upright = normal.DotProduct(up);
    // Up to about 26 degrees between car and ground the contact acts along the ground normal;
    // beyond that, along the car's own up axis.
    const Vector3P direction = upright > 0.9f ? normal : up;
    // The normal's Y turns the depth into a distance along the normal. On flat ground a depth of
    // 0.15 leaves 0.10; less than the tolerance gives a negative value.
    const float h = normal.Y() * (info.depth - CarGroundTolerance);
    float remaining = h;
    const bool contactLevel = info.level == landContactLevel;
    const bool hasDamper = dampers.HasDamper(info.vertex, contactLevel);

    // The spring of the point takes what it can of the depth.
    if (hasDamper && h > -CarGroundTolerance && upright > 0.5f && GetDestroyPhase() == 0) {
      // The depth is converted to travel along the car's up axis and back again. Move changes
      // displacement to what the spring could not take: if 0.10 comes back as 0.04 on level
      // ground, 0.04 is left for the rigid part. Requiring upright above 0.5 keeps the division
      // bounded.
      const float given = h / upright;
      float displacement = given;
      float spring = 0, damping = 0;
      dampers.Move(_springCompression, _springProcessed, info.vertex, contactLevel, displacement,
                   -direction.DotProduct(pointSpeed), spring, damping);
      push(info.pos, direction * spring);
      rub(info.pos, direction * damping);
      if (displacement != given) _damped[i] = true;
      remaining = displacement * upright;
    }

    // The rigid rest of the depth.
    const float approach = -normal.DotProduct(pointSpeed);
    // Over a full set of points this stiffness totals 320 * m, so the rigid part alone carries the
    // weight at about 0.031. The energy term is the matching half k d squared.
    if (remaining > 0) {
      push(info.pos, normal * (m * 40.0f * w * remaining));
      rub(info.pos, normal * (-m * w * (0.2f * approach + 0.25f * SignOf(approach))));
      sums.energy += 20.0f * m * remaining * remaining * w;
    }
    if (hasDamper) {
      if (approach > CarCrashSpeed && IsLocal()) {
        // A hard landing at a sprung point, shared among the contacts. Approach 14 at 0.02 s with
        // eight contacts gives 4 * 3 * 0.02 * 2.5 / 8 = 0.075.
        const float damage = (approach - CarCrashSpeed) * 3 * std::min(deltaT, 0.03f) * 2.5f / float(contacts);
        if (damage > 0) {
          CarDamage(PositionWorldToModel(info.pos), damage * type->GetInvArmor(), 0.2f * GetRadius());
          DamageCrew(GetDriver(), 0.066f * damage, RString());
        }
      }
    } else {
      // A point without a damper is taken as the body scraping. It brakes hard and records its
      // approach speed for the impact damage after the loop.
      brake = std::max(brake, 0.8f);
      sums.groundImpact = std::max(sums.groundImpact, approach);
    }

    // The tyres: rolling along the forward direction on the contact
    // plane, slipping across it.
    Vector3P rolling = forward - direction * forward.DotProduct(direction);
    // When the car points almost along the contact direction, the projection is too short to
    // normalize, so a tangent of the plane is used.
    if (rolling.SquareSize() < 0.1f) rolling = ContactNormalTangent(direction);
    rolling = rolling.Normalized();
    const Vector3P lateral = rolling.CrossProduct(normal);
    const Vector3P rollingModel = inverse.Rotate(rolling);
    const Vector3P lateralModel = inverse.Rotate(lateral);
    const float slip = clamped.DotProduct(lateralModel);
    const float roll = clamped.DotProduct(rollingModel);
    // At a roll speed of 10 this is 3300 without brake and 43300 with full brake. Slipping
    // sideways starts at 90000, so the car rolls far more easily than it slides.
    const float rollingForce = SignOf(roll) * (40000.0f * brake + 3000.0f) + 30.0f * roll;
    const float lateralForce = SignOf(slip) * 90000.0f + 500.0f * slip;
    const Vector3P tyre = rollingModel * rollingForce + lateralModel * lateralForce;
    sums.friction += frame.Rotate(tyre) * (m * w * TyreScale);
    // While the car moves forward on its springs, the rolling resistance also pitches it, opposite
    // to the pitch of the forward drive.
    if (v > 1 && _damped[i])
      sums.torque += frame.Rotate(Vector3P((rollingModel * rollingForce).Z(), 0, 0)) * (0.3f * m * w * TyreScale);
    sums.angularFriction += _angMomentum * (0.5f * w);

    // The terrain's resistance.
    const float along = _modelSpeed.DotProduct(rollingModel) * 4500.0f;
    const float across = _modelSpeed.DotProduct(lateralModel) * 2000.0f;
    // A contact without a surface has roughness 0 and so no terrain resistance.
    const float scale = m * terrain * w * roughness * TerrainScale;
    sums.friction += frame.Rotate(rollingModel * along + lateralModel * across) * scale;
    if (v > 1 && _damped[i])
      sums.torque += frame.Rotate(Vector3P((rollingModel * along).Z(), 0, 0)) * (0.5f * scale);
  }
  sums.brake = brake;

  // 6. Damage and the crash report.
  if (!IsLocal()) return;
  const float impact = sums.groundImpact;
  // The impact of the step before must have been below the threshold, so a lasting hard contact is
  // charged once. An impact of 14 gives 12 before armour, and 0.792 to the crew.
  if (impact > CarCrashSpeed && GetMaxGroundDepth() < CarCrashSpeed) {
    CarDamage(VZero, (impact - CarCrashSpeed) * 3 * type->GetInvArmor(), GetRadius());
    DamageCrew(GetDriver(), 0.066f * (impact - CarCrashSpeed) * 3, RString());
  }
  // This holds an approach speed, despite the name, and serves the comparison above in the next
  // step.
  _maxGroundDepth = impact;
  if (!canFloat) {
    const float height = std::min(type->GetGeometryHalfHeight(), DrowningHeight);
    if (sums.waterDepth > height) {
      // The rate grows with the depth beyond the limit and stops at 0.2 per second, reached 0.4
      // further down.
      CarDamage(VZero, deltaT * std::min((sums.waterDepth - height) * 0.5f, 0.2f), GetRadius());
      _drowning = 1;
    }
  }
  if (Glob().time >= GetCrashTime() && GetCrashKind() == CrashNone) {
    const float invMass = m > 0 ? 1.0f / m : 0.0f;
    ContactCrash crash =
        ClassifyContactCrash(sums.collisionEnergy * invMass, impact, sums.waterSpeed2, trees, buildings, hard);
    // Without any object contact an object crash keeps the plain kind.
    if (crash.kind == CrashNone && kept == 0) crash.kind = CrashDefault;
    // A negligible strength clears the crash. Otherwise the stored value reaches its maximum of 1
    // at strength 10.
    if (crash.strength < 0.01f) SetCrash(CrashNone, 0.0f);
    else SetCrash(crash.kind, std::min(0.1f * crash.strength, 1.0f));
  }
}
