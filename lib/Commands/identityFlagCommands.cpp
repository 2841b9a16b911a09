/*
 * Works behind script commands that give soldiers identities and faces, move flags, read building
 * points, and find near objects or free ground. A callback first turns its script values into
 * engine objects or a world position, then acts on the object or runs one of the shared searches.
 * IdfScanBox walks the land squares around a position for both the nearest-object search and the
 * free-ground test, which differ in the visitor they pass. IdfFindEmptyArea is the common way into
 * the operative map, and it may move the position handed to it. Operands that cannot be used end
 * in nil, objNull, an empty array or [0, 0, 0], depending on the command.
 */
#include "lib/Commands/identityFlagCommands.hpp"

#include <cmath>

#include "lib/AI/aiBrain.hpp"
#include "lib/Paths/operMapSearch.hpp"
#include "lib/Buildings/buildingType.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/world.hpp"

namespace {

// The box around a position whose land squares the searches read, and the
// squared distance an object must stay below to be the nearest.
constexpr float IdfSearchBox = 50.0f;
// This is IdfSearchBox squared, 50 * 50, so the two must change together: a larger limit alone
// would accept distances the scanned squares need not cover.
constexpr float IdfSearchLimit2 = 2500.0f;
// The side a flag pole takes for an operand that is no side (unknown).
constexpr int IdfUnknownSide = 4;
// The shore test looks this far along both axes for the sea.
constexpr float IdfShoreReach = 25.0f;
// Objects of these kinds (road pieces, unnamed models, short-lived
// entities) never block free ground.
constexpr uint8_t IdfNeverBlocking = Object::Network | Object::Temporary | Object::TypeTempVehicle;
constexpr float IdfLeastBlockingRadius = 0.5f;

GameValue IdfNothing() { return GameValue(); }
GameValue IdfNoObject() { return GameValueExt(static_cast<Object *>(nullptr)); }
GameValue IdfEmptyArray() { return GameValue(GameArrayType()); }

// An RString without data gives a null pointer, which must not reach a call that expects
// characters.
const char *IdfText(const RString &text) { return text.Data() ? text.Data() : ""; }

// Asked before a position is turned into square indices; one NaN or infinite coordinate is enough
// to refuse it.
bool IdfFinite(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

// The text of an identity entry; empty when it is missing or no text.
RString IdfEntryText(const ParamEntryPtr &cls, const char *name) {
  // A class of the same name has no text to read, so it counts as missing.
  ParamEntryPtr entry = cls->FindEntry(name);
  return entry && !entry->IsClass() ? RString(entry->GetValue()) : RString();
}

// [x, z, height above the surface] of a world position.
GameValue IdfAboveSurface(const Vector3P &world) {
  // Without a landscape the surface counts as 0 and the world height is given back unchanged.
  const float surface = GLandscape ? GLandscape->SurfaceYAboveWaterExt(world.X(), world.Z()) : 0.0f;
  return ScriptArrayOf(Vector3P(world.X(), world.Y() - surface, world.Z()));
}

// The world position of entry i of a building's position or exit list;
// [0, 0, 0] for no building or an index outside the list.
GameValue IdfBuildingPoint(const GameValue &object, const GameValue &index, bool exits) {
  // An object that does not answer the paths interface ends like a missing one, at [0, 0, 0]. The
  // index type is tested here because the callbacks pass the operand on unchecked.
  Object *o = GetValueObject(object);
  IPaths *paths = o ? o->GetIPaths() : nullptr;
  int32_t i = 0;
  if (!paths || index.GetType() != GameScalar || !RoundScriptIndex(index.GetScalar(), i))
    return ScriptArrayOf(VZero);
  // The index counts within the chosen list, so the bound has to come from that same list.
  const int count = exits ? paths->GetExitCount() : paths->GetPositionCount();
  if (i < 0 || i >= count) return ScriptArrayOf(VZero);
  // Both lists hold numbers of path points, not places. The number found here is what GetPosition
  // takes, and a negative one names no point.
  const int point = exits ? paths->GetExitPoint(i) : paths->GetPointIndex(i);
  if (point < 0) return ScriptArrayOf(VZero);
  return IdfAboveSurface(paths->GetPosition(point));
}

// Calls visit for every object of the land squares the 50 m box around the
// position touches, squares by x then z, each square used for its visit.
template <class Visit>
void IdfScanBox(const Vector3P &position, Visit &&visit) {
  // Without a landscape nothing is visited, so a caller sees the same outcome as for empty ground.
  if (!GLandscape) return;
  int xMin, xMax, zMin, zMax;
  ObjRadiusRectangle(*GLandscape, xMin, xMax, zMin, zMax, position, position, IdfSearchBox);
  for (int x = xMin; x <= xMax; ++x) {
    for (int z = zMin; z <= zMax; ++z) {
      // The list object lives for one pass of the inner loop, which keeps the square in use while
      // its objects are visited. Empty slots are skipped, so a visitor never receives null.
      const ObjectListUsed list = GLandscape->UseObjects(x, z);
      for (int i = 0; i < list.Size(); ++i)
        if (Object *object = list[i]) visit(object);
    }
  }
}

// Reads GLandscape without a test, so the caller must have made sure there is one; IsFlatEmpty
// does so before its first call.
bool IdfSurfaceBelowSea(float x, float z) { return GLandscape->SurfaceY(x, z) < GLandscape->GetSeaLevel(); }

// Whether an object within reach keeps isFlatEmpty's ground from being free.
bool IdfBlocks(const Object &object) {
  // For an object with an entity type this line decides alone: a building blocks and any other
  // kind does not, whatever its size. The flag, geometry and radius tests below concern objects
  // without a type.
  if (const EntityType *type = object.GetType()) return type->IsKindOf("Building");
  if (object.GetObjectType() & IdfNeverBlocking) return false;
  const LODShape *shape = object.GetShape();
  // A model without a geometry level does not block, however large its bounding sphere is.
  if (!shape || shape->FindGeometryLevel() < 0) return false;
  return shape->_boundingSphere * object.Scale() >= IdfLeastBlockingRadius;
}

// The operative map's search of free ground for a vehicle type.
bool IdfFindEmptyArea(Vector3P &position, float radius, float distance, const EntityAIType *type) {
  // On success the position holds the place found, so callers must read it again after the call.
  // The map lives only for this one search.
  if (!GLandscape || !type) return false;
  OperMap map(false, GLandscape);
  return map.FindEmptyArea(position, radius, distance, type, false);
}

// The vehicle type used when a script names none; null without a world, which IdfFindEmptyArea
// turns into a failed search.
EntityAIType *IdfPaperCar() { return GWorld ? GWorld->GetTypeRef(World::TypePaperCar) : nullptr; }

} // namespace

// ---- shared operations ----

ParamEntryPtr FindIdentity(const RString &name) {
  if (name.GetLength() == 0) return ParamEntryPtr();
  // The order of the list is the order of precedence. A file where the name is missing or is a
  // plain value does not end the search; the next file is tried.
  for (ParamFile *file : {&MissionConfig(), &CampaignConfig(), &Pars()}) {
    ParamEntryPtr identities = file->FindEntry("CfgIdentities");
    if (!identities || !identities->IsClass()) continue;
    ParamEntryPtr cls = identities->FindEntry(name.Data());
    if (cls && cls->IsClass()) return cls;
  }
  return ParamEntryPtr();
}

SoftLink<Object> NearestObject(const Vector3P &position, const RString &typeName) {
  SoftLink<Object> result;
  // Square indices of a position that is no number are undefined.
  if (!IdfFinite(position)) return result;
  // The empty name is settled once here, so the visitor skips the kind test for every object.
  const bool anyType = typeName.GetLength() == 0;
  // Starting at the limit makes one comparison serve both as range test and as nearest test.
  float best = IdfSearchLimit2;
  IdfScanBox(position, [&](Object *object) {
    const float d2 = object->GetWorldPosition().Distance2(position);
    // Written as a negation so that a distance that is NaN is refused too. The box bounds only x
    // and z while this distance includes height: an object 30 m away and 45 m up has 900 + 2025 =
    // 2925 and is not taken.
    if (!(d2 < best)) return;
    if (!anyType) {
      // An object without an entity type, such as a plain map model, can be found only with the
      // empty name.
      const EntityType *type = object->GetType();
      if (!type || !type->IsKindOf(typeName.Data())) return;
    }
    result = object;
    best = d2;
  });
  return result;
}

// Keeps its state in best2 and in the caller's link, so one instance has to serve all the lists of
// a search. The strict comparison lets the earlier of two equally near buildings stay.
void NearestBuildingFunc::operator()(Object *object) {
  if (!object) return;
  const LODShape *shape = object->GetShape();
  // Both are required: the paths level in the model and an object that answers the interface
  // through which the building commands read their points.
  if (!shape || shape->SpecialIndex(SLPaths) < 0 || !object->GetIPaths()) return;
  const float d2 = object->GetWorldPosition().Distance2(position);
  if (d2 < best2) {
    best2 = d2;
    result = object;
  }
}

GameValue ObjGetNearestBuilding(GameState *, const GameValue &objectValue) {
  const Object *object = GetValueObject(objectValue);
  if (!object) return IdfNoObject();
  SoftLink<Object> result;
  // The limit is the largest float, so unlike NearestObject this search has no range. The same
  // functor then runs through the entity lists and the map objects, carrying its best result
  // along.
  NearestBuildingFunc nearest(object->GetWorldPosition(), 3.4028235e38f, result);
  if (GWorld) {
    GWorld->SlowVehicles().ForEach([&](Object *entity) { nearest(entity); });
    GWorld->VerySlowVehicles().ForEach([&](Object *entity) { nearest(entity); });
  }
  if (GLandscape)
    for (const SoftLink<Object> &link : GLandscape->LinkedMapObjects())
      if (Object *mapObject = link.GetLink()) nearest(mapObject);
  return GameValueExt(result.GetLink());
}

// Works on squared distances, which order the same way as the distances and need no root. With the
// point at x 0, z 0, an object at 3, 4 gives 25 and one at 0, 6 gives 36; the difference of -11
// answers -1. A value without an object counts as distance 0 and so ranks with the nearest.
int CompareDistance2D(const GameValue &a, const GameValue &b, const Vector3P &point) {
  auto distance2 = [&](const GameValue &value) {
    const Object *object = GetValueObject(value);
    if (!object) return 0.0f;
    const Vector3P p = object->GetWorldPosition();
    const float dx = p.X() - point.X(), dz = p.Z() - point.Z();
    return dx * dx + dz * dz;
  };
  const float difference = distance2(a) - distance2(b);
  return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

// ---- identity and face ----

GameValue ObjSetIdentity(GameState *, const GameValue &object, const GameValue &name) {
  // Stores the identity in the person's info first and then applies it from there, so the info and
  // what is seen and heard agree. An unknown identity name returns before anything is changed.
  Person *person = CastToPerson(GetValueObject(object));
  if (!person) return IdfNothing();
  ParamEntryPtr cls = FindIdentity(name.GetString());
  if (!cls) return IdfNothing();
  AIUnitInfo &info = person->GetInfo();
  // A text missing from the class empties its field; nothing of the previous identity is kept.
  info.name = IdfEntryText(cls, "name");
  info.face = IdfEntryText(cls, "face");
  info.glasses = IdfEntryText(cls, "glasses");
  info.speaker = IdfEntryText(cls, "speaker");
  ParamEntryPtr pitch = cls->FindEntry("pitch");
  // A missing pitch, or a class of that name, means 1. When the number read is not finite, the
  // person's earlier pitch stays and is the one passed to the speaker below.
  const float value = pitch && !pitch->IsClass() ? pitch->GetFloat() : 1.0f;
  // The pitch reaches the voice: a number that is none is not taken.
  if (std::isfinite(value)) info.pitch = value;
  person->SetFace(info.face, RString());
  person->SetGlasses(info.glasses);
  // The voice belongs to the brain, so a person without one gets the new info, face and glasses
  // but no speaker call.
  if (AIBrain *brain = person->GetBrain()) brain->SetSpeaker(info.speaker, info.pitch);
  return IdfNothing();
}

GameValue ObjSetFace(GameState *, const GameValue &object, const GameValue &name) {
  if (Person *person = CastToPerson(GetValueObject(object))) person->SetFace(name.GetString(), RString());
  return IdfNothing();
}

GameValue ObjSetFaceAnimation(GameState *, const GameValue &object, const GameValue &number) {
  Person *person = CastToPerson(GetValueObject(object));
  int32_t animation = 0;
  // A number that RoundScriptIndex refuses leaves the current face animation as it is.
  if (person && RoundScriptIndex(number.GetScalar(), animation)) person->SetFaceAnimation(animation);
  return IdfNothing();
}

// ---- flags ----

GameValue ObjGetFlagOwner(GameState *, const GameValue &object) {
  EntityAI *pole = CastToEntityAI(GetValueObject(object));
  // A missing pole and a pole whose flag nobody holds both answer objNull; a script cannot tell
  // them apart.
  return GameValueExt(static_cast<Object *>(pole ? pole->GetFlagOwner() : nullptr));
}

GameValue ObjGetFlag(GameState *, const GameValue &object) {
  Person *person = CastToPerson(GetValueObject(object));
  return GameValueExt(static_cast<Object *>(person ? person->GetFlagCarrier() : nullptr));
}

GameValue ObjSetFlagOwner(GameState *, const GameValue &poleValue, const GameValue &ownerValue) {
  EntityAI *pole = CastToEntityAI(GetValueObject(poleValue));
  if (!pole) return IdfNothing();
  // Null or no person: the flag goes back to its pole.
  Person *owner = CastToPerson(GetValueObject(ownerValue));
  // The flag is changed directly only where the pole is local; for a remote pole the change goes
  // through the network manager.
  if (pole->IsLocal()) pole->SetFlagOwner(owner);
  else NetworkManager::GetInstance().SetFlagOwner(owner, pole);
  return IdfNothing();
}

GameValue ObjSetFlagTexture(GameState *, const GameValue &object, const GameValue &name) {
  if (EntityAI *pole = CastToEntityAI(GetValueObject(object))) pole->SetFlagTexture(name.GetString());
  return IdfNothing();
}

GameValue ObjSetFlagSide(GameState *, const GameValue &object, const GameValue &side) {
  EntityAI *pole = CastToEntityAI(GetValueObject(object));
  if (!pole) return IdfNothing();
  // The operand's data is null or of another class when it holds no side, and the cast covers both
  // cases.
  const auto *data = dynamic_cast<const GameDataSide *>(side.GetData());
  pole->SetFlagSide(data ? data->GetSide() : IdfUnknownSide);
  return IdfNothing();
}

// ---- buildings ----

GameValue ObjGetBuildingPos(GameState *, const GameValue &object, const GameValue &index) {
  return IdfBuildingPoint(object, index, false);
}

GameValue ObjGetBuildingExit(GameState *, const GameValue &object, const GameValue &index) {
  return IdfBuildingPoint(object, index, true);
}

// ---- the nearest object ----

GameValue GetNearestObject(GameState *state, const GameValue &operand) {
  Vector3P position;
  // The whole operand is tried as a position first, so an array that GetAbsPos accepts is never
  // taken for a pair.
  if (GetAbsPos(state, position, operand)) return GameValueExt(NearestObject(position, RString()).GetLink());
  if (operand.GetType() != GameArray) return IdfNoObject();
  const GameArrayType &pair = operand.GetArray();
  if (pair.Size() != 2) return IdfNoObject();
  // The pair form is valid: the failed reading of the whole operand as a
  // position leaves no error behind.
  state->SetError(EvalOK);
  // An error raised while reading this element stays set, unlike the one cleared above.
  if (!GetAbsPos(state, position, pair[0])) return IdfNoObject();
  if (pair[1].GetType() != GameString) return IdfNoObject();
  return GameValueExt(NearestObject(position, pair[1].GetString()).GetLink());
}

GameValue GetNearestObjectType(GameState *state, const GameValue &where, const GameValue &typeName) {
  Vector3P position;
  // An unreadable position ends here; otherwise an empty type name accepts every object, just as
  // in the single-operand form.
  if (!GetAbsPos(state, position, where)) return IdfNoObject();
  return GameValueExt(NearestObject(position, typeName.GetString()).GetLink());
}

GameValue GetNearestObjectId(GameState *state, const GameValue &where, const GameValue &id) {
  Vector3P position;
  int32_t number = 0;
  // The position is read and tested before the id, and both must hold before the landscape is
  // asked.
  if (!GetAbsPos(state, position, where) || !IdfFinite(position) || !GLandscape) return IdfNoObject();
  if (!RoundScriptIndex(id.GetScalar(), number)) return IdfNoObject();
  return GameValueExt(GLandscape->FindObjectByIdNear(number, position).GetLink());
}

// ---- free ground ----

GameValue FindEmptyArea(GameState *state, const GameValue &where, const GameValue &parameters) {
  Vector3P position;
  if (!GetAbsPos(state, position, where)) return IdfEmptyArray();
  const GameArrayType &array = parameters.GetArray();
  const EntityAIType *type = nullptr;
  Ref<EntityType> named;
  // The vehicle type is settled before the two numbers are checked: [20, 100] searches with the
  // paper car, and [20, 100, name] with the named type. Another size is reported and finds
  // nothing.
  if (array.Size() == 3) {
    if (!CheckType(state, array[2], GameString)) return IdfEmptyArray();
    // The reference is held in a variable outside this branch, because the raw pointer taken from
    // it is still used by the search below.
    named = VehicleTypes().New(IdfText(array[2].GetString()));
    type = dynamic_cast<const EntityAIType *>(named.GetRef());
    // The name may belong to a type of another class, which this search cannot use; it is answered
    // with an empty array and no report here.
    if (!type) return IdfEmptyArray();
  } else if (array.Size() == 2) {
    type = IdfPaperCar();
  } else {
    state->SetError(EvalDim, array.Size(), 3);
    return IdfEmptyArray();
  }
  if (!CheckType(state, array[0], GameScalar) || !CheckType(state, array[1], GameScalar)) return IdfEmptyArray();
  if (!IdfFindEmptyArea(position, array[0].GetScalar(), array[1].GetScalar(), type)) return IdfEmptyArray();
  // Only x and z are taken from the place found; the height is given as 0.
  return ScriptArrayOf(Vector3P(position.X(), 0, position.Z()));
}

GameValue IsFlatEmpty(GameState *state, const GameValue &where, const GameValue &parameters) {
  Vector3P position;
  if (!GetAbsPos(state, position, where)) return IdfEmptyArray();
  // A value of -1 switches its test off. These defaults stay for elements not given, and for the
  // whole array when it is empty or longer than seven; the sea test of mode 0 then still applies.
  float r = -1, d = -1, g = -1;
  int32_t R = 1;
  float mode = 0;
  bool shore = false;
  Object *ignored = nullptr;
  const GameArrayType &array = parameters.GetArray();
  const int count = array.Size();
  if (count >= 1 && count <= 7) {
    static const GameType *const types[7] = {&GameScalar, &GameScalar, &GameScalar, &GameScalar,
                                             &GameScalar, &GameBool,   &GameObject};
    // All the types are checked before any element is read, and the first wrong one ends the
    // command.
    for (int i = 0; i < count; ++i)
      if (!CheckType(state, array[i], *types[i])) return IdfEmptyArray();
    r = array[0].GetScalar();
    if (count >= 2) d = array[1].GetScalar();
    if (count >= 3) g = array[2].GetScalar();
    // A size the rounding refuses (NaN, beyond 32 bits) is no size.
    if (count >= 4 && !RoundScriptIndex(array[3].GetScalar(), R)) return IdfEmptyArray();
    if (count >= 5) mode = array[4].GetScalar();
    if (count >= 6) shore = array[5].GetBool();
    if (count >= 7) ignored = GetValueObject(array[6]);
  }
  // Square and cell indices of a position that is no number are undefined.
  if (!GLandscape || !IdfFinite(position)) return IdfEmptyArray();
  const Landscape &land = *GLandscape;
  const bool sea = IdfSurfaceBelowSea(position.X(), position.Z());
  // Mode 0 accepts land only and mode 2 sea only; any other value, such as 1, accepts both.
  if (mode == 0 && sea) return IdfEmptyArray();
  if (mode == 2 && !sea) return IdfEmptyArray();
  bool moved = false;
  // With a positive d the ground is searched for and the position moves; otherwise the given place
  // itself is tested for objects further down. The shore and slope tests in between use whichever
  // position results.
  if (d > 0 && r > 0) {
    if (!IdfFindEmptyArea(position, r, d, IdfPaperCar())) return IdfEmptyArray();
    moved = true;
  }
  const float x = position.X(), z = position.Z();
  if (shore) {
    const float e = IdfShoreReach;
    // One of the four points below sea level is enough. With 25 m along both axes each lies about
    // 35 m from the position.
    if (!IdfSurfaceBelowSea(x + e, z + e) && !IdfSurfaceBelowSea(x + e, z - e) &&
        !IdfSurfaceBelowSea(x - e, z + e) && !IdfSurfaceBelowSea(x - e, z - e))
      return IdfEmptyArray();
  }
  if (g > 0 && R > 0) {
    const float s = float(R);
    const float h0 = land.SurfaceY(x, z);
    // The corners run around the square, so neighbours in the array share a side and the remainder
    // in the loop joins the last to the first.
    const float h[4] = {land.SurfaceY(x + s, z + s), land.SurfaceY(x + s, z - s), land.SurfaceY(x - s, z - s),
                        land.SurfaceY(x - s, z + s)};
    float slope = -1;
    for (int i = 0; i < 4; ++i) {
      // The centre to corner distance is R times the root of 2: with R 10 and a corner 2 m higher,
      // this term is 2 / 14.14, about 0.14.
      slope = std::max(slope, std::fabs(h0 - h[i]) / (s * 1.41421f));
      slope = std::max(slope, std::fabs(h[i] - h[(i + 1) % 4]) / s);
    }
    // The steepest value found decides, and a slope equal to g still passes.
    if (slope > g) return IdfEmptyArray();
  }
  if (d <= 0 && r > 0) {
    bool blocked = false;
    const float r2 = r * r;
    IdfScanBox(position, [&](Object *object) {
      // The scan cannot be stopped from here, so once something blocks, the remaining visits
      // return at once.
      if (blocked || object == ignored) return;
      const LODShape *shape = object->GetShape();
      const float radius = shape ? shape->_boundingSphere * object->Scale() : 0.0f;
      // Half the squared radius is taken off so that large objects block from further away. With r
      // 10 the limit is 100: an object of radius 8 at 11 m gives 121 - 32 = 89 and is within
      // reach, while at 12 m it gives 144 - 32 = 112 and is not.
      const float d2 = object->GetWorldPosition().Distance2(position) - 0.5f * radius * radius;
      if (d2 < r2 && IdfBlocks(*object)) blocked = true;
    });
    if (blocked) return IdfEmptyArray();
  }
  // A place found by the search is given with height 0, while an unmoved one keeps the height of
  // the position read.
  return ScriptArrayOf(Vector3P(x, moved ? 0.0f : position.Y(), z));
}
