#include "lib/Entities/weaponType.hpp"

#include <algorithm>

#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/soundSystem.hpp"

namespace {

bool WeaponBool(const ParamEntryPtr &cls, const char *name) { return MemberFloat(cls, name) != 0.0f; }

SoundPars WeaponSound(const ParamEntryPtr &cls, const char *name) {
  SoundPars pars;
  (void)LoadSoundPars(pars, *(cls >> name));
  return pars;
}

// A value member looked up without a report: the default when absent.
float WeaponOptionalFloat(const ParamEntryPtr &cls, const char *name, float absent) {
  ParamEntryPtr entry = cls->FindEntry(name);
  return entry && !entry->IsClass() ? entry->GetFloat() : absent;
}

// The names of an array member; none (after the report of a missing one)
// when it is not an array.
AutoArray<RString> WeaponNames(const ParamEntryPtr &cls, const char *name) {
  AutoArray<RString> names;
  ParamEntryPtr entry = cls >> name;
  if (entry && !entry->IsError() && entry->IsArray())
    for (int i = 0; i < entry->GetSize(); ++i) names.Add(RString((*entry)[i].GetValueRaw().Data()));
  return names;
}

// The class a muzzle or mode name stands for: the owner's own class for
// "this", else the owner's member of the name. A missing member, or one
// that is a value or an array, is reported and gives the error entry, from
// which every key reads as 0, false or empty.
ParamEntryPtr WeaponPartClass(const ParamEntryPtr &owner, const RString &name) {
  const char *text = name.Data() ? name.Data() : "";
  if (stricmp(text, "this") == 0) return owner;
  ParamEntryPtr entry = owner >> text;
  if (entry && entry->IsClass()) return entry;
  if (entry && !entry->IsError()) ShowErrorMessageLevel(3, "No entry '%s'.", owner->GetContext(text).Data());
  ParamEntryError &error = GParamEntryError();
  return ParamEntryPtr(&error, &error);
}

// The length of a sound in seconds; 0 for a sound without a file or
// without a sound system (the converter has none).
float WeaponSoundLength(const SoundPars &pars) {
  if (pars.name.IsEmpty() || !GSoundSystem) return 0.0f;
  return GSoundSystem->GetWaveDuration(pars.name.Data());
}

constexpr struct {
  const char *name;
  WeaponSimulation value;
} WeaponSimulationNames[] = {
    {"Weapon", WSWeapon},           {"Binocular", WSBinocular}, {"NVGoggles", WSNVGoggles},
    {"ItemWatch", WSItemWatch},     {"ItemCompass", WSItemCompass}, {"ItemGPS", WSItemGPS},
    {"ItemRadio", WSItemRadio},     {"ItemMap", WSItemMap},
};

} // namespace

// ---- optics effects ---------------------------------------------------------------------

void OpticsEffect::Load(const ParamEntry &cls) {
  ParamEntryPtr typeEntry = cls >> "type";
  type = typeEntry && !typeEntry->IsError() ? typeEntry->GetValue() : RString();
  ParamEntryPtr priorityEntry = cls >> "priority";
  priority = priorityEntry && !priorityEntry->IsError() ? priorityEntry->GetInt() : 0;
  params.Clear();
  if (ParamEntryPtr values = cls >> "params"; values && values->IsArray())
    for (int i = 0; i < values->GetSize(); ++i) params.Add((*values)[i].GetFloat());
}

AutoArray<OpticsEffect> LoadOpticsEffects(const ParamEntry *names) {
  AutoArray<OpticsEffect> effects;
  if (!names || !names->IsArray()) return effects;
  effects.Resize(names->GetSize());
  ParamEntryPtr root = Pars().FindEntry("CfgOpticsEffect");
  for (int i = 0; i < names->GetSize(); ++i) {
    if (!root || !root->IsClass()) continue;
    RStringB name = (*names)[i].GetValueRaw();
    ParamEntryPtr cls = root->FindEntry(name.Data() ? name.Data() : "");
    if (cls && cls->IsClass()) effects[i].Load(*cls);
  }
  return effects;
}

WeaponSimulation WeaponSimulationByName(const char *name) {
  for (const auto &row : WeaponSimulationNames)
    if (stricmp(row.name, name ? name : "") == 0) return row.value;
  return WSUnknown;
}

// ---- fire modes -------------------------------------------------------------------------

void WeaponModeType::Load(const ParamEntryPtr &cls) {
  _parClass = cls;
  _displayName = MemberText(cls, "displayName");
  _mult = MemberInt(cls, "multiplier");
  _burst = MemberInt(cls, "burst");
  _sound.Clear();
  LoadSoundProbabArray(_sound, cls, "soundBegin");
  _reloadTime = MemberFloat(cls, "reloadTime");
  _dispersion = MemberFloat(cls, "dispersion");
  _recoilName = MemberText(cls, "recoil");
  _recoilProneName = MemberText(cls, "recoilProne");
  if (_recoilProneName.IsEmpty()) _recoilProneName = _recoilName;
  _autoFire = WeaponBool(cls, "autoFire");
  _aiRateOfFire = MemberFloat(cls, "aiRateOfFire");
  _aiRateOfFireDistance = MemberFloat(cls, "aiRateOfFireDistance");
  _soundContinuous = WeaponBool(cls, "soundContinuous");
  _soundBurst = WeaponBool(cls, "soundBurst");
  _useAction = WeaponBool(cls, "useAction");
  _useActionTitle = MemberText(cls, "useActionTitle");
  _showToPlayer = WeaponBool(cls, "showToPlayer");
  _minRange = MemberFloat(cls, "minRange");
  _minRangeProbab = MemberFloat(cls, "minRangeProbab");
  _midRange = MemberFloat(cls, "midRange");
  _midRangeProbab = MemberFloat(cls, "midRangeProbab");
  _maxRange = MemberFloat(cls, "maxRange");
  _maxRangeProbab = MemberFloat(cls, "maxRangeProbab");
  // Equal ranges make a step: a slope steep enough to reach any
  // probability within a fraction of a millimetre.
  if (_minRange < _midRange)
    _slopeNear = (_midRangeProbab - _minRangeProbab) / (_midRange - _minRange);
  else
    _slopeNear = (_midRangeProbab - _minRangeProbab) * 1e10f;
  if (_midRange < _maxRange)
    _slopeFar = (_midRangeProbab - _maxRangeProbab) / (_midRange - _maxRange);
  else
    _slopeFar = (_midRangeProbab - _maxRangeProbab) * -1e10f;
}

float WeaponModeType::MaxHitProbability(float near, float far) const {
  if (near > _maxRange || _minRange > far) return 0;
  float result = near > _minRange ? HitProbability(near) : _minRangeProbab;
  result = std::max(result, far < _maxRange ? HitProbability(far) : _maxRangeProbab);
  // The peak lies inside the band.
  if (near < _midRange && far > _midRange) result = std::max(result, _midRangeProbab);
  return result;
}


// ---- muzzles ----------------------------------------------------------------------------

MuzzleType::MuzzleType() = default;
MuzzleType::~MuzzleType() = default;

void MuzzleType::Load(const ParamEntryPtr &cls, WeaponType *weapon) {
  _parClass = cls;
  _displayName = MemberText(cls, "displayName");
  _magazineReloadTime = MemberFloat(cls, "magazineReloadTime");
  _drySound = WeaponSound(cls, "drySound");
  _soundContinuous = WeaponBool(cls, "soundContinuous");
  _reloadSound = WeaponSound(cls, "reloadSound");
  _reloadMagazineSound = WeaponSound(cls, "reloadMagazineSound");

  _drySoundLength = _reloadSoundLength = _reloadMagazineSoundLength = 0;
  _soundBullet.Clear();
  LoadSoundProbabArray(_soundBullet, cls, "soundBullet");
  _reloadSoundLength = WeaponSoundLength(_reloadSound);
  _reloadMagazineSoundLength = WeaponSoundLength(_reloadMagazineSound);
  _drySoundLength = WeaponSoundLength(_drySound);

  _aiDispersionCoefX = MemberFloat(cls, "aiDispersionCoefX");
  _aiDispersionCoefY = MemberFloat(cls, "aiDispersionCoefY");
  _canLock = MemberInt(cls, "canLock");
  _ballisticsComputer = MemberInt(cls, "ballisticsComputer");
  _enableAttack = WeaponBool(cls, "enableAttack");
  _optics = WeaponBool(cls, "optics");
  _primary = MemberInt(cls, "primary");
  _showSwitchAction = WeaponBool(cls, "showSwitchAction");
  if (_primary == 0) _showSwitchAction = true;
  _showEmpty = WeaponBool(cls, "showEmpty");
  _autoReload = WeaponBool(cls, "autoReload");
  _backgroundReload = WeaponBool(cls, "backgroundReload");
  _autoAimEnabled = WeaponBool(cls, "autoAimEnabled");
  _showAimCursorInternal = WeaponBool(cls, "showAimCursorInternal");
  _opticsZoomMin = MemberFloat(cls, "opticsZoomMin");
  _opticsZoomMax = MemberFloat(cls, "opticsZoomMax");
  _opticsZoomInit = MemberFloat(cls, "opticsZoomInit");
  _distanceZoomMin = MemberFloat(cls, "distanceZoomMin");
  _distanceZoomMax = MemberFloat(cls, "distanceZoomMax");
  _opticsFlare = WeaponBool(cls, "opticsFlare");
  // One byte: only the low eight bits are kept.
  _forceOptics = uint8_t(uint32_t(MemberInt(cls, "forceOptics")) & 0xFFu);
  _useAsBinocular = WeaponBool(cls, "useAsBinocular");
  _opticsDisablePeripherialVision = MemberFloat(cls, "opticsDisablePeripherialVision");

  _model = MuzzleModelData();

  const AutoArray<RString> magazines = WeaponNames(cls, "magazines");
  _magazines.Clear();
  _magazines.Resize(magazines.Size());
  for (int i = 0; i < magazines.Size(); ++i) _magazines[i] = MagazineTypes().New(magazines[i].Data());
  _typicalMagazine = _magazines.Size() > 0 ? _magazines[0] : Ref<MagazineType>();

  const AutoArray<RString> modes = WeaponNames(cls, "modes");
  _modes.Clear();
  _modes.Resize(modes.Size());
  for (int i = 0; i < modes.Size(); ++i) {
    Ref<WeaponModeType> mode = new WeaponModeType;
    mode->Load(WeaponPartClass(cls, modes[i]));
    _modes[i] = mode;
  }

  ParamEntryPtr effects = cls >> "opticsPPEffects";
  _opticsEffects = LoadOpticsEffects(effects && !effects->IsError() ? effects.GetPointer() : nullptr);
}

bool MuzzleType::CanUse(const MagazineType *type) const {
  if (!type) return false;
  for (const Ref<MagazineType> &magazine : _magazines)
    if (magazine.GetRef() == type) return true;
  return false;
}

// ---- weapons ----------------------------------------------------------------------------

WeaponType::WeaponType(const RString &name) : _name(name) {}
WeaponType::~WeaponType() = default;

Texture *WeaponType::GetUIPicture() const { return _uiPicture.GetRef(); }

void WeaponType::Load(const char *name) {
  // The scope ends on every way out, so later errors never land in it.
  ErrorCapture capture;
  _name = RString(name ? name : "");
  const char *className = _name.Data() ? _name.Data() : "";
  _parClass = Pars() >> "CfgWeapons" >> className;
  const ParamEntryPtr &cls = _parClass;

  _scope = MemberInt(cls, "scope");
  if (_scope == 0) ShowWarningMessage("Error: creating weapon %s with scope=private", className);

  _displayName = MemberText(cls, "displayName");
  _nameSound = MemberText(cls, "nameSound");
  _weaponType = MemberInt(cls, "type");
  _picture = MemberText(cls, "picture");
  _library = MemberText(cls >> "Library", "libTextDesc");
  _modelName = MemberText(cls, "model");
  _simulation = WeaponSimulationByName(MemberText(cls, "simulation").Data());
  _fireLightDuration = MemberFloat(cls, "fireLightDuration");
  _fireLightIntensity = MemberFloat(cls, "fireLightIntensity");
  _shotFromTurret = WeaponOptionalFloat(cls, "shotFromTurret", 0) != 0;
  _uiPicture.Free();
  if (ParamEntryPtr ui = cls->FindEntry("uiPicture"); ui && !ui->IsClass()) {
    const RString picture = ui->GetValue();
    if (!picture.IsEmpty()) {
      const RString file = NormalizeTextureName(picture);
      if (!file.IsEmpty()) _uiPicture = GlobLoadTexture(file.Data());
    }
  }
  _canDrop = WeaponOptionalFloat(cls, "canDrop", 1) != 0;
  _dexterity = WeaponOptionalFloat(cls, "dexterity", 1);
  _value = WeaponOptionalFloat(cls, "value", 1);

  const AutoArray<RString> muzzles = WeaponNames(cls, "muzzles");
  _muzzles.Clear();
  _muzzles.Resize(muzzles.Size());
  _maxRange = 0;
  for (int i = 0; i < muzzles.Size(); ++i) {
    const ParamEntryPtr muzzleClass = WeaponPartClass(cls, muzzles[i]);
    Ref<MuzzleType> muzzle;
    if (ParamEntryPtr laser = muzzleClass->FindEntry("laser"); laser && !laser->IsClass() && laser->GetFloat() != 0)
      muzzle = new MuzzleTypeLaser;
    else
      muzzle = new MuzzleType;
    _muzzles[i] = muzzle;
    muzzle->Load(muzzleClass, this);
    for (const Ref<WeaponModeType> &mode : muzzle->_modes) _maxRange = std::max(_maxRange, mode->_maxRange);
  }

  bool failed = false;
  while (ErrorInfo *info = capture.TakeNewest()) {
    delete info;
    failed = true;
  }
  if (failed) LogDebugLine("Error loading WeaponType %s", cls->GetContext().Data());
}

RString WeaponType::GetPictureName() const { return _picture.IsEmpty() ? _name : _picture; }

LSError WeaponType::SaveRef(ParamArchive &ar) {
  RString name = _name;
  PAR_CHECK(ar.Serialize("name", name, 1));
  return LSOK;
}

WeaponType *WeaponType::LoadRef(ParamArchive &ar) {
  // The name is a plain value, which the archive reads in pass 1 only;
  // references are resolved again in later passes, so it is read as there.
  RString name;
  const int32_t pass = ar.GetPass();
  ar.SetPass(1);
  const LSError result = ar.Serialize("name", name, 1);
  ar.SetPass(pass);
  if (result != LSOK || name.IsEmpty()) return nullptr;
  // The bank keeps the type alive.
  return WeaponTypes().New(name.Data()).GetRef();
}

// ---- the weapon's model ------------------------------------------------------------------

namespace {

// Weapon models load without the bank's mark.
constexpr uint32_t WeaponModelLoadFlags = ShapeBank::LoadNoBankMark;

} // namespace

void WeaponType::ShapeAddRef() {
  if (_shapeRef++ > 0) return;
  _model.Free();
  const RString model = _parClass ? MemberText(_parClass, "model") : RString();
  if (!model.IsEmpty()) _model = GShapes().New(NormalizeModelName(model).Data(), WeaponModelLoadFlags);
  // The handler hears at once of the model and of its loaded levels.
  if (_model) _model->AddLoadHandler(this);
  else LODShapeLoaded(nullptr);
}

void WeaponType::ShapeRelease() {
  if (_shapeRef <= 0) {
    LogReportLine("WeaponType %s: shape released without a user", _name.Data() ? _name.Data() : "");
    return;
  }
  if (--_shapeRef > 0) return;
  if (_model) _model->RemoveLoadHandler(this);
  else LODShapeUnloaded(nullptr);
  _model.Free();
}

void WeaponType::LODShapeLoaded(LODShape *shape) {
  if (shape) {
    const RString fire = MemberText(_parClass, "selectionFireAnim");
    _fireAnimation.SetSelection(fire.Data() ? fire.Data() : "", "");
  }
  for (const Ref<MuzzleType> &muzzle : _muzzles) muzzle->InitShape(this);
}

void WeaponType::LODShapeUnloaded(LODShape *shape) {
  for (const Ref<MuzzleType> &muzzle : _muzzles) muzzle->DeinitShape();
}

void WeaponType::ShapeLoaded(LODShape *shape, int level) { _fireAnimation.InitLevel(shape, level); }

void WeaponType::ShapeUnloaded(LODShape *shape, int level) { _fireAnimation.DeinitLevel(shape, level); }

// ---- magazine slots ---------------------------------------------------------------------

MagazineSlot::MagazineSlot() = default;
MagazineSlot::~MagazineSlot() = default;
