/*
 * Fills an entity type from a configuration class or from an internal name, answers queries about
 * its hit points and ancestry, and handles its release. Load reads the class, resets the flags to
 * defaults before applying optional entries, and links the type to its base through the vehicle
 * type bank. IsKindOf later walks that chain of parents. When the last user lets go, OnUnused
 * takes the type out of the bank under its name and shape key, then either caches or deletes it,
 * so both values must stay as they were when the bank stored it.
 */
#include <cmath>
#include <cstring>

#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/soundProbab.hpp"
#include "lib/Objects/objectDestroyAnim.hpp"
#include "lib/Entities/vehicleTypes.hpp"

namespace {

// Unlike the >> operator used by the Member functions, this lookup doesn't report a missing entry,
// so it suits keys with a default.
ParamEntryPtr Optional(const ParamEntryPtr &cls, const char *name) { return cls->FindEntry(name); }

// The position in the table is the stored value, so its order matters: "slope" gives 2. Case is
// ignored and an unknown name counts as 0.
int PlacementByName(const char *name) {
  static const char *const names[] = {"Default", "Vertical", "Slope"};
  for (int i = 0; i < 3; ++i)
    if (stricmp(name, names[i]) == 0) return i;
  return 0;
}

} // namespace

RString MemberText(const ParamEntryPtr &cls, const char *name) {
  // A failed lookup can come back as an error entry as well as null, so both are tested before the
  // value is read.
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
  // Holds only until Load, where SetDefaults turns it off unless the class has its own "reversed".
  _reversed = true;
}

EntityType::EntityType(LODShapeWithShadow *shape) : _shapeRef(1), _shape(shape), _reversed(true), _animated(0), _scope(1) {
  if (shape) RegisterLoadHandler(shape);
}

EntityType::~EntityType() {
  // The model hears of the handler's removal and the model data goes.
  if (LODShape *model = _shapeWithHandler.GetLink())
    if (model->HasLoadHandler(this)) model->RemoveLoadHandler(this);
  _stateMachines.Clear();
  _hitPoints.Clear();
  _woundInfo.Free();
  _destructionEffects.Clear();
  _destroyAnim.Free();
  _animSources.Clear();
  _animations.Clear();
  // Clearing the animations should have brought the count to 0; a remainder is only logged and
  // destruction goes on.
  if (_animations._registeredCount != 0) LogReportLine("Assertion failed: _registeredCount == 0");
  _animatedTextures.Clear();
  _parentType.Free();
  _shape.Free();
  // A type still linked into a list must leave it before its memory goes, or its neighbours would
  // point at freed memory.
  if (IsStored()) static_cast<TLinkBidir<1> *>(static_cast<LinkBidirWithFrameStoreT<FrameStoreTraits> *>(this))->Unlink();
  // The handler base asserts that no model holds the handler any more.
}

void EntityType::OnUnused() const {
  EntityType *self = const_cast<EntityType *>(this);
  // The bank may already be gone, in which case the type is simply deleted.
  VehicleTypeBank *bank = VehicleTypesIfAlive();
  bool held = false;
  if (!_name.IsEmpty() && bank) {
    held = bank->Remove(_name.Data(), _shapeKey.Data());
    if (!held) LogReportLine("Assertion failed: VehicleTypes.Remove(_name)");
  }
  // Only a type the bank held is kept for reuse: the bank would otherwise
  // hand out, under the class's name, a type it never made (with whatever
  // model its maker gave it), and keep it alive past its last user.
  if (held && HasParamEntry()) {
    self->ClearLLinks();
    bank->AddToCache(self);
    // Returning here keeps the object alive for the cache; reaching the delete would leave the
    // cache with a dangling entry.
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
  // The key keeps what the caller passed, even when it is empty and the path comes from "model",
  // because the bank removes the type by this key.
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
    // The inverse is stored: armor 4 gives 0.25, and 0 or less gives a huge factor instead of a
    // division by zero.
    _invArmorStructural = value > 0 ? 1.0f / value : 1e10f;
  }
  _hasDestructionEffects = LoadDestructionEffects(*cls, _destructionEffects);
  // Must come before the optional entries below, which overwrite only what the class sets.
  SetDefaults();
  if (ParamEntryPtr e = Optional(cls, "featureSize")) _featureSize = e->GetFloat();
  if (ParamEntryPtr e = Optional(cls, "reversed")) _reversed = e->GetInt() != 0;
  if (ParamEntryPtr e = Optional(cls, "shadow")) _shadow = e->GetInt() != 0;
  if (ParamEntryPtr e = Optional(cls, "autocenter")) _autocenter = e->GetInt() != 0;
  if (ParamEntryPtr e = Optional(cls, "animated")) _animated = e->GetInt() != 0 ? 1 : 0;
  if (ParamEntryPtr e = Optional(cls, "useRoadwayForVehicles")) _useRoadwayForVehicles = e->GetInt() != 0;
  if (ParamEntryPtr e = Optional(cls, "placement")) _placement = uint8_t(PlacementByName(e->GetValue().Data()));
  // Emptied first so that a repeated load doesn't add the machines twice.
  _stateMachines.Clear();
  if (ParamEntryPtr fsm = Optional(cls, "fsm"); fsm && fsm->IsArray())
    for (int i = 0; i < fsm->GetSize(); ++i)
      _stateMachines.Add(FSMEntityTypes().New((*fsm)[i].GetValueRaw().Data(), GetFSMLookups()));
  ParamClassPtr base = cls->GetBase();
  // The counted reference keeps the parent alive as long as this type, which the raw pointers in
  // IsKindOf rely on.
  if (base && !base->GetName().IsEmpty()) _parentType = VehicleTypes().New(base->GetName().Data(), "");
  ParamEntryPtr scope = Optional(cls, "scope");
  if (IsAbstract()) {
    if (scope && scope->GetInt() != 0) LogDebugLine("Simulation %s : type must be abstract", cls->GetContext().Data());
  } else if (!scope || scope->GetInt() > 0) {
    _scope = 1;
  }
  _boundingSelection = -1;
}

void EntityType::FinishLoad(const ParamEntryPtr &) { _typeLoaded = true; }

const SoundPars &EntityType::GetBulletFlySound(float) const { return EmptySoundPars(); }

FSMEntityConditionLookup EntityType::GetFSMConditionLookup() const { return &Entity::NewFSMCondition; }
FSMEntityActionLookup EntityType::GetFSMEnterLookup() const { return &Entity::NewFSMEnterAction; }
FSMEntityActionLookup EntityType::GetFSMExitLookup() const { return &Entity::NewFSMExitAction; }

void EntityType::InitInternal(const char *name, const char *shapeName) {
  _accuracy = 1.0f;
  _name = name;
  _shapeKey = shapeName ? shapeName : "";
  _shapeName = _shapeKey;
  RString low(name);
  low.Lower();
  // The name is expected in lower case; a mismatch is logged, and the name is kept as given.
  if (strcmp(low.Data(), name) != 0) LogReportLine("Assertion failed: !strcmp(lowName,simName)");
  // The leading '#' is dropped for the simulation only: "#abc" keeps that as its name and
  // simulates as "abc".
  _simName = RString(name[0] == '#' ? name + 1 : name);
  SetDefaults();
  _boundingSelection = -1;
  if (!IsAbstract()) _scope = 1;
}

// Ignores case and answers the first match. The index also addresses the entity's damage array, so
// reordering the list would mix up damages.
int EntityType::FindHitPoint(const char *name) const {
  for (int i = 0; i < _hitPoints.Size(); ++i)
    if (stricmp(_hitPoints[i].name.Data(), name) == 0) return i;
  LogReportLine("class HitPoints::%s not found in %s", name, _name.Data());
  return -1;
}

// A type is a kind of itself, and a null argument gives false, as the loop ends before comparing
// null.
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
  // The base load leaves _scope alone for a class with "scope" 0, so the minimum is enforced
  // afterwards.
  if (_scope < 1) _scope = 1;
}

Object *EntityPlainTypeNoProxy::GetProxy(int level, int index) const {
  LogReportLine("%s(%d) : %s", _name.Data(), level, "No proxy, cannot get");
  return nullptr;
}

int EntityPlainTypeNoProxy::GetProxyBone(int level, int index) const {
  LogReportLine("%s(%d) : %s", _name.Data(), level, "No proxy, cannot get");
  // -1 is the answer for no bone, as 0 could be a real index.
  return -1;
}
