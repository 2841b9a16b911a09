/*
 * Turns a configuration class, or a bare internal name, into an entity type and manages the model
 * that type uses. Load and InitInternal only record names and settings; the model is fetched by
 * the first ShapeAddRef and dropped by the last ShapeRelease. InitShape then builds what depends
 * on the model or belongs with it: animated textures, destruction animation and hit points. Parent
 * types come from the vehicle type bank and form the chain that IsKindOf walks. A type nobody uses
 * any more leaves the bank and is either cached or deleted.
 */
#include <cmath>
#include <cstring>

#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/entity.hpp"
#include "lib/objectDestroyAnim.hpp"
#include "lib/rtAnimation.hpp"
#include "lib/shapeBank.hpp"
#include "lib/vehicleTypes.hpp"

namespace {

ParamEntryPtr Optional(const ParamEntryPtr &cls, const char *name) { return cls->FindEntry(name); }

int PlacementByName(const char *name) {
  static const char *const names[] = {"Default", "Vertical", "Slope"};
  for (int i = 0; i < 3; ++i)
    if (stricmp(name, names[i]) == 0) return i;
  // An unknown name falls back to 0, the same value as "Default".
  return 0;
}

} // namespace

// The three Member readers treat a missing or erroneous entry as empty or zero, so callers cannot
// tell it from an entry that holds that value.
RString MemberText(const ParamEntryPtr &cls, const char *name) {
  ParamEntryPtr member = cls >> name;
  return member && !member->IsError() ? member->GetValue() : RString();
}

int MemberInt(const ParamEntryPtr &cls, const char *name) {
  ParamEntryPtr member = cls >> name;
  return member && !member->IsError() ? member->GetInt() : 0;
}

float MemberFloat(const ParamEntryPtr &cls, const char *name) {
  ParamEntryPtr member = cls >> name;
  return member && !member->IsError() ? member->GetFloat() : 0.0f;
}

EntityType::EntityType(const ParamEntryPtr &cls) : _par(cls) {
  if (cls) _name = RString(cls->GetName().Data());
  _reversed = true;
}

// The count starts at 1 because the shape is already here; a later ShapeAddRef then only counts
// and does not load a model by name.
EntityType::EntityType(LODShapeWithShadow *shape) : _shapeRef(1), _shape(shape), _reversed(true), _scope(1) {
  if (shape) InitShape();
}

EntityType::~EntityType() {
  _parentType.Free();
  _shape.Free();
  // A type still linked in a cache list must leave it, or the list would point at freed memory.
  if (IsStored()) static_cast<TLinkBidir<1> *>(static_cast<LinkBidirWithFrameStoreT<FrameStoreTraits> *>(this))->Unlink();
}

// The bank entry is removed first, under the same name and shape key, so a lookup cannot return a
// type that is going away. A named type with a class entry is then cached for reuse, its links
// cleared; anything else, or any type when the bank is gone, is deleted.
void EntityType::OnUnused() const {
  EntityType *self = const_cast<EntityType *>(this);
  VehicleTypeBank *bank = VehicleTypesIfAlive();
  if (!_name.IsEmpty() && bank) {
    if (!bank->Remove(_name.Data(), _shapeKey.Data())) LogReportLine("Assertion failed: VehicleTypes.Remove(_name)");
  }
  if (bank && HasParamEntry() && !_name.IsEmpty()) {
    self->ClearLLinks();
    bank->AddToCache(self);
    return;
  }
  delete this;
}

void EntityType::SetDefaults() {
  _reversed = false;
  _featureSize = 0;
  _shadow = true;
  _autocenter = true;
  _animated = 1;
  _useRoadwayForVehicles = false;
  _placement = 0;
}

void EntityType::Load(const ParamEntryPtr &cls, const char *shapeName) {
  _accuracy = 1.0f;
  _par = cls;
  _name = RString(cls->GetName().Data());
  // The key keeps what the caller passed, while _shapeName may fall back to the class's own model.
  // OnUnused needs the key unchanged to find the bank entry.
  _shapeKey = shapeName ? shapeName : "";
  if (!_shapeKey.IsEmpty()) _shapeName = _shapeKey;
  else {
    ParamEntryPtr model = Optional(cls, "model");
    RString path = model ? model->GetValue() : RString();
    _shapeName = path.IsEmpty() ? RString() : NormalizeModelName(path);
  }
  _simName = MemberText(cls, "simulation");
  _invArmorStructural = 1.0f;
  if (ParamEntryPtr armor = Optional(cls, "armorStructural")) {
    float value = armor->GetFloat();
    // The inverse is stored: 4 becomes 0.25. Zero or negative armor becomes 1e10 instead of
    // dividing by zero.
    _invArmorStructural = value > 0 ? 1.0f / value : 1e10f;
  }
  _destructionEffects.Clear();
  _hasDestructionEffects = false;
  if (ParamEntryPtr effects = Optional(cls, "DestructionEffects"); effects && effects->IsClass()) {
    for (int i = 0; i < effects->GetEntryCount(); ++i) {
      ParamEntryPtr entry = effects->GetEntry(i);
      if (entry && entry->IsClass()) _destructionEffects.Add(RString(entry->GetName().Data()));
    }
    _hasDestructionEffects = true;
  }
  // Defaults come before the optional entries, so that each entry present overrides its default
  // and a reload does not keep old values.
  SetDefaults();
  if (ParamEntryPtr e = Optional(cls, "featureSize")) _featureSize = e->GetFloat();
  if (ParamEntryPtr e = Optional(cls, "reversed")) _reversed = e->GetInt() != 0;
  if (ParamEntryPtr e = Optional(cls, "shadow")) _shadow = e->GetInt() != 0;
  if (ParamEntryPtr e = Optional(cls, "autocenter")) _autocenter = e->GetInt() != 0;
  if (ParamEntryPtr e = Optional(cls, "animated")) _animated = e->GetInt() != 0 ? 1 : 0;
  if (ParamEntryPtr e = Optional(cls, "useRoadwayForVehicles")) _useRoadwayForVehicles = e->GetInt() != 0;
  if (ParamEntryPtr e = Optional(cls, "placement")) _placement = uint8_t(PlacementByName(e->GetValue().Data()));
  ParamClassPtr base = cls->GetBase();
  // Asking the bank for the base class gives the parent type, with an empty shape key because the
  // parent is wanted for its class, not for a given model.
  if (base && !base->GetName().IsEmpty()) _parentType = VehicleTypes().New(base->GetName().Data(), "");
  ParamEntryPtr scope = Optional(cls, "scope");
  if (IsAbstract()) {
    if (scope && scope->GetInt() != 0) LogDebugLine("Simulation %s : type must be abstract", cls->GetContext().Data());
  } else if (!scope || scope->GetInt() > 0) {
    _scope = 1;
  }
  _boundingSelection = -1;
}

void EntityType::InitInternal(const char *name, const char *shapeName) {
  _accuracy = 1.0f;
  _name = name;
  _shapeKey = shapeName ? shapeName : "";
  _shapeName = _shapeKey;
  RString low(name);
  low.Lower();
  if (strcmp(low.Data(), name) != 0) LogReportLine("Assertion failed: !strcmp(lowName,simName)");
  // Only the simulation name loses a leading '#': "#track" keeps that as _name and gets "track" as
  // _simName.
  _simName = RString(name[0] == '#' ? name + 1 : name);
  SetDefaults();
  _boundingSelection = -1;
  if (!IsAbstract()) _scope = 1;
}

LODShapeWithShadow *EntityType::GetShape() const { return _shape; }

void EntityType::ShapeAddRef() {
  // Only the step from 0 to 1 goes on to load; later users share the model already held.
  if (_shapeRef++ > 0) return;
  if (!_shapeName.IsEmpty()) {
    // Bit 1 asks for the shadow and bit 0 for the reversed model, so both together give 3.
    uint32_t flags = (_shadow ? 2u : 0u) | (_reversed ? 1u : 0u);
    _shape = GShapes().New(_shapeName.Data(), flags);
  }
  // This runs even without a model, so hit points are read from the class and _scope still becomes
  // 2.
  InitShape();
  if (_shape) CheckSkeleton();
}

void EntityType::ShapeRelease() {
  if (_shapeRef <= 0) return;
  if (--_shapeRef > 0) return;
  // What was built from the shape goes before the shape itself is released.
  DeinitShape();
  _shape.Free();
}

void EntityType::SetShape(LODShapeWithShadow *shape) {
  if (_shapeRef != 0)
    LogDebugLine("Shape %s changed when used.", shape ? shape->GetName() : "");
  _shape = shape;
  InitShape();
  // The new shape counts as one use, so the next ShapeAddRef does not load another over it. A
  // count of 3 stays 3.
  if (_shapeRef < 1) _shapeRef = 1;
}

bool EntityType::PreloadShape(int priority) {
  // True here means there is nothing to wait for: the model is in use or the type names none.
  if (_shapeRef > 0 || _shapeName.IsEmpty()) return true;
  Ref<LODShapeWithShadow> out;
  // These must match the flags in ShapeAddRef, so that the variant preloaded is the one later
  // requested.
  uint32_t flags = (_shadow ? 2u : 0u) | (_reversed ? 1u : 0u);
  return GShapes().Preload(priority, _shapeName.Data(), flags, out);
}

void EntityType::InitShape() {
  _scope = 2;
  _hitPoints.Clear();
  _animatedTextures.Clear();
  _destroyAnim.Free();
  if (HasParamEntry()) {
    if (ParamEntryPtr textures = Optional(_par, "animateTextures"); textures && textures->IsArray()) {
      // Entries are read as pairs of texture and period, and an unpaired last element is ignored.
      // The rate is stored: a period of 0.5 gives 2, and a period of 0 or less gives 0.
      for (int i = 0; i + 1 < textures->GetSize(); i += 2) {
        float period = (*textures)[i + 1].GetFloat();
        _animatedTextures.Add(std::make_pair(RString((*textures)[i].GetValueRaw().Data()), period > 0 ? 1.0f / period : 0.0f));
      }
    }
    if (ParamEntryPtr destruction = Optional(_par, "destruction"); destruction && _shape)
      _destroyAnim = new ObjectDestroyAnim(_shape, *destruction);
    LoadHitPoints();
  }
  _boundingSelection = -1;
}

void EntityType::DeinitShape() {
  _scope = 1;
  _animatedTextures.Clear();
  _destroyAnim.Free();
  _boundingSelection = -1;
}

void EntityType::LoadHitPoints() {
  ParamEntryPtr points = Optional(_par, "HitPoints");
  if (!points || !points->IsClass()) return;
  AutoArray<ParamEntryPtr> entries;
  for (int i = 0; i < points->GetEntryCount(); ++i) {
    ParamEntryPtr entry = points->GetEntry(i);
    if (entry && entry->IsClass()) entries.Add(entry);
  }
  AutoArray<RString> names;
  // All names are collected before any dependency is compiled, so an expression can refer to a hit
  // point declared later. "Total" takes index 0, which puts hit point i at index i + 1.
  names.Add("Total");
  for (int i = 0; i < entries.Size(); ++i) names.Add(RString(entries[i]->GetName().Data()));
  for (int i = 0; i < entries.Size(); ++i) {
    const ParamEntryPtr &entry = entries[i];
    HitPoint &point = _hitPoints[_hitPoints.Add(HitPoint())];
    point.name = names[i + 1];
    // The entry's armor is a factor of the type's: 0.5 with a type armor of 40 gives 20 and an
    // inverse of 0.05. Zero gives an infinite inverse.
    point.armor = MemberFloat(entry, "armor") * GetArmor();
    point.invArmor = point.armor != 0 ? 1.0f / point.armor : INFINITY;
    point.passThrough = MemberFloat(entry, "passThrough");
    point.material = MemberInt(entry, "material");
    static_cast<void>(MemberText(entry, "name"));
    if (ParamEntryPtr depends = Optional(entry, "depends")) {
      RString text = depends->GetValue();
      point.hasDependency = point.dependency.Compile(text, names.Data(), names.Size());
      if (!point.hasDependency) LogReportLine("Error compiling '%s' in '%s'", text.Data(), point.name.Data());
    }
  }
}

void EntityType::CheckSkeleton() {
  if (_animated != 2 || !_shape) return;
  Skeleton *skeleton = _shape->GetSkeleton();
  // Emptiness is worked out before the skeleton is released, since the pointer must not be used
  // afterwards.
  const bool empty = !skeleton || skeleton->NBones() == 0;
  if (skeleton) _shape->ReleaseSkeleton(skeleton);
  if (!empty) return;
  LogDebugLine("Empty or no skeleton detected in %s", _name.Data());
  // The change is made on the shape, not on this type, so other holders of the shape see it too.
  _shape->_animationType = 0;
}

// The index refers to _hitPoints, which has no "Total" element, so it is one lower than the index
// used in dependency expressions.
int EntityType::FindHitPoint(const char *name) const {
  for (int i = 0; i < _hitPoints.Size(); ++i)
    if (stricmp(_hitPoints[i].name.Data(), name) == 0) return i;
  LogReportLine("class HitPoints::%s not found in %s", name, _name.Data());
  return -1;
}

// The walk starts at this type, so a type is a kind of itself; a null argument gives false.
bool EntityType::IsKindOf(const EntityType *type) const {
  for (const EntityType *t = this; t; t = t->_parentType)
    if (t == type) return true;
  return false;
}

bool EntityType::IsKindOf(const char *name) const {
  for (const EntityType *t = this; t; t = t->_parentType)
    if (stricmp(t->_name.Data(), name) == 0) return true;
  return false;
}

void EntityPlainType::Load(const ParamEntryPtr &cls, const char *shapeName) {
  EntityType::Load(cls, shapeName);
  // The base Load leaves _scope alone when the class says scope 0; this raises it so that plain
  // types reach at least 1.
  if (_scope < 1) _scope = 1;
}

Object *EntityPlainTypeNoProxy::GetProxy(int level, int index) const {
  LogReportLine("%s(%d) : %s", _name.Data(), level, "No proxy, cannot get");
  return nullptr;
}

int EntityPlainTypeNoProxy::GetProxyBone(int level, int index) const {
  LogReportLine("%s(%d) : %s", _name.Data(), level, "No proxy, cannot get");
  return -1;
}

void EntityAIType::Load(const ParamEntryPtr &cls, const char *shapeName) { EntityType::Load(cls, shapeName); }
