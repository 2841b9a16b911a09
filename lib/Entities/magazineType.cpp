#include "lib/Entities/magazineType.hpp"

#include <algorithm>
#include <cmath>

#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponObject.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Objects/shapeBank.hpp"

namespace {

// The prefix the action name rule removes from "reloadAction".
constexpr const char *MagazineActionPrefix = "ManAct";
constexpr int MagazineActionPrefixLength = 6;

ParamEntryPtr MagazineOptional(const ParamEntryPtr &cls, const char *name) {
  return cls ? cls->FindEntry(name) : ParamEntryPtr();
}

float MagazineOptionalFloat(const ParamEntryPtr &cls, const char *name, float fallback) {
  ParamEntryPtr entry = MagazineOptional(cls, name);
  return entry ? entry->GetFloat() : fallback;
}

int MagazineOptionalInt(const ParamEntryPtr &cls, const char *name, int fallback) {
  ParamEntryPtr entry = MagazineOptional(cls, name);
  return entry ? entry->GetInt() : fallback;
}

RString MagazineOptionalText(const ParamEntryPtr &cls, const char *name) {
  ParamEntryPtr entry = MagazineOptional(cls, name);
  return entry ? entry->GetValue() : RString();
}

// A leading "ManAct" in any letter case is dropped.
RString MagazineActionName(const RString &action) {
  const char *text = action.Data() ? action.Data() : "";
  if (strnicmp(text, MagazineActionPrefix, MagazineActionPrefixLength) == 0)
    return RString(text + MagazineActionPrefixLength);
  return action;
}

} // namespace

MagazineType::MagazineType() = default;

MagazineType::MagazineType(const RString &name) : _name(name) {}

MagazineType::~MagazineType() = default;

void MagazineType::Load(const char *name) {
  _name = RString(name ? name : "");
  const char *className = _name.Data() ? _name.Data() : "";
  // 1. The class, held for the type's life.
  _parClass = Pars() >> "CfgMagazines" >> className;
  const ParamEntryPtr &cls = _parClass;
  // 2. Picture and scope.
  _picture = MemberText(cls, "picture");
  _scope = MemberInt(cls, "scope");
  if (_scope == 0) ShowWarningMessage("Error: creating magazine %s with scope=private", className);
  // 3. Names, slot kind, capacity and speeds.
  _displayName = MemberText(cls, "displayName");
  _nameSound = MemberText(cls, "nameSound");
  _library = MemberText(cls >> "Library", "libTextDesc");
  _magazineType = MemberInt(cls, "type");
  _maxAmmo = MemberInt(cls, "count");
  _maxLeadSpeed = MemberFloat(cls, "maxLeadSpeed");
  _initSpeed = MemberFloat(cls, "initSpeed");
  _invInitSpeed = _initSpeed > 0 ? 1.0f / _initSpeed : 1e10f;
  // 4. Actions and the special model's name.
  _reloadAction = MagazineActionName(MemberText(cls, "reloadAction"));
  _value = MagazineOptionalFloat(cls, "value", 1.0f);
  _useAction = MagazineOptionalInt(cls, "useAction", 0) != 0;
  _useActionTitle = MagazineOptionalText(cls, "useActionTitle");
  _modelSpecialName = MemberText(cls, "modelSpecial");
  // 5. The ammunition.
  _ammo.Free();
  const RString ammo = MemberText(cls, "ammo");
  if (!ammo.IsEmpty()) {
    Ref<EntityType> type = VehicleTypes().New(ammo.Data());
    if (!type) {
      LogErrorLine("No class %s", ammo.Data());
    } else if (auto *ammoType = dynamic_cast<AmmoType *>(type.GetRef())) {
      _ammo = ammoType;
    } else {
      LogErrorLine("No ammo class %s", ammo.Data());
    }
  }
  // 6. Tracers.
  _tracersEvery = MagazineOptionalInt(cls, "tracersEvery", 0);
  _lastRoundsTracer = MagazineOptionalInt(cls, "lastRoundsTracer", 0);
}

float MagazineType::GetInitSpeed() const {
  const float speed = std::max(_initSpeed, 0.1f);
  if (!_ammo) return speed;
  const float typical = std::sqrt(_ammo->typicalSpeed2);
  return typical >= speed ? typical : speed;
}

RString MagazineType::GetPictureName() const { return _picture.IsEmpty() ? _name : _picture; }

LODShapeWithShadow *MagazineType::GetModel() const { return _model.GetRef(); }

WeaponObject *MagazineType::GetSpecialObject() const { return _specialObject.GetRef(); }

void MagazineType::ShapeAddRef() {
  if (_shapeRef++ > 0) return;
  if (_ammo) _ammo->ShapeAddRef();
  if (_modelSpecialName.IsEmpty()) {
    _specialObject.Free();
    return;
  }
  Ref<LODShapeWithShadow> model = GShapes().New(NormalizeModelName(_modelSpecialName).Data(), 0);
  _specialObject = new WeaponObject(model, new EntityPlainType(model), CreateObjectId());
  // The handler hears at once of the model and of its loaded levels.
  model->AddLoadHandler(this);
}

void MagazineType::ShapeRelease() {
  // A release without a user would drive the count below 0: the next first
  // user would then take no ammunition reference, and this one would give
  // back one never taken.
  if (_shapeRef <= 0) {
    LogReportLine("MagazineType %s: shape released without a user", _name.Data() ? _name.Data() : "");
    return;
  }
  if (--_shapeRef > 0) return;
  if (_specialObject && _specialObject->GetShape() && _specialObject->GetShape()->HasLoadHandler(this))
    _specialObject->GetShape()->RemoveLoadHandler(this);
  if (_ammo) _ammo->ShapeRelease();
}

void MagazineType::LODShapeLoaded(LODShape *shape) {
  const RString fire = MemberText(_parClass, "selectionFireAnim");
  _fireAnimation.SetSelection(fire.Data() ? fire.Data() : "", "");
}

void MagazineType::ShapeLoaded(LODShape *shape, int level) { _fireAnimation.InitLevel(shape, level); }

void MagazineType::ShapeUnloaded(LODShape *shape, int level) { _fireAnimation.DeinitLevel(shape, level); }

void MagazineType::ModelAddRef() {
  if (_modelRef++ > 0) return;
  const RString model = MemberText(_parClass, "model");
  if (!model.IsEmpty()) _model = GShapes().New(NormalizeModelName(model).Data(), 0);
}

void MagazineType::ModelRelease() {
  if (_modelRef <= 0) {
    LogReportLine("MagazineType %s: model released without a user", _name.Data() ? _name.Data() : "");
    return;
  }
  if (--_modelRef > 0) return;
  _model.Free();
}

LSError MagazineType::SaveRef(ParamArchive &ar) {
  RString name = _name;
  PAR_CHECK(ar.Serialize("name", name, 1));
  return LSOK;
}

MagazineType *MagazineType::LoadRef(ParamArchive &ar) {
  // The name is a plain value, which the archive reads in pass 1 only;
  // references are resolved again in later passes, so it is read as there.
  RString name;
  const int32_t pass = ar.GetPass();
  ar.SetPass(1);
  const LSError result = ar.Serialize("name", name, 1);
  ar.SetPass(pass);
  if (result != LSOK) return nullptr;
  // The bank keeps the type alive.
  return MagazineTypes().New(name.Data() ? name.Data() : "").GetRef();
}
