// Static objects in land squares: creating the world's objects, filing them
// in the list of the square that holds their position, removing, moving and
// replacing them, finding them by static id or by world-file id, the repair
// of duplicate ids, the diagnostic walk over links still tracked, and the
// soft-link hooks through which a link keeps a static object's square in
// use.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Entities/objectClasses.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/world.hpp"

namespace LandscapeStaticSource {
// Source positions of the checks and assertions of the static objects.
constexpr const char *File = "Lib/landscape";
constexpr int IntegrityBeforeLine = 1497;
constexpr int IntegrityAfterLine = 1514;
constexpr const char *IntegrityExpression = "obj->CheckIntegrity()";
constexpr int MinXLine = 1500, MinZLine = 1501, MaxXLine = 1502, MaxZLine = 1503;
constexpr const char *MinXExpression = "obj->Position().X()>=x*_landGrid-eps || x==0";
constexpr const char *MinZExpression = "obj->Position().Z()>=z*_landGrid-eps || z==0";
constexpr const char *MaxXExpression = "obj->Position().X()<=(x+1)*_landGrid+eps || x==_landRange-1";
constexpr const char *MaxZExpression = "obj->Position().Z()<=(z+1)*_landGrid+eps || z==_landRange-1";
constexpr int StaticIdLine = 1507;
constexpr const char *StaticIdExpression = "obj->GetObjectId().IsObject()";
constexpr int ObjIdMovedLine = 1560;
constexpr const char *ObjIdMovedMessage = "ObjId object was moved";
constexpr int MoveListLine = 1640;
constexpr int MovePositionListLine = 1702;
constexpr const char *ListExpression = "list.GetList()";
constexpr int UnresolvedLine = 2561;
constexpr const char *UnresolvedMessage = "Link cannot be resolved";
constexpr int DoubleIdLine = 2690;
constexpr const char *DoubleIdExpression = "o2->ID()==o1->ID()";
// The locked read of a soft link whose target could not be found.
constexpr const char *LockedReadFile = "Es/Types/softLinks";
constexpr int LockedReadLine = 196;
constexpr const char *LockedReadExpression = "_locked>0";
// The soft-link hooks of the objects.
constexpr const char *ObjectFile = "Lib/object";
constexpr int UnlockUsedLine = 6448;
constexpr const char *UnlockUsedExpression = "!GLandscape->IsStreaming() || list.GetList()->IsUsed()";
constexpr int UnlockFoundLine = 6455;
constexpr const char *UnlockFoundExpression = "found";
} // namespace LandscapeStaticSource

namespace {

// How far a position may lie outside its square and still be filed there.
constexpr float LandStaticSquareTolerance = 0.001f;
// Degrees to radians as the object placement computes it.
constexpr float LandStaticDegreesToRadians = 0.017453292f;
// The load flags of models filed by the world: no bank mark; with software
// animation kept off the vertex buffers for models that keep their height.
constexpr uint32_t LandStaticLoadFlags = ShapeBank::LoadNoBankMark;
constexpr uint32_t LandStaticSkewLoadFlags = ShapeBank::LoadNoBankMark | ShapeBank::LoadNoVertexBufferUsage;
// The land bits of special flags, and their "keep height" class.
constexpr uint32_t LandStaticLandMask = 0xF00, LandStaticKeepHeight = 0x800;
// The software animation type of a model.
constexpr int32_t LandStaticSoftwareAnimation = 1;
// The rings GetObject searches around a square, and the ring from which
// FindObjectByIdNear calls its search very large.
constexpr int LandStaticGetObjectRings = 4;
constexpr int LandStaticLargeSearchRing = 10;
// The readiness kind that asks for a square's objects to be made available.
constexpr int LandStaticAvailableKind = 100;
// The script variable that holds the editor's selection.
constexpr const char *LandStaticSelectionVariable = "qvx_tervalon_selection";

// The runtime class name of an object, for the lines about lost objects.
RString LandStaticClassName(const Object *object) {
  const char *mangled = typeid(*object).name();
  int status = 0;
  char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  RString name(status == 0 && demangled ? demangled : mangled);
  std::free(demangled);
  return name;
}

const char *LandStaticModelName(const Object *object) {
  const LODShapeWithShadow *shape = object->GetShape();
  return shape ? shape->GetName() : "<null>";
}

// The low 32 bits of an address, as the lines about lost objects print it.
uint32_t LandStaticAddress(const void *object) { return uint32_t(reinterpret_cast<uintptr_t>(object)); }

// Whether the model should have been skewed to the terrain when the world
// file was made: software animated, every level and the model keeping its
// height, and not a forest block.
bool LandStaticNeedsSkew(const LODShapeWithShadow &shape) {
  return shape._animationType == LandStaticSoftwareAnimation &&
         (shape.GetSpecial() & LandStaticLandMask) == LandStaticKeepHeight &&
         (shape.GetAndHints() & LandStaticLandMask) == LandStaticKeepHeight &&
         std::strcmp(shape._className.Data() ? shape._className.Data() : "", ObjectNames().forest.Data()) != 0;
}

bool LandStaticIsPrimaryKind(const Object *object) {
  return object->GetObjectType() == Object::Primary || object->GetObjectType() == Object::Network;
}

// Calls visit(x, z) for the squares of the ring at distance d around
// (cx, cz) that lie in a map of range squares per side, row by row; d = 0
// is the square itself. Stops and answers true when visit does.
template <class Visit>
bool LandStaticVisitRing(int cx, int cz, int d, int range, Visit &&visit) {
  auto inside = [range](int x, int z) { return x >= 0 && x < range && z >= 0 && z < range; };
  for (int z = cz - d; z <= cz + d; ++z) {
    if (z < 0 || z >= range) continue;
    if (z == cz - d || z == cz + d) {
      for (int x = cx - d; x <= cx + d; ++x)
        if (inside(x, z) && visit(x, z)) return true;
    } else {
      if (inside(cx - d, z) && visit(cx - d, z)) return true;
      if (inside(cx + d, z) && visit(cx + d, z)) return true;
    }
  }
  return false;
}

} // namespace

// ---- squares ----

void Landscape::PositionToSquare(float x, float z, int &squareX, int &squareZ) const {
  squareX = std::clamp(RoundToInt(x * _invLandGrid - 0.5f), 0, _landRangeMask);
  squareZ = std::clamp(RoundToInt(z * _invLandGrid - 0.5f), 0, _landRangeMask);
}

ObjectListFull *Landscape::ObjectListForAdding(int x, int z) {
  ObjectListFull *list = _objects(x, z);
  if (!list) {
    list = new ObjectListFull(x, z);
    SetObjectListAt(x, z, list);
  }
  return list;
}

// ---- adding ----

int Landscape::AddObjectToSquare(Object *object, int x, int z, bool bulk) {
  namespace S = LandscapeStaticSource;
  if (x < 0 || x > _landRangeMask || z < 0 || z > _landRangeMask) return -1;
  if (!object->CheckIntegrity()) FailedAssertion(S::File, S::IntegrityBeforeLine, S::IntegrityExpression);
  const float eps = LandStaticSquareTolerance;
  const Vector3P &position = object->Position();
  if (!(position.X() >= float(x) * _landGrid - eps || x == 0)) FailedAssertion(S::File, S::MinXLine, S::MinXExpression);
  if (!(position.Z() >= float(z) * _landGrid - eps || z == 0)) FailedAssertion(S::File, S::MinZLine, S::MinZExpression);
  if (!(position.X() <= float(x + 1) * _landGrid + eps || x == _landRange - 1))
    FailedAssertion(S::File, S::MaxXLine, S::MaxXExpression);
  if (!(position.Z() <= float(z + 1) * _landGrid + eps || z == _landRange - 1))
    FailedAssertion(S::File, S::MaxZLine, S::MaxZExpression);
  if (!GAppModeFlag && LandStaticIsPrimaryKind(object) && !object->GetObjectId().IsObject())
    FailedAssertion(S::File, S::StaticIdLine, S::StaticIdExpression);
  const int index = ObjectListForAdding(x, z)->Add(object, bulk);
  if (!object->CheckIntegrity()) FailedAssertion(S::File, S::IntegrityAfterLine, S::IntegrityExpression);
  return index;
}

int Landscape::AddObject(Object *object, int *x, int *z, bool bulk) {
  int squareX, squareZ;
  const Vector3P &position = object->Position();
  PositionToSquare(position.X(), position.Z(), squareX, squareZ);
  if (x) *x = squareX;
  if (z) *z = squareZ;
  return AddObjectToSquare(object, squareX, squareZ, bulk);
}

// ---- removing ----

bool Landscape::RemoveObjectFromSquare(Object *object, int x, int z) {
  if (x < 0 || x > _landRangeMask || z < 0 || z > _landRangeMask) return false;
  ObjectListFull *list = _objects(x, z);
  if (!list) return false;
  for (int i = 0; i < list->Size(); ++i) {
    if ((*list)[i] != object) continue;
    list->Remove(i);
    if (list->Size() == 0 && !list->IsUsed()) DeleteObjectList(x, z);
    return true;
  }
  return false;
}

bool Landscape::RemoveObjectNear(Object *object, int x, int z, int &foundX, int &foundZ) {
  auto visit = [&](int sx, int sz) {
    if (!RemoveObjectFromSquare(object, sx, sz)) return false;
    foundX = sx;
    foundZ = sz;
    return true;
  };
  for (int sz = std::max(z - 1, 0); sz <= std::min(z + 1, _landRangeMask); ++sz)
    for (int sx = std::max(x - 1, 0); sx <= std::min(x + 1, _landRangeMask); ++sx)
      if (visit(sx, sz)) return true;
  for (int sz = 0; sz < _landRange; ++sz)
    for (int sx = 0; sx < _landRange; ++sx)
      if (visit(sx, sz)) return true;
  return false;
}

void Landscape::RemoveObject(Object *object) {
  const ObjectId id = object->GetObjectIdRaw();
  if (id.IsObject()) {
    if (RemoveObjectFromSquare(object, id.GetObjX(), id.GetObjZ())) return;
    FailedCheck(LandscapeStaticSource::File, LandscapeStaticSource::ObjIdMovedLine,
                LandscapeStaticSource::ObjIdMovedMessage);
  }
  const Vector3P position = object->Position();
  int x, z;
  PositionToSquare(position.X(), position.Z(), x, z);
  if (RemoveObjectFromSquare(object, x, z)) return;
  LogDebugLine("Removed object %x:%s (%s) not in landscape %.2f,%.2f (%d,%d).", LandStaticAddress(object),
               LandStaticModelName(object), LandStaticClassName(object).Data(), position.X(), position.Z(), x, z);
  int foundX, foundZ;
  if (RemoveObjectNear(object, x, z, foundX, foundZ)) LogDebugLine("  found in (%d,%d).", foundX, foundZ);
}

// ---- moving ----

template <class SetFrame>
void Landscape::MoveObjectFrame(Object *object, const Vector3P &newPosition, bool positionOnly, SetFrame &&setFrame) {
  const ObjectId id = object->GetObjectIdRaw();
  if (id.IsObject()) {
    setFrame();
    if (object->GetStatic()) {
      ObjectListUsed list = UseObjects(id.GetObjX(), id.GetObjZ(), UseObjectsNoLoad);
      if (list.GetList()) list->RecalculateBounds();
    }
    return;
  }
  const Vector3P oldPosition = object->Position();
  int oldX, oldZ, newX, newZ;
  PositionToSquare(oldPosition.X(), oldPosition.Z(), oldX, oldZ);
  PositionToSquare(newPosition.X(), newPosition.Z(), newX, newZ);
  setFrame();
  if (oldX == newX && oldZ == newZ) {
    ObjectListUsed list = UseObjects(oldX, oldZ, UseObjectsNoLoad);
    if (!list.GetList()) {
      // The object stays where it is: no list is made for it.
      FailedAssertion(LandscapeStaticSource::File,
                      positionOnly ? LandscapeStaticSource::MovePositionListLine : LandscapeStaticSource::MoveListLine,
                      LandscapeStaticSource::ListExpression);
      return;
    }
    if (object->GetStatic()) list->RecalculateBounds();
    return;
  }
  // The object leaves its old list before it joins the new one, so that
  // the search for a lost object cannot take it out of the list it has
  // just joined. The reference keeps it alive in between.
  Ref<Object> keep(object);
  const bool inOldList = RemoveObjectFromSquare(object, oldX, oldZ);
  if (!inOldList) {
    const RString className = LandStaticClassName(object);
    if (positionOnly)
      LogDebugLine("Moved object %x:%s (%s) not in landscape %.2f,%.2f (%d,%d).", LandStaticAddress(object),
                   LandStaticModelName(object), className.Data(), oldPosition.X(), oldPosition.Z(), oldX, oldZ);
    else
      LogErrorLine("Moved object %x:%s (%s) not in landscape %.2f,%.2f (%d,%d).", LandStaticAddress(object),
                   LandStaticModelName(object), className.Data(), newPosition.X(), newPosition.Z(), oldX, oldZ);
    int foundX, foundZ;
    if (RemoveObjectNear(object, oldX, oldZ, foundX, foundZ)) {
      if (positionOnly)
        LogReportLine("  found in (%d,%d), moving to %.2f,%.2f (%d,%d)", foundX, foundZ, newPosition.X(),
                      newPosition.Z(), newX, newZ);
      else
        LogReportLine("  found in (%d,%d).", foundX, foundZ);
    }
  }
  ObjectListForAdding(newX, newZ)->Add(object, false);
}

void Landscape::MoveObject(Object *object, const Matrix4P &transform) {
  MoveObjectFrame(object, transform.Position(), false, [&] { object->SetTransform(transform); });
}

void Landscape::MoveObjectPosition(Object *object, const Vector3P &position) {
  MoveObjectFrame(object, position, true, [&] { object->SetPosition(position); });
}

void Object::Move(const Vector3P &position) {
  if (Landscape *landscape = GLandscape)
    landscape->MoveObjectPosition(this, position);
  else
    SetPosition(position);
}

void Object::Move(const Matrix4P &transform) {
  if (Landscape *landscape = GLandscape)
    landscape->MoveObject(this, transform);
  else
    SetTransform(transform);
}

// ---- creating ----

Ref<Object> Landscape::NewObject(int id, const char *name, uint32_t loadFlags, const Matrix4P &transform, int x,
                                 int z, bool bulk) {
  if (!name[0]) LogReportLine("Object with empty name at %.3f,%.3f", transform.Position().X(), transform.Position().Z());
  Ref<LODShapeWithShadow> shape = GShapes().New(name, loadFlags);
  const ObjectId objectId = NewObjectId(id, x, z);
  if (LandStaticNeedsSkew(*shape))
    LogReportLine("WARN: %s - Shape %s not skewed (Wrp file needs rekovelizing?)",
                  _worldFileName.Data() ? _worldFileName.Data() : "", shape->GetName());
  Ref<Object> object = NewLandscapeObject(shape, CreateObjectId{id, objectId});
  if (!LandStaticIsPrimaryKind(object)) object->SetObjectType(Object::Primary);
  object->SetTransform(transform);
  object->SetLandscape(this);
  AddObjectToSquare(object, x, z, bulk);
  return object;
}

Ref<Object> Landscape::NewObjectAt(int id, const char *name, const Matrix4P &transform, bool bulk) {
  const uint32_t flags = LandStaticNeedsSkew(*GShapes().New(name, LandStaticLoadFlags)) ? LandStaticSkewLoadFlags
                                                                                         : LandStaticLoadFlags;
  int x, z;
  PositionToSquare(transform.Position().X(), transform.Position().Z(), x, z);
  return NewObject(id, name, flags, transform, x, z, bulk);
}

Ref<Object> Landscape::CreateObjectAt(const Vector3P &position, float angle, LODShapeWithShadow *model) {
  // Not a static id: the object is made by position, not from a world file.
  Ref<Object> object = NewLandscapeObject(model, NextVehicleCreateId());
  if (angle != 0) {
    Matrix3P turn;
    turn.SetRotationY(angle * LandStaticDegreesToRadians);
    object->SetOrientation(turn * object->Orientation());
  }
  const Vector3P centre = model ? model->_boundingCenter : VZero;
  object->SetPosition(position + object->Orientation() * centre);
  AddObject(object);
  return object;
}

Ref<Object> Landscape::CreateObject(float x, float y, float z, float angle, const char *name) {
  Ref<LODShapeWithShadow> model = GShapes().New(name, LandStaticLoadFlags);
  return CreateObjectAt(Vector3P(x, y, z), angle, model);
}

// ---- replacing, deleting and editing moves ----

namespace {

// The object of a static id as a counted reference; the link that found it
// is let go at once, so that the object can leave its list meanwhile.
Ref<Object> LandStaticLookUp(Landscape &landscape, const ObjectId &id) {
  SoftLink<Object> link = landscape.GetObjectLink(id);
  return Ref<Object>(link.GetLink());
}

} // namespace

void Landscape::ReplaceObjectModel(const ObjectId &id, const char *name) {
  Ref<Object> old = LandStaticLookUp(*this, id);
  if (!old) {
    // The object cannot be replaced: nothing is touched.
    FailedAssertion(LandscapeStaticSource::LockedReadFile, LandscapeStaticSource::LockedReadLine,
                    LandscapeStaticSource::LockedReadExpression);
    return;
  }
  RemoveObject(old);
  Ref<LODShapeWithShadow> shape = GShapes().New(name, LandStaticLoadFlags);
  Ref<Object> object = NewLandscapeObject(shape, CreateObjectId{old->GetId(), old->GetObjectIdRaw()});
  object->SetTransform(old->Transform());
  AddObject(object);
}

void Landscape::DeleteObject(Object *object) {
  // The converter has no world, and no selection to clear.
  if (World *world = _world)
    if (GameDataNamespace *space = world->GetMissionNamespace())
      GlobalGameState().VarSet(LandStaticSelectionVariable, GameValue(), true, false, space);
  RemoveObject(object);
}

void Landscape::DeleteObjectById(const ObjectId &id) {
  if (Ref<Object> object = LandStaticLookUp(*this, id)) DeleteObject(object);
}

void Landscape::MoveObjectTo(Object *object, const Matrix4P &transform) {
  const ObjectId id = object->GetObjectIdRaw();
  if (!id.IsObject()) {
    MoveObject(object, transform);
    return;
  }
  int x, z;
  PositionToSquare(transform.Position().X(), transform.Position().Z(), x, z);
  if (x == id.GetObjX() && z == id.GetObjZ()) {
    Matrix4P placed = transform;
    object->Placement(this, placed);
    object->SetTransform(placed);
    if (object->GetStatic()) {
      ObjectListUsed list = UseObjects(x, z, UseObjectsNoLoad);
      if (list.GetList()) list->RecalculateBounds();
    }
    return;
  }
  Ref<Object> keep(object);
  const LODShapeWithShadow *shape = object->GetShape();
  const RString name(shape ? shape->GetName() : "");
  const uint32_t flags = shape ? shape->_loadFlags : LandStaticLoadFlags;
  NewObject(object->GetId(), name.Data() ? name.Data() : "", flags, transform, x, z, false);
  DeleteObject(object);
}

void Landscape::MoveObjectToPosition(Object *object, const Vector3P &position) {
  Matrix4P transform = object->Transform();
  transform.SetPosition(position);
  MoveObjectTo(object, transform);
}

void Landscape::MoveObjectById(const ObjectId &id, const Matrix4P &transform) {
  if (Ref<Object> object = LandStaticLookUp(*this, id))
    MoveObjectTo(object, transform);
  else
    LogDebugLine("Object not moved -> not found id %d", id.Encode());
}

// ---- tracked links ----

void Landscape::CheckTracked() {
  ResetClutter();
  if (GScene) GScene->FlushShadows();
  DestroyRoadNet();
  _staticEntities.Clear();
  _collectedWorldEntries.Clear();
  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x) {
      const ObjectListFull *list = _objects(x, z);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) {
        const Object *object = (*list)[i];
        if (!object->GetTracker()) continue;
        const ObjectId id = object->GetObjectIdRaw();
        LogReportLine("Object %s: %x (%s) is still tracked", object->GetDebugName().Data(), uint32_t(id.Encode()),
                      id.GetDebugName().Data());
      }
    }
  while (SoftLinkIdEntry<ObjectId> *entry = _trackedLinks.First()) {
    LogReportLine("Link to %x (%s) not released", uint32_t(entry->id.Encode()), entry->id.GetDebugName().Data());
    _trackedLinks.Delete(entry);
  }
}

TListBidir<SoftLinkIdEntry<ObjectId>> *ObjectIdPolicy::IdList() {
  Landscape *landscape = GLandscape;
  return landscape ? &landscape->TrackedLinks() : nullptr;
}

// ---- finding by static id ----

Object *Landscape::FindStaticObjectInSquare(const ObjectId &id, int x, int z) {
  ObjectListUsed list = UseObjects(x, z, UseObjectsLoad);
  for (int i = 0; i < list.Size(); ++i) {
    Object *object = list[i];
    if (object->GetObjectId() != id) continue;
    AcquireObjectList(list.GetList());
    return object;
  }
  return nullptr;
}

Object *Landscape::GetObject(const ObjectId &id) {
  if (!id.IsObject()) {
    LogErrorLine("Object id %s is not static", id.GetDebugName().Data());
    return nullptr;
  }
  const int x = id.GetObjX(), z = id.GetObjZ();
  if (x >= _landRange || z >= _landRange) {
    LogErrorLine("Accessing static object outside landscape (%s in %d,%d)", id.GetDebugName().Data(), _landRange,
                 _landRange);
    return nullptr;
  }
  if (Object *object = FindStaticObjectInSquare(id, x, z)) return object;
  LogErrorLine("Object id %x (%d) not found in slot %d,%d", uint32_t(id.Encode()), id.GetObjId(), x, z);
  FailedCheck(LandscapeStaticSource::File, LandscapeStaticSource::UnresolvedLine,
              LandscapeStaticSource::UnresolvedMessage);
  const int rings = std::min(LandStaticGetObjectRings, _landRange);
  Object *found = nullptr;
  for (int d = 1; d <= rings; ++d) {
    auto visit = [&](int sx, int sz) { return (found = FindStaticObjectInSquare(id, sx, sz)) != nullptr; };
    if (LandStaticVisitRing(x, z, d, _landRange, visit)) {
      LogErrorLine("Landscape::GetObject(ObjId) found %s in %d area", found->GetDebugName().Data(), d);
      return found;
    }
  }
  return nullptr;
}

SoftLink<Object> Landscape::GetObjectLink(const ObjectId &id) { return SoftLink<Object>(id); }

Object *GetObjectFromId(const ObjectId &id) {
  Landscape *landscape = GLandscape;
  return landscape ? landscape->GetObject(id) : nullptr;
}

// ---- finding by world-file id ----

SoftLink<Object> Landscape::FindObjectByIdNear(int id, int x, int z) {
  Object *found = nullptr;
  auto visit = [&](int sx, int sz) {
    ObjectListUsed list = UseObjects(sx, sz, UseObjectsLoad);
    for (int i = 0; i < list.Size(); ++i)
      if (list[i]->GetId() == id) {
        found = list[i];
        return true;
      }
    return false;
  };
  if (LandStaticVisitRing(x, z, 0, _landRange, visit)) return SoftLink<Object>(found);
  int ring = 1;
  for (; ring <= _landRange; ++ring) {
    if (ring == LandStaticLargeSearchRing)
      LogDebugLine("Performance warning: Very large search for %d (>%.0f m)", id,
                   float(LandStaticLargeSearchRing) * _landGrid);
    if (LandStaticVisitRing(x, z, ring, _landRange, visit)) break;
  }
  if (found) {
    if (ring >= LandStaticLargeSearchRing)
      LogDebugLine("Performance warning: Search for %s was very large (%.0f m)", found->GetDebugName().Data(),
                   float(ring) * _landGrid);
    return SoftLink<Object>(found);
  }
  const int last = ring - 1;
  if (last >= LandStaticLargeSearchRing)
    LogDebugLine("Performance warning: Unsucessfull search for %d was very large (%.0f m)", id,
                 float(last) * _landGrid);
  return SoftLink<Object>();
}

SoftLink<Object> Landscape::FindObjectByIdNear(int id, const Vector3P &position) {
  int x, z;
  PositionToSquare(position.X(), position.Z(), x, z);
  return FindObjectByIdNear(id, x, z);
}

ObjectId Landscape::GetObjectIdNear(int id, int x, int z) {
  SoftLink<Object> link = FindObjectByIdNear(id, x, z);
  return link ? link->GetObjectIdRaw() : ObjectId();
}

ObjectId Landscape::GetObjectIdNear(int id, const Vector3P &position) {
  SoftLink<Object> link = FindObjectByIdNear(id, position);
  return link ? link->GetObjectIdRaw() : ObjectId();
}

// ---- duplicate ids ----

void Landscape::CheckObjectIds() {
  // The objects of each id in the order they are met; ids in the order of
  // their first object.
  std::unordered_map<int32_t, std::vector<Object *>> byId;
  std::vector<int32_t> order;
  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x) {
      const ObjectListFull *list = _objects(x, z);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) {
        Object *object = (*list)[i];
        if (object->GetId() < 0) continue;
        std::vector<Object *> &objects = byId[object->GetId()];
        if (objects.empty()) order.push_back(object->GetId());
        objects.push_back(object);
      }
    }
  for (int32_t id : order) {
    const std::vector<Object *> &objects = byId[id];
    if (objects.size() < 2) continue;
    LogDebugLine("Double id %d detected (%dx)", id, int(objects.size() - 1));
    Object *kept = objects[0];
    for (size_t i = 1; i < objects.size(); ++i) {
      Object *duplicate = objects[i];
      if (duplicate->GetId() != kept->GetId())
        FailedAssertion(LandscapeStaticSource::File, LandscapeStaticSource::DoubleIdLine,
                        LandscapeStaticSource::DoubleIdExpression);
      const int32_t id = NextVehicleId();
      // A forest block keeps the id it was made with least: it is the one
      // renumbered, and the duplicate stands for the id from then on.
      if (kept->IsKindOf(ForestPlainClassToken)) {
        kept->SetId(id);
        kept = duplicate;
      } else {
        duplicate->SetId(id);
      }
    }
  }
}

// ---- soft-link hooks ----

void Object::LockLink() {
  Landscape *landscape = GLandscape;
  if (!landscape || !IsStaticObject()) return;
  ObjectListUsed list = landscape->UseObjects(_objId.GetObjX(), _objId.GetObjZ(), UseObjectsNoLoad);
  if (list.GetList()) landscape->AcquireObjectList(list.GetList());
}

void Object::UnlockLink() {
  namespace S = LandscapeStaticSource;
  Landscape *landscape = GLandscape;
  if (!landscape || !IsStaticObject()) return;
  const int x = _objId.GetObjX(), z = _objId.GetObjZ();
  ObjectListUsed list = landscape->UseObjects(x, z, UseObjectsNoLoad);
  if (!list.GetList()) {
    LogReportLine("Locked link into no list: %s", GetDebugName().Data());
    return;
  }
  if (!(!landscape->IsStreaming() || list.GetList()->IsUsed()))
    FailedAssertion(S::ObjectFile, S::UnlockUsedLine, S::UnlockUsedExpression);
  bool found = false;
  for (int i = 0; i < list.Size() && !found; ++i) found = list[i] == this;
  if (!found) FailedAssertion(S::ObjectFile, S::UnlockFoundLine, S::UnlockFoundExpression);
  landscape->UnuseObjectList(x, z, list.GetList());
}

bool IsStaticObjectAvailable(const ObjectId &id, bool onlyIfLoaded) {
  Landscape *landscape = GLandscape;
  if (!landscape) return false;
  const int x = id.GetObjX(), z = id.GetObjZ();
  if (x >= landscape->GetLandRange() || z >= landscape->GetLandRange()) return false;
  if (onlyIfLoaded) return !landscape->IsStreaming() || landscape->GetObjectList(x, z) != nullptr;
  return landscape->IsObjectListReady(LandStaticAvailableKind, x, z);
}
