/*
 * Gives a plain world object its base behaviour. The constructor derives the object's kind and its
 * way of being destroyed from the model, and the figure queries later read that same model,
 * answering fixed values when there is none. Operations that need an entity log a line and carry
 * on. Saved state goes through one routine for saving and for both loading passes: the first pass
 * applies the values, the second hands the object to the network manager.
 */
#include "lib/Objects/object.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "El/Math/fastScalar.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/nameParts.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/mapObject.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectDamage.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/world.hpp"

// IsKindOf compares tokens by address, so a kind is identified by its one token object here;
// another token with the same text would not match.
const ObjectClassToken Object::Token{"Object"};
const ObjectClassToken EntityClassToken{"Entity"};
const ObjectClassToken ForestPlainClassToken{"ForestPlain"};
const ObjectClassToken ShotClassToken{"Shot"};

const ObjectModuleNames &ObjectNames() {
  static const ObjectModuleNames names;
  return names;
}

// ---- construction -------------------------------------------------------------------

namespace {

// An exact match of the model's damage name decides; any other name, the empty one included, falls
// back to the mass. A mass of 9999 gives DestructTree, 10000 gives DestructBuilding.
uint8_t ObjectDestructTypeOf(const LODShape &shape) {
  const ObjectModuleNames &n = ObjectNames();
  // strcmp must not be given null, so a name without data is compared as an empty string.
  const char *damage = shape._damageName.Data() ? shape._damageName.Data() : "";
  struct Row {
    const RStringB &name;
    uint8_t type;
  };
  // The rows hold references, not copies; they stay valid because ObjectNames returns a static
  // that outlives the call.
  const Row rows[] = {{n.no, Object::DestructNo},           {n.engine, Object::DestructEngine},
                      {n.wreck, Object::DestructWreck},     {n.building, Object::DestructBuilding},
                      {n.tree, Object::DestructTree},       {n.tent, Object::DestructTent}};
  for (const Row &row : rows)
    if (std::strcmp(damage, row.name.Data()) == 0) return row.type;
  constexpr float HeavyMass = 10000.0f;
  return shape._mass < HeavyMass ? Object::DestructTree : Object::DestructBuilding;
}

} // namespace

// An object counts as Primary only with a model that has a name. Any other becomes Temporary with
// DestructNo, and that branch also keeps a null shape from being dereferenced for its destruction
// kind.
Object::Object(LODShapeWithShadow *shape, const CreateObjectId &id)
    : _shape(shape), _id(id.id), _objId(id.objId), _destrType(DestructBuilding) {
  _type = shape && shape->GetName()[0] != 0 ? Primary : Temporary;
  if (_type != Primary)
    _destrType = DestructNo;
  else
    _destrType = ObjectDestructTypeOf(*shape);
}

Object::~Object() {
  // The scene's shadow cache drops the entries of the object (and frees the
  // block); without a scene the block simply goes.
  if (_shadowData && GScene) GScene->ForgetShadows(this);
  _shadowData.reset();
  _damage.reset();
  _shape = nullptr;
}

// ---- terrain-fitted level copies -----------------------------------------------------

RemmemberShadow *Object::GetShadow(int level) const {
  // A missing block and a level outside 0..31 both read as no entry, so callers need not test for
  // either first.
  if (!_shadowData || level < 0 || level >= ObjectShadowData::Levels) return nullptr;
  return _shadowData->entries[level];
}

void Object::SetShadow(int level, RemmemberShadow *entry) {
  if (level < 0 || level >= ObjectShadowData::Levels) return;
  if (!entry) {
    ClearShadow(level);
    return;
  }
  if (!_shadowData) _shadowData = std::make_unique<ObjectShadowData>();
  RemmemberShadow *&slot = _shadowData->entries[level];
  // Only filling an empty slot counts. Counting a replacement as well would leave the count above
  // 0 after the last ClearShadow, and the block would never be released.
  if (!slot) ++_shadowData->count;
  slot = entry;
}

void Object::ClearShadow(int level) {
  if (!_shadowData || level < 0 || level >= ObjectShadowData::Levels) return;
  RemmemberShadow *&slot = _shadowData->entries[level];
  // Clearing an empty slot must stop here, or the count would drop twice for one entry and the
  // block could go while other slots are still set.
  if (!slot) return;
  slot = nullptr;
  // When the count reaches 0 the block is freed, and slot then refers to freed memory; do not use
  // it after this line.
  if (--_shadowData->count <= 0) _shadowData.reset();
}

// ---- identity and network ----------------------------------------------------------

ObjectId Object::GetObjectId() const { return _objId.IsObject() ? _objId : ObjectId(); }

// The base network id is computed from _objId on each request, so there is no stored one to
// change; the call only logs.
void Object::SetNetworkId(const NetworkId &id) { LogReportLine("Cannot set network id"); }

// An unexpected object type is logged, yet the id is still returned. The creator is the constant
// 1, so a plain object passes the creator test in the second pass of Serialize.
NetworkId Object::GetNetworkId() const {
  if (_type != Primary && _type != Network) LogReportLine("Type is not primary for object %s", GetDebugName().Data());
  return NetworkId{1, _objId.Encode()};
}

void Object::SetLocal(bool local) { LogReportLine("Object is always local"); }


bool Object::IsKindOf(const ObjectClassToken &token) const {
  return &token == &Object::Token || &token == &NetworkObject::Token;
}

void Object::AttachTo(Ref<Object> object) {
  RString other = object ? object->GetDebugName() : RString("<null>");
  LogReportLine("%s: Cannot attach to object %s - entity needed", other.Data(), GetDebugName().Data());
}

void Object::SetVehicleId(int32_t id) {
  if (_objId.IsObject())
    FailedAssertion(ObjectSource::File, ObjectSource::SetVehicleIdLine, ObjectSource::SetVehicleIdExpression);
  _id = id;
  _objId = ObjectId::Vehicle(id);
}

// Replaces both ids without the static-object check that SetVehicleId and SetObjectId make.
void Object::SetIds(const CreateObjectId &id) {
  _id = id.id;
  _objId = id.objId;
}

void Object::SetObjectId(const ObjectId &id) {
  // Setting the id a static object already has passes quietly; only a change is reported.
  if (_objId.IsObject() && _objId != id)
    FailedAssertion(ObjectSource::File, ObjectSource::SetObjectIdLine, ObjectSource::SetObjectIdExpression);
  _objId = id;
}

// ---- movement -------------------------------------------------------------------------

void Object::MoveTransform(const Matrix4P &transform) {
  // A remote object is moved by its owner through the network.
  if (IsLocal()) Move(transform);
}

void Object::MovePosition(const Vector3P &position) {
  if (IsLocal()) Move(position);
}

Matrix4P Object::GetInvTransform() const {
  Matrix4P inverse;
  FrameBase::GetInvTransform(inverse);
  return inverse;
}

void Object::GetRelativeTransform(Matrix4P &out, const Object &other) const {
  out.SetMultiply(GetTransform(), other.GetTransform());
}

// The product takes a point from the other object's model space through the world into this
// object's model space.
void Object::GetRelativeInvTransform(Matrix4P &out, const Object &other) const {
  out.SetMultiply(GetInvTransform(), other.GetTransform());
}

// ---- animation state ------------------------------------------------------------------

bool Object::IsDestroyAnimated() const { return _destroyPhase != 0 && GetDestroyAnimation() != nullptr; }

// ---- model figures ----------------------------------------------------------------------

float Object::GetViewDensity() const { return _shape ? _shape->_viewDensity : -100.0f; }
uint32_t Object::GetSpecialFlags() const { return _shape ? _shape->GetSpecial() : 0; }
float Object::GetArmor() const { return _shape ? _shape->_armor : 0.0f; }
// Without a model the armour is 0 but its inverse is 1, a finite factor instead of a division by
// zero. GetInvMass does the same, so the pairs are not reciprocals in that case.
float Object::GetInvArmor() const { return _shape ? _shape->_invArmor : 1.0f; }
float Object::GetLogArmor() const { return _shape ? _shape->_logArmor : 0.0f; }
float Object::GetMass() const { return _shape ? _shape->_mass : 0.0f; }
float Object::GetInvMass() const { return _shape ? _shape->_invMass : 1.0f; }

Vector3P Object::COMPosition() const {
  return _shape ? _transform.FastTransform(_shape->_centerOfMass) : GetWorldPosition();
}

float Object::GetRadius() const { return _shape ? _shape->_boundingSphere * _scale : 0.0f; }

void Object::GetShapeCenter(Vector3P &out) const { out = _shape ? _shape->CenterOfMass() : VZero; }

Vector3P Object::GetBoundingCenterWorld() const {
  return _shape ? _transform.FastTransform(_shape->_boundingCenter) : GetWorldPosition();
}

Vector3P Object::GetInvBoundingCenter() const { return _shape ? -_shape->_boundingCenter : VZero; }

void Object::AimingPosition(Vector3P &out, const WeaponType *weapon) const {
  if (!_shape) {
    LogReportLine("No shape object %s tested for aiming position", GetDebugName().Data());
    out = GetPosition();
    return;
  }
  out = _transform.FastTransform(_shape->_aimingCenter);
}

void Object::GetInitAngles(int view, float &heading, float &dive, float &fov) const {
  heading = AngleDifference(0.0f, 0.0f);
  dive = AngleDifference(view == 2 || view == 3 ? 0.1f : 0.0f, 0.0f);
  fov = 0.7f;
}

void Object::LimitView(int view, float &heading, float &dive, float &fov) const {
  heading = AngleDifference(heading, 0.0f);
  // The limit is about 54 degrees up or down.
  dive = std::clamp(dive, -0.9424778f, 0.9424778f);
  const bool narrow = view == 0 || view == 2;
  fov = std::clamp(fov, narrow ? 0.42f : 0.01f, narrow ? 0.85f : 1.5f);
}

float Object::GetGeometryRadiusXZ() const {
  Shape *geometry = _shape ? _shape->GeometryLevel() : nullptr;
  if (!geometry) return 0.0f;
  Vector3P size = geometry->MaxBox() - geometry->MinBox();
  float diagonal2 = size.X() * size.X() + size.Z() * size.Z();
  // A box with no horizontal extent answers 0 before the square root. Otherwise a box 6 wide and 8
  // deep has the diagonal 10 and gives 5.
  if (diagonal2 <= SmallestNormalFloat) return 0.0f;
  return 0.5f * std::sqrt(diagonal2);
}

float Object::GetVisualSize2() const {
  if (!_shape) return 0.0f;
  Vector3P extent = _shape->_minMax[1] - _shape->_minMax[0];
  // One sixth is the mean of three extents, halved. A 2 x 4 x 6 box at scale 1 gives 12 / 6 = 2,
  // hence a squared size of 4; GetVisualSizeScale then multiplies the square, not the size.
  float halfExtent = (extent.X() + extent.Y() + extent.Z()) * (1.0f / 6.0f) * _scale;
  return halfExtent * halfExtent * GetVisualSizeScale();
}

int Object::GetComplexity(int level, const Matrix4P &transform) const {
  if (!_shape || level == NoLevel || level < 0 || level >= _shape->NLevels()) return 0;
  Shape *shape = _shape->LevelShape(level);
  // A level within the range may still have no shape to count; it adds nothing.
  if (!shape) return 0;
  int complexity = shape->NFaces();
  if (shape->Proxies().Size() > 0) {
    // Without a scene there is no camera, and the proxies are counted as if seen from distance 0.
    const float distance2 = GScene ? transform.Position().Distance2(GScene->GetCameraPosition()) : 0.0f;
    complexity += GetProxyComplexity(level, transform, distance2);
  }
  return complexity;
}

int Object::GetCameraViewLevel(int cameraType) const { return _shape ? 0 : NoLevel; }

Vector3P Object::GetCentreOfMass() const {
  return _shape ? _transform.FastTransform(_shape->CenterOfMass()) : _transform.Position();
}

bool Object::GetLightFactors(float &a, float &b) const {
  a = b = 1.0f;
  return true;
}

// ---- names -------------------------------------------------------------------------------

namespace {

struct ObjectMapTypeNames {
  MapType type;
  const char *displayKey; // string-table key, or null
  const char *typeName;   // class word, or null
  bool vehicleType;       // handled by the vehicle types
};

// Rows marked vehicleType carry null texts, so a reader must test that flag before using either
// name. Several map types may share one text.
const ObjectMapTypeNames ObjectMapTypeTable[] = {
    {MapTree, "STR_DN_TREE", "obj_tree", false},
    {MapSmallTree, "STR_DN_TREE", "obj_tree", false},
    {MapBush, "STR_DN_BUSH", "obj_bush", false},
    {MapBuilding, "STR_DN_BUILDING", "obj_building", false},
    {MapHouse, "STR_DN_HOUSE", "obj_house", false},
    {MapForestBorder, "STR_DN_FOREST", "obj_forest", false},
    {MapForestTriangle, "STR_DN_FOREST", "obj_forest", false},
    {MapForestSquare, "STR_DN_FOREST", "obj_forest", false},
    {MapChurch, "STR_DN_CHURCH", "obj_church", false},
    {MapChapel, "STR_DN_CHAPEL", "obj_church", false},
    {MapCross, "STR_DN_CROSS", "obj_cross", false},
    {MapRock, "STR_DN_ROCK", "obj_rock", false},
    {MapBusStop, "STR_DN_BUS_STOP", "obj_building", false},
    {MapBunker, nullptr, nullptr, true},
    {MapFortress, nullptr, nullptr, true},
    {MapViewTower, nullptr, nullptr, true},
    {MapLighthouse, nullptr, nullptr, true},
    {MapQuay, nullptr, nullptr, true},
    {MapFuelstation, nullptr, nullptr, true},
    {MapHospital, nullptr, nullptr, true},
};

const ObjectMapTypeNames *FindObjectMapType(const LODShape *shape) {
  if (!shape) return nullptr;
  for (const ObjectMapTypeNames &row : ObjectMapTypeTable)
    if (int32_t(row.type) == shape->_mapType) return &row;
  return nullptr;
}

} // namespace

RString Object::GetDisplayName() const {
  const ObjectMapTypeNames *row = FindObjectMapType(_shape.GetRef());
  if (!row) return RString();
  // This test must come before the lookup below, because displayKey is null in such rows.
  if (row->vehicleType) {
    LogReportLine("%s: This should be handled by VehicleType", GetDebugName().Data());
    return RString();
  }
  return LocalizeStringByName(row->displayKey);
}

RString Object::GetTypeName() const {
  const ObjectMapTypeNames *row = FindObjectMapType(_shape.GetRef());
  if (!row) return RString();
  // As in GetDisplayName, the flag is tested first since typeName is null for these rows.
  if (row->vehicleType) {
    LogReportLine("%s: This should be handled by VehicleType", GetDebugName().Data());
    return RString();
  }
  return RString(row->typeName);
}

bool Object::HasName() const {
  // Both names come from virtual calls, so an override of either changes the answer. An empty
  // display name ends the test, which keeps the base versions from logging a vehicle map type
  // twice.
  return _shape && GetDisplayName().GetLength() > 0 && GetTypeName().GetLength() > 0;
}

// ---- proxies -----------------------------------------------------------------------------

int Object::GetProxyCount(int level) const {
  if (_shape && level >= 0 && level < _shape->NLevels()) {
    Shape *shape = _shape->LevelShape(level);
    if (shape && shape->Proxies().Size() > 0)
      LogReportLine("Proxy not supported when no type exists - %s", GetDebugName().Data());
  }
  return 0;
}

Object *Object::GetProxy(Ref<LODShapeWithShadow> &shape, Shape *&level, int levelIndex, Matrix4P &transform,
                         const Matrix4P &parentTransform, int index) const {
  LogReportLine("Proxy not supported when no type exists - %s", GetDebugName().Data());
  return nullptr;
}

// ---- colours and diagnostics -------------------------------------------------------------

Ref<Object> Object::Unnamed30() const { return Ref<Object>(); }

void Object::SetConstantColor(const Color &color) {
  LogReportLine("SetConstantColor not supported on %s", GetDebugName().Data());
}

const Color &Object::GetConstantColor() const {
  // Static because the caller receives a reference that must outlive the call.
  static const Color constant(1, 1, 1, 0.5f);
  return constant;
}

void Object::DrawDiagnostics(int a, float b, int c) {
  if (GEngine) GEngine->DrawDiagnostic(a, b, c);
}

// ---- saved state ----------------------------------------------------------------------

LSError Object::Serialize(ParamArchive &ar) {
  // Loading runs this function more than once; the values read are applied in pass 1 only, so a
  // later pass cannot overwrite the state.
  const bool firstPass = ar.IsLoading() && ar.GetPass() == 1;
  if (ar.IsSaving()) {
    PAR_CHECK_AS(_objId.Serialize(ar, "oid", 1), "_objId.Serialize(ar,RSB(oid), 1)");
  } else if (firstPass && !_objId.IsObject() && _objId.Encode() >= 0) {
    // Brings _id in line with the vehicle id already held in _objId. Static objects are excluded,
    // as SetVehicleId asserts on them.
    SetVehicleId(_objId.GetVehId());
  }
  // The flags share one byte, so each passes through a bool of its own and goes back through its
  // setter.
  bool canSmoke = GetCanSmoke();
  PAR_CHECK(ar.Serialize("canSmoke", canSmoke, 1, true));
  bool isDestroyed = GetIsDestroyed();
  PAR_CHECK(ar.Serialize("isDestroyed", isDestroyed, 1, false));
  if (firstPass) {
    SetCanSmoke(canSmoke);
    SetIsDestroyed(isDestroyed);
  }
  // The phase is stored as a fraction of 255: phase 51 is written as 0.2, and 0.2 * 255 rounds
  // back to 51 on loading.
  float destroyed = float(_destroyPhase) * (1.0f / 255.0f);
  PAR_CHECK(ar.Serialize("destroyed", destroyed, 1, 0.0f));
  float damage = GetTotalDamage();
  // The value is still written after the report.
  if (ar.IsSaving() && !std::isfinite(damage)) LogReportLine("Saving infinite damage in %s", GetDebugName().Data());
  PAR_CHECK(ar.Serialize("dammage", damage, 1, 0.0f));
  if (firstPass) {
    if (IsStaticObject()) {
      // A static object goes through SetDestroyed; the other branch only stores the phase and the
      // flag. Its finite test matters because a NaN passes through clamp and cannot be converted
      // to an integer.
      SetDestroyed(destroyed);
    } else if (std::isfinite(destroyed)) {
      _destroyPhase = uint8_t(std::clamp(std::nearbyint(destroyed * 255.0f), 0.0f, 255.0f));
      SetIsDestroyed(_destroyPhase > 0);
    }
    SetDamageValue(damage);
  }
  int32_t destroyPhase = _destroyPhase;
  // Read after the fraction, so in the first pass this whole-number phase has the last word.
  PAR_CHECK(ar.Serialize("destroyPhase", destroyPhase, 1, 0));
  if (firstPass) {
    // The phase is 8-bit: a stored value outside it is taken to its end.
    const int phase = std::clamp(destroyPhase, 0, 255);
    if (IsStaticObject())
      SetDestroyPhase(phase);
    else
      _destroyPhase = uint8_t(phase);
  }
  PAR_CHECK(SerializeNetworkId(ar));
  // Registration waits for pass 2, when the ids and state from pass 1 are in place; a creator of 0
  // means there is no network identity to register.
  if (ar.IsLoading() && ar.GetPass() == 2 && GetNetworkId().creator != 0)
    NetworkManager::GetInstance().AddLoadedObject(this);
  return LSOK;
}
