/*
 * Turns script operands into reads and changes of an object's frame, speed and damage. Getters
 * resolve the object, answer a neutral value when it is null or of an unsuitable class, and
 * convert the engine value to script form. Setters that take numbers test object and operand
 * before the first change, so a refused call leaves the object as it was. ObjGetPos and ObjSetPos
 * must measure height from the same reference, and so must the two ASL commands; otherwise writing
 * back a position just read would shift the object's height. Nothing is stored between calls, and
 * the globals GLandscape, GEngine and GWorld are tested before use.
 */
#include "lib/Commands/objectStateCommands.hpp"

#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/world.hpp"

namespace {

// Degrees per radian and radians per degree, in single precision.
constexpr float DegreesPerRadian = 57.295776f;
constexpr float RadiansPerDegree = 0.017453292f;
// Metres per second to km/h.
constexpr float KmhPerMs = 3.6f;
// How long the bad-position warning stays on screen.
constexpr int32_t BadPositionMessageMs = 100;

// The setters return this whether the change was made or refused, so a script cannot tell the two
// apart by the value.
GameValue NoResult() { return GameValue(); }


// One NaN or infinite component rejects the whole vector; otherwise it would spread into the
// object's frame or speed.
bool Finite(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

// Static objects of the map (primary objects and road pieces) cannot be
// moved by script.
bool IsPrimaryObject(const Object *object) {
  // One matching bit is enough, so the test holds for either kind.
  return (object->GetObjectType() & (Object::Primary | Object::Network)) != 0;
}

// Without a landscape the ground counts as height 0, which keeps the position commands usable
// then.
float SurfaceY(float x, float z) { return GLandscape ? GLandscape->SurfaceYAboveWaterExt(x, z) : 0.0f; }

float BottomY(const Object *object) { return GetShapeBottomY(object->GetShape()); }

} // namespace

// ---- positions ----

GameValue ObjGetPos(GameState *, const GameValue &value) {
  // Height is relative to where the object would rest, not to sea level. For an EntityAI that
  // resting place comes from PlaceOnSurface, for other objects from the surface and the model's
  // bottom.
  Object *object = GetValueObject(value);
  if (!object) return ScriptArrayOf(VZero);
  const Vector3P p = object->GetWorldPosition();
  float height;
  if (auto *entity = dynamic_cast<EntityAI *>(object)) {
    // PlaceOnSurface works on a copy of the transform, so reading a position does not move the
    // entity. With the origin at 14.5 and the placed copy at 12.5 the answer is 2, the same height
    // ObjSetPos adds.
    Matrix4P placed = object->GetTransform();
    entity->PlaceOnSurface(placed);
    height = p.Y() - placed.Position().Y();
  } else {
    // Inverse of the last branch of ObjSetPos: surface 10, bottom 1 and origin 13 give 13 - 10 - 1
    // = 2.
    height = p.Y() - SurfaceY(p.X(), p.Z()) - BottomY(object);
  }
  // An entity standing on its negated bounding centre is placed by it.
  if (auto *entity = dynamic_cast<Entity *>(object); entity && entity->IsLandContactAtInvBoundingCenter()) {
    // The centre is a model-space vector, so it is turned by the orientation first. It changes x
    // and z only; the height stays the one worked out above.
    const Vector3P at = p + object->GetTransform().Orientation() * object->GetInvBoundingCenter();
    return ScriptArrayOf(Vector3P(at.X(), height, at.Z()));
  }
  return ScriptArrayOf(Vector3P(p.X(), height, p.Z()));
}

// Takes the height from the land contact point but x and z from the origin. An upright entity with
// its origin at height 12 and a contact offset of -1.5 answers 10.5.
GameValue ObjGetPosASL(GameState *, const GameValue &value) {
  Object *object = GetValueObject(value);
  if (!object) return ScriptArrayOf(VZero);
  const Vector3P p = object->GetWorldPosition();
  // With the zero offset the transform below yields the origin itself, which is the answer for an
  // object that is no Entity.
  Vector3P offset = VZero;
  if (auto *entity = dynamic_cast<Entity *>(object)) offset = entity->GetLandContactOffset();
  const Vector3P contact = object->GetTransform().FastTransform(offset);
  return ScriptArrayOf(Vector3P(p.X(), contact.Y(), p.Z()));
}

GameValue ObjSetPosASL(GameState *state, const GameValue &value, const GameValue &position) {
  Object *object = GetValueObject(value);
  Vector3P pos;
  // The operand is parsed before the object is looked at, so a malformed position is treated the
  // same for a null object.
  if (!GetValueVector(state, position, pos)) return NoResult();
  if (!object || IsPrimaryObject(object) || !Finite(pos)) return NoResult();
  Matrix4P frame = object->GetTransform();
  Vector3P offset = VZero;
  if (auto *entity = dynamic_cast<Entity *>(object)) offset = entity->GetLandContactOffset();
  // Steps back from the wanted contact height to the origin along the object's own up axis. For an
  // upright entity with offset -1.5, a requested 10.5 puts the origin at 10.5 + 1.5 = 12, which
  // ObjGetPosASL reads back as 10.5.
  frame.SetPosition(pos - frame.DirectionUp() * offset.Y());
  if (auto *entity = dynamic_cast<EntityAI *>(object)) entity->WakeUp();
  MoveObjectTo(object, frame);
  return NoResult();
}

GameValue ObjSetPos(GameState *state, const GameValue &value, const GameValue &position) {
  Vector3P pos;
  if (!GetRelPos(position, state, pos)) return NoResult();
  Object *object = GetValueObject(value);
  if (!object || IsPrimaryObject(object) || !Finite(pos)) return NoResult();
  Matrix4P frame = object->GetTransform();
  // Saved now because placing the frame on the surface replaces its height.
  const float h = pos.Y();
  if (auto *entity = dynamic_cast<EntityAI *>(object)) {
    // Matches positions less than 0.1 m from the map origin, height included. It only warns; the
    // move still goes ahead.
    if (pos.SquareSize() < 0.01f) {
      const RString name = entity->GetDebugName();
      // A null name would be undefined behaviour for the %s formats below.
      const char *text = name.Data() ? name.Data() : "";
      LogReportLine("Bad setPos %g,%g,%g on unit %s", pos.X(), pos.Y(), pos.Z(), text);
      if (GEngine) GEngine->ShowMessageF(BadPositionMessageMs, "Bad setPos %g,%g,%g on unit %s", pos.X(), pos.Y(), pos.Z(), text);
    }
    frame.SetPosition(pos);
    // Needs x and z already set in the frame, as the resting height depends on them. The requested
    // height is then added on top: resting at 12.5 with h = 2 gives 14.5.
    entity->PlaceOnSurface(frame);
    Vector3P placed = frame.Position();
    placed[1] += h;
    frame.SetPosition(placed);
    // Above 0.1 m the entity counts as off the ground, so its land contact is cleared while object
    // and water contact keep their values. An entity whose type has no driver is not woken.
    if (h > 0.1f) {
      const EntityAIType *type = entity->GetAIType();
      if (!type || type->HasDriver()) entity->WakeUp();
      entity->SetContacts(false, entity->GetObjectContact(), entity->GetWaterContact());
    }
  } else {
    frame.SetPosition(Vector3P(pos.X(), SurfaceY(pos.X(), pos.Z()) + h + BottomY(object), pos.Z()));
  }
  MoveObjectTo(object, frame);
  return NoResult();
}

// ---- directions ----

GameValue ObjGetDir(GameState *, const GameValue &value) {
  Object *object = GetValueObject(value);
  if (!object) return GameValue(0.0f);
  const Vector3P direction = object->GetTransform().Direction();
  // With x first, atan2 measures clockwise from +z, which makes north 0 and east 90. Its result
  // lies between -180 and 180, so west comes out as -90 and is lifted to 270.
  float angle = std::atan2(direction.X(), direction.Z()) * DegreesPerRadian;
  if (angle < 0.0f) angle += 360.0f;
  return GameValue(angle);
}

GameValue ObjSetDir(GameState *, const GameValue &value, const GameValue &angleValue) {
  Object *object = GetValueObject(value);
  const float angle = angleValue.GetScalar() * RadiansPerDegree;
  if (!object || !std::isfinite(angle)) return NoResult();
  // Builds an upright frame from the heading alone, so any earlier pitch or bank is lost. For 90
  // degrees s = 1 and c = 0: forward is (1, 0, 0) and aside (0, 0, -1), and ObjGetDir reads 90
  // back.
  const float s = std::sin(angle), c = std::cos(angle);
  Matrix3P orientation;
  orientation.SetDirectionAside(Vector3P(c, 0.0f, -s));
  orientation.SetDirectionUp(Vector3P(0.0f, 1.0f, 0.0f));
  orientation.SetDirection(Vector3P(s, 0.0f, c));
  // An attached object turns within its parent.
  if (object->GetAttachedTo()) object->SetRelativeOrientation(orientation);
  else object->SetOrientation(orientation);
  return NoResult();
}

// ---- velocity ----

GameValue ObjGetVelocity(GameState *, const GameValue &value) {
  auto *entity = dynamic_cast<Entity *>(GetValueObject(value));
  return ScriptArrayOf(entity ? entity->GetSpeed() : VZero);
}

GameValue ObjGetSpeed(GameState *, const GameValue &value) {
  auto *entity = dynamic_cast<Entity *>(GetValueObject(value));
  // The length of the full vector, vertical part included, so it is not negative when moving
  // backwards: 10 m/s gives 36.
  return GameValue(entity ? entity->GetSpeed().Size() * KmhPerMs : 0.0f);
}

GameValue ObjSetVelocity(GameState *state, const GameValue &value, const GameValue &velocity) {
  Vector3P speed;
  if (!GetValueVector(state, velocity, speed)) return NoResult();
  auto *entity = dynamic_cast<Entity *>(GetValueObject(value));
  if (!entity || !Finite(speed)) return NoResult();
  // A person needs this extra call before receiving the speed; other entities take the speed
  // directly.
  if (auto *person = dynamic_cast<Person *>(entity)) person->ExtendFreeFall(1.0f);
  entity->SetSpeed(speed);
  return NoResult();
}

// ---- damage ----

GameValue ObjGetDammage(GameState *, const GameValue &value) {
  Object *object = GetValueObject(value);
  if (!object) return GameValue(0.0f);
  // Caps the answer at 1 even when the stored total is higher.
  return GameValue(std::fmin(object->GetTotalDamage(), 1.0f));
}

GameValue ObjSetDammage(GameState *, const GameValue &value, const GameValue &damageValue) {
  Object *object = GetValueObject(value);
  const float damage = damageValue.GetScalar();
  if (!object || !std::isfinite(damage)) return NoResult();
  // Damage is set directly only on a local object; for a remote one the change is requested
  // through the network manager.
  if (object->IsLocal()) object->SetDamage(damage);
  else NetworkManager::GetInstance().AskForSetDamage(object, damage);
  return NoResult();
}

GameValue ObjAllowDamage(GameState *, const GameValue &value, const GameValue &allow) {
  if (auto *entity = dynamic_cast<EntityAI *>(GetValueObject(value))) entity->SetAllowDamage(allow.GetBool());
  return NoResult();
}

GameValue AirportGetSide(GameState *, const GameValue &index) {
  int32_t i = -1;
  // An index that cannot be rounded to an integer and an absent world both answer the unknown
  // side.
  if (!RoundScriptIndex(index.GetScalar(), i) || !GWorld) return GameValueExt(int32_t(TSideUnknown));
  return GameValueExt(int32_t(GWorld->GetAirportSide(i)));
}

// ---- hit points ----

GameValue ObjSetHit(GameState *state, const GameValue &value, const GameValue &operand) {
  const GameArrayType &array = operand.GetArray();
  // Element types are tested before the count, so [5] reports a type error although it is also too
  // short. After the count test both elements are known to exist with the right type.
  if (array.Size() >= 1 && !CheckType(state, array[0], GameString)) return NoResult();
  if (array.Size() >= 2 && !CheckType(state, array[1], GameScalar)) return NoResult();
  if (array.Size() != 2) {
    state->SetError(EvalDim, array.Size(), 2);
    return NoResult();
  }
  auto *entity = dynamic_cast<EntityAI *>(GetValueObject(value));
  const float damage = array[1].GetScalar();
  if (!entity || !std::isfinite(damage) || !entity->GetShape() || !entity->GetType()) return NoResult();
  const LODShape *shape = entity->GetShape();
  const int level = shape->SpecialIndex(SLHitpoints);
  if (level < 0) return NoResult();
  const RString name = array[0].GetString();
  // The name is resolved to a selection of the hit-point level, and that selection is then matched
  // against the type's hit points. A name that fails either step changes nothing.
  const int selection = shape->FindNamedSelAlt(level, name.Data() ? name.Data() : "", nullptr);
  if (selection < 0) return NoResult();
  const AutoArray<HitPoint> &hits = entity->GetType()->GetHitPoints();
  int index = -1;
  // The first hit point using the selection wins when several share it.
  for (int i = 0; i < hits.Size() && index < 0; ++i) {
    if (hits[i].selection == selection) index = i;
  }
  if (index < 0) return NoResult();
  // Remembered before the damage so that the destruction effects below run only when this call
  // destroys the entity, not when an existing wreck is hit again.
  const bool wasDestroyed = entity->IsDestroyed();
  // Only the upper end is capped: 1.7 becomes 1, while a negative value is passed on unchanged.
  entity->SetHitPartDamage(entity, index, std::fmin(damage, 1.0f), true);
  entity->OnDamageChanged();
  if (!wasDestroyed && entity->IsDestroyed()) entity->DestroyEffects(entity, entity->GetTotalDamage(), 0.05f, 0.1f);
  return NoResult();
}

GameValue ObjCanStand(GameState *, const GameValue &value) {
  auto *person = dynamic_cast<Person *>(GetValueObject(value));
  return GameValue(person ? person->CanStand() : false);
}

GameValue ObjHandsHit(GameState *, const GameValue &value) {
  auto *person = dynamic_cast<Person *>(GetValueObject(value));
  // Anything that is not a person answers 1, the same as a person with hit hands, whereas
  // ObjCanStand answers false for it.
  return GameValue(!person || person->IsHandsHit() ? 1.0f : 0.0f);
}

// ---- aircraft ----

GameValue ObjSetFlyingHeight(GameState *, const GameValue &value, const GameValue &height) {
  auto *entity = dynamic_cast<EntityAI *>(GetValueObject(value));
  const float h = height.GetScalar();
  if (entity && std::isfinite(h)) entity->SetFlyingHeight(h);
  return NoResult();
}

GameValue ObjLandAt(GameState *, const GameValue &value, const GameValue &airport) {
  auto *entity = dynamic_cast<EntityAI *>(GetValueObject(value));
  int32_t index = 0;
  // The index is used only if the rounding succeeded; on failure the initial 0 must not be taken
  // for an airport.
  if (entity && RoundScriptIndex(airport.GetScalar(), index)) entity->LandAt(index);
  return NoResult();
}

GameValue ObjAssignToAirport(GameState *, const GameValue &value, const GameValue &airport) {
  auto *entity = dynamic_cast<EntityAI *>(GetValueObject(value));
  int32_t index = 0;
  if (entity && RoundScriptIndex(airport.GetScalar(), index)) entity->AssignToAirport(index);
  return NoResult();
}
