/*
 * Reads weapons, their muzzles and fire modes from config classes, and ties them to models,
 * cursors and animations. Loading has two stages: WeaponType::Load reads values and builds the
 * muzzles, which build their modes, while the weapon and optics models wait for the first
 * ShapeAddRef. That call registers the weapon as load handler of its model, and LODShapeLoaded
 * then runs InitShape on the muzzles; the last ShapeRelease takes this down again. The config
 * class kept in _parClass links the stages, because the second one reads its names from there. At
 * draw time the animation sources read their phases from the MagazineSlot of the weapon object
 * being drawn, so one shared type can serve weapons in different states.
 */
#include "lib/Entities/weaponType.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponObject.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/soundSystem.hpp"

namespace {

// Any number other than 0 counts as true, so 0.5 and -1 do as well as 1.
bool WeaponBool(const ParamEntryPtr &cls, const char *name) { return MemberFloat(cls, name) != 0.0f; }

SoundPars WeaponSound(const ParamEntryPtr &cls, const char *name) {
  // The loader's result is dropped on purpose: a sound that can't be read doesn't stop the weapon
  // from loading, and WeaponSoundLength gives 0 for one whose name is empty.
  SoundPars pars;
  (void)LoadSoundPars(pars, *(cls >> name));
  return pars;
}

// A value member looked up without a report: the default when absent.
float WeaponOptionalFloat(const ParamEntryPtr &cls, const char *name, float absent) {
  ParamEntryPtr entry = cls->FindEntry(name);
  // An entry that is a class has no number to read, so it gives the default just like an absent
  // one.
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
  // An RString can give null from Data(), which stricmp must not be handed, so null becomes the
  // empty text.
  const char *text = name.Data() ? name.Data() : "";
  if (stricmp(text, "this") == 0) return owner;
  ParamEntryPtr entry = owner >> text;
  if (entry && entry->IsClass()) return entry;
  // Reports only an entry that exists but is no class; a missing one was already reported by the
  // >> lookup.
  if (entry && !entry->IsError()) ShowErrorMessageLevel(3, "No entry '%s'.", owner->GetContext(text).Data());
  // Callers use the result without a null test (WeaponType::Load calls FindEntry on it at once),
  // so a failed lookup must still give a real entry.
  ParamEntryError &error = GParamEntryError();
  return ParamEntryPtr(&error, &error);
}

// The length of a sound in seconds; 0 for a sound without a file or
// without a sound system (the converter has none).
float WeaponSoundLength(const SoundPars &pars) {
  if (pars.name.IsEmpty() || !GSoundSystem) return 0.0f;
  return GSoundSystem->GetWaveDuration(pars.name.Data());
}

// Names are compared without regard to case by WeaponSimulationByName, and the first matching row
// wins, so a new name must differ from the others by more than case.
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
  // Cleared so that loading the same effect twice doesn't append a second set of parameters.
  params.Clear();
  if (ParamEntryPtr values = cls >> "params"; values && values->IsArray())
    for (int i = 0; i < values->GetSize(); ++i) params.Add((*values)[i].GetFloat());
}

// The result has one effect per name, in the same order. A name without a class in CfgOpticsEffect
// keeps a default effect in its place: for two names of which the second is unknown, the result
// has size 2 and its second element is untouched.
AutoArray<OpticsEffect> LoadOpticsEffects(const ParamEntry *names) {
  AutoArray<OpticsEffect> effects;
  // A null pointer is how MuzzleType::Load passes on a missing "opticsPPEffects"; it gives no
  // effects, as does an entry that is no array.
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

// Appends to handles without clearing them first, so a caller that creates effects again has to
// call DestroyOpticsEffects before, or the earlier ones stay alive next to the new ones.
void CreateOpticsEffects(const AutoArray<OpticsEffect> &effects, AutoArray<int32_t> &handles) {
  for (const OpticsEffect &effect : effects) {
    // Without an engine the handle is -1, the same as for an effect the engine refuses. A handle
    // of 0 or more therefore proves that GEngine is set, and the calls below need no test of their
    // own.
    const int32_t handle = GEngine ? GEngine->CreatePostEffect(effect.type, effect.priority) : -1;
    if (handle < 0) {
      handles.Add(-1);
      continue;
    }
    if (!GEngine->SetPostEffectParams(handle, effect.params)) {
      // The effect already exists when its parameters are refused, so it has to be destroyed here;
      // its handle is not stored and nobody else could do it later.
      GEngine->DestroyPostEffect(handle);
      continue;
    }
    GEngine->EnablePostEffect(handle, true);
    GEngine->CommitPostEffect(handle);
    handles.Add(handle);
  }
}

// Skips the -1 entries of effects that could not be created. Clearing the list afterwards makes a
// second call do nothing instead of destroying the same handles twice.
void DestroyOpticsEffects(AutoArray<int32_t> &handles) {
  for (int32_t handle : handles)
    if (handle >= 0 && GEngine) GEngine->DestroyPostEffect(handle);
  handles.Clear();
}

// A null name is compared as empty text, which equals no row, and so gives WSUnknown like any name
// outside the table.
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
  // A mode that names no prone recoil uses its standing one, so this has to follow the reading of
  // both names.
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
  // Both differences are taken from the middle range outwards, so a falling probability gives a
  // negative slope: 0.7 at 100 and 0.1 at 300 give 0.6 / -200 = -0.003 per metre. The factor of
  // the other branch is negative for the same reason, as the difference of ranges no longer
  // supplies the sign.
  if (_midRange < _maxRange)
    _slopeFar = (_midRangeProbab - _maxRangeProbab) / (_midRange - _maxRange);
  else
    _slopeFar = (_midRangeProbab - _maxRangeProbab) * -1e10f;
}

// The greatest hit probability for a target somewhere between near and far. It compares up to
// three candidates: the two ends of the band, held within the mode's range, and the middle range
// when the band contains it.
float WeaponModeType::MaxHitProbability(float near, float far) const {
  if (near > _maxRange || _minRange > far) return 0;
  // An end outside the range takes the probability of the nearest limit. With ranges 10, 100 and
  // 300 and probabilities 0.2, 0.8 and 0.1, a band from 5 to 400 starts with 0.2, keeps it against
  // 0.1, and rises to 0.8 through the middle range.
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
  // Kept because InitShape and LODShapeLoaded read the names of points, cursors and selections
  // from it long after this call.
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
  // The lengths depend on the sound names, so they are taken after the three sounds have been
  // read.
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
  // A muzzle with "primary" 0 offers the switch action whatever its config says, so this must come
  // after the reading of "showSwitchAction".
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

  // Drops the points of an earlier load; InitShape fills them in once the model's memory level can
  // be read.
  _model = MuzzleModelData();

  const AutoArray<RString> magazines = WeaponNames(cls, "magazines");
  _magazines.Clear();
  _magazines.Resize(magazines.Size());
  // CanUse compares magazine types by pointer, so these have to come from the shared bank; a type
  // created here would never match that of a carried magazine.
  for (int i = 0; i < magazines.Size(); ++i) _magazines[i] = MagazineTypes().New(magazines[i].Data());
  // The first listed magazine is the typical one, so the order of "magazines" in the config
  // matters. Without magazines the reference is null.
  _typicalMagazine = _magazines.Size() > 0 ? _magazines[0] : Ref<MagazineType>();

  const AutoArray<RString> modes = WeaponNames(cls, "modes");
  _modes.Clear();
  _modes.Resize(modes.Size());
  for (int i = 0; i < modes.Size(); ++i) {
    Ref<WeaponModeType> mode = new WeaponModeType;
    // The name "this" makes the muzzle's own class the mode's class. A bad name gives the error
    // entry, so the mode is still created with zeros and empty texts, and _modes holds no null
    // that the loop in WeaponType::Load would trip over.
    mode->Load(WeaponPartClass(cls, modes[i]));
    _modes[i] = mode;
  }

  ParamEntryPtr effects = cls >> "opticsPPEffects";
  _opticsEffects = LoadOpticsEffects(effects && !effects->IsError() ? effects.GetPointer() : nullptr);
}

// Compares identity, not names. Null is turned away first, so it can't match an empty reference in
// the list.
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
  // Only a warning: a private weapon is still loaded in full.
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
  // Freed before the lookup, so a class without a usable "uiPicture" ends with no picture rather
  // than that of an earlier load.
  _uiPicture.Free();
  if (ParamEntryPtr ui = cls->FindEntry("uiPicture"); ui && !ui->IsClass()) {
    const RString picture = ui->GetValue();
    if (!picture.IsEmpty()) {
      const RString file = NormalizeTextureName(picture);
      if (!file.IsEmpty()) _uiPicture = GlobLoadTexture(file.Data());
    }
  }
  // These keys are optional: a weapon that doesn't mention them can be dropped and has dexterity 1
  // and value 1.
  _canDrop = WeaponOptionalFloat(cls, "canDrop", 1) != 0;
  _dexterity = WeaponOptionalFloat(cls, "dexterity", 1);
  _value = WeaponOptionalFloat(cls, "value", 1);

  const AutoArray<RString> muzzles = WeaponNames(cls, "muzzles");
  _muzzles.Clear();
  _muzzles.Resize(muzzles.Size());
  // Has to start at 0, as the loop below raises it to the longest range among the modes of the
  // muzzles: modes of 300 and 800 give 800.
  _maxRange = 0;
  for (int i = 0; i < muzzles.Size(); ++i) {
    const ParamEntryPtr muzzleClass = WeaponPartClass(cls, muzzles[i]);
    Ref<MuzzleType> muzzle;
    // The class must be chosen before the muzzle is created, since only MuzzleTypeLaser has the
    // extra cursor and its own InitShape. The flag is looked up without a report because ordinary
    // muzzles leave it out.
    if (ParamEntryPtr laser = muzzleClass->FindEntry("laser"); laser && !laser->IsClass() && laser->GetFloat() != 0)
      muzzle = new MuzzleTypeLaser;
    else
      muzzle = new MuzzleType;
    _muzzles[i] = muzzle;
    muzzle->Load(muzzleClass, this);
    for (const Ref<WeaponModeType> &mode : muzzle->_modes) _maxRange = std::max(_maxRange, mode->_maxRange);
  }

  bool failed = false;
  // Each error taken from the capture belongs to this loop and is deleted here. The loop runs
  // until none is left, although one is enough to set the flag.
  while (ErrorInfo *info = capture.TakeNewest()) {
    delete info;
    failed = true;
  }
  // Errors don't undo the load: the type keeps what could be read, and the single line names the
  // class concerned.
  if (failed) LogDebugLine("Error loading WeaponType %s", cls->GetContext().Data());
}

// A weapon without a "picture" is shown under its class name, so the result is a name to look up,
// not proof that a picture exists.
RString WeaponType::GetPictureName() const { return _picture.IsEmpty() ? _name : _picture; }

// Only the name is written, never the values, because LoadRef gets the type back from the weapon
// bank by that name.
LSError WeaponType::SaveRef(ParamArchive &ar) {
  RString name = _name;
  PAR_CHECK(ar.Serialize("name", name, 1));
  return LSOK;
}

// Loading does nothing here: an existing type can't turn itself into another one, so reading a
// reference is left to LoadRef.
LSError WeaponType::Serialize(ParamArchive &ar) { return ar.IsSaving() ? SaveRef(ar) : LSOK; }

WeaponType *WeaponType::LoadRef(ParamArchive &ar) {
  // The name is a plain value, which the archive reads in pass 1 only;
  // references are resolved again in later passes, so it is read as there.
  RString name;
  const int32_t pass = ar.GetPass();
  ar.SetPass(1);
  const LSError result = ar.Serialize("name", name, 1);
  // The pass is put back before the result is looked at, so a failed read doesn't leave the
  // archive in pass 1 for whatever is read next.
  ar.SetPass(pass);
  if (result != LSOK || name.IsEmpty()) return nullptr;
  // The bank keeps the type alive.
  return WeaponTypes().New(name.Data()).GetRef();
}

// ---- the weapon's model ------------------------------------------------------------------

namespace {

// Weapon models load without the bank's mark; optics models turned.
constexpr uint32_t WeaponModelLoadFlags = ShapeBank::LoadNoBankMark;
constexpr uint32_t MuzzleOpticsLoadFlags = ShapeBank::LoadReversed;
// The special flag of a model drawn as an optics view.
constexpr uint32_t MuzzleOpticsFlag = 0x800000;
// Directions shorter than this (squared) have no meaning.
constexpr float MuzzleMinDirection2 = 0.01f;
// The camera point of a model without "memoryPointCamera".
const Vector3P MuzzleDefaultCameraPos(0.193f, 0.166f, 0);
// The cartridge velocity per metre of offset of the "cartridgeVel" point.
constexpr float MuzzleCartridgeVelocityScale = 50.0f;

// Turns a null text into an empty one, as strcmp and the %s of the report lines can't take null.
const char *WeaponText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The name of a muzzle's class, for its report lines.
const char *MuzzleClassName(const ParamEntryPtr &cls) { return cls ? cls->GetName().Data() : ""; }

// A magazine slot value as a weapon animation source: read from the slot a
// weapon object draws with, 0 for any other object.
class WeaponSlotValue : public AnimatedMemberFunc0 {
public:
  using Function = float (MagazineSlot::*)() const;
  explicit WeaponSlotValue(Function function) : _function(function) {}
  float operator()(const Object *obj) const override {
    const MagazineSlot *slot = WeaponObject::ContextOf(obj);
    return slot ? (slot->*_function)() : 0.0f;
  }

private:
  Function _function;
};

// Config source names and the slot phases they read. Case is ignored, so "reloadMagazine" in a
// config finds "reloadmagazine". Each function must give 0 for an empty slot, as a weapon can be
// drawn without a magazine.
constexpr struct {
  const char *name;
  WeaponSlotValue::Function function;
} WeaponSlotSources[] = {
    {"revolving", &MagazineSlot::GetRevolvingPhase},
    {"reload", &MagazineSlot::GetReloadPhase},
    {"reloadmagazine", &MagazineSlot::GetReloadMagazinePhase},
    {"isempty", &MagazineSlot::GetIsEmptyPhase},
};

} // namespace

// ---- cursors ----------------------------------------------------------------------------

WeaponCursor::WeaponCursor() = default;
WeaponCursor::~WeaponCursor() = default;
WeaponCursor::WeaponCursor(const WeaponCursor &other) = default;
WeaponCursor &WeaponCursor::operator=(const WeaponCursor &other) = default;

// The name is tried as a class of CfgWeaponCursors first and taken for a texture name when there
// is none, so a config may give either.
void LoadWeaponCursor(WeaponCursor &cursor, const char *name) {
  const char *text = name ? name : "";
  ParamEntryPtr root = Pars().FindEntry("CfgWeaponCursors");
  ParamEntryPtr cls = root && root->IsClass() ? root->FindEntry(text) : ParamEntryPtr();
  if (!cls || !cls->IsClass()) {
    const RString file = NormalizeTextureName(RString(text));
    cursor.texture = file.IsEmpty() ? Ref<Texture>() : GlobLoadTexture(file.Data());
    // A bare texture has no class to say how it fades or is divided, so it gets fade 1 and no
    // sections.
    cursor.fade = 1.0f;
    cursor.sections.Clear();
    return;
  }
  const RString texture = NormalizeTextureName(MemberText(cls, "texture"));
  cursor.texture = texture.IsEmpty() ? Ref<Texture>() : GlobLoadTexture(texture.Data());
  cursor.fade = MemberFloat(cls, "fade");
  // Colour and shadow are optional; without the entry the cursor keeps the value it had before the
  // call.
  if (ParamEntryPtr color = cls->FindEntry("color")) cursor.color = GetPackedColor(*color);
  if (ParamEntryPtr shadow = cls->FindEntry("shadowEnabled"); shadow && !shadow->IsClass())
    cursor.shadowEnabled = shadow->GetFloat() != 0;
  // Cleared before the early return below, so a class without usable sections doesn't keep those
  // of an earlier cursor.
  cursor.sections.Clear();
  // A "Sections" that is a value holds no entries to read.
  ParamEntryPtr sections = cls >> "Sections";
  if (!sections || sections->IsError() || !sections->IsClass()) return;
  for (int i = 0; i < sections->GetEntryCount(); ++i) {
    ParamEntryPtr entry = sections->GetEntry(i);
    WeaponCursorSection section;
    section.uMin = MemberFloat(entry, "uMin");
    section.vMin = MemberFloat(entry, "vMin");
    section.uMax = MemberFloat(entry, "uMax");
    section.vMax = MemberFloat(entry, "vMax");
    section.xOffset = MemberFloat(entry, "xOffset");
    section.yOffset = MemberFloat(entry, "yOffset");
    cursor.sections.Add(section);
  }
}

// ---- muzzle model data ------------------------------------------------------------------

void MuzzleType::InitShape(WeaponType *weapon) {
  const ParamEntryPtr &cls = _parClass;
  // 1. The optics model.
  ReleaseOpticsModel();
  _opticsGiven = false;
  const RString optics = MemberText(cls, "modelOptics");
  if (!optics.IsEmpty()) {
    // Three cases are told apart: no name leaves the flag false and no model; "-" sets the flag
    // but loads no model, for optics without a picture of their own; any other name sets the flag
    // and loads the model.
    _opticsGiven = true;
    if (strcmp(WeaponText(optics), "-") != 0)
      _opticsModel = GShapes().New(NormalizeModelName(optics).Data(), MuzzleOpticsLoadFlags);
  }
  // From here on the shape holds a pointer to this muzzle, so ReleaseOpticsModel must run before
  // the muzzle goes away. LODShapeLoaded and ShapeLoaded do their work through this registration.
  if (_opticsModel) _opticsModel->AddLoadHandler(this);

  // 2. The cursors.
  const RString cursor = MemberText(cls, "cursor");
  // An empty name leaves the cursor alone, so LoadWeaponCursor isn't asked to look up a class or
  // texture without a name.
  if (!cursor.IsEmpty()) LoadWeaponCursor(_cursor, cursor.Data());
  const RString cursorAim = MemberText(cls, "cursorAim");
  if (!cursorAim.IsEmpty()) LoadWeaponCursor(_cursorAim, cursorAim.Data());
  _cursorSize = MemberFloat(cls, "cursorSize");

  // 3. The muzzle points' defaults.
  _model.muzzlePos = VZero;
  _model.muzzleEnd = VZero;
  _model.muzzleDir = Vector3P(0, 0, 1);
  _model.cartridgeOutPosIndex = -1;
  _model.cartridgeOutEndIndex = -1;

  // 4. The points of the model's memory level.
  LODShape *model = weapon ? weapon->GetModel() : nullptr;
  const int memory = model ? model->FindMemoryLevel() : -1;
  // Without a weapon model, or with its memory level absent or not loaded, the defaults above
  // stand: both points at zero, direction (0, 0, 1) and no cartridge points. The cursors and
  // optics are set up by then and don't depend on it.
  if (memory < 0 || !model->LevelRef(memory) || !model->LevelRef(memory)->IsLoaded()) return;

  const RString posName = MemberText(cls, "muzzlePos");
  const RString endName = MemberText(cls, "muzzleEnd");
  _model.muzzlePos = model->NamedPointPosition(memory, WeaponText(posName));
  _model.muzzleEnd = model->NamedPointPosition(memory, WeaponText(endName));
  // Runs from the end point to the muzzle point: with the end at z 0.3 and the muzzle at z 0.8 the
  // difference is 0.5, its square 0.25, and the direction (0, 0, 1). Swapping the names in a
  // config turns the direction round.
  const Vector3P muzzle = _model.muzzlePos - _model.muzzleEnd;
  // The limit of 0.01 is on the square, so points closer than 0.1 count as one. Normalising so
  // short a vector would give a meaningless direction, or divide by 0 when the points coincide.
  if (muzzle.SquareSize() < MuzzleMinDirection2) {
    // Reported only when the config names both points; a muzzle that leaves one out takes the
    // default direction silently.
    if (!posName.IsEmpty() && !endName.IsEmpty())
      LogReportLine("Bad muzzle direction in %s:'%s'-'%s'", MuzzleClassName(cls), WeaponText(posName),
                    WeaponText(endName));
    _model.muzzleDir = Vector3P(0, 0, 1);
  } else {
    _model.muzzleDir = muzzle.Normalized();
  }

  const RString cameraName = MemberText(cls, "memoryPointCamera");
  // A point found in the model is used as it is, whereas the fixed default knows nothing of this
  // model and has its bounding centre subtracted.
  if (model->FindNamedSel(memory, WeaponText(cameraName)) >= 0)
    _model.cameraPos = model->NamedPointPosition(memory, WeaponText(cameraName));
  else
    _model.cameraPos = MuzzleDefaultCameraPos - model->BoundingCenter();

  // The camera looks along the muzzle unless "cameraDir" names a point of the model far enough
  // from the camera point. Both steps need the direction and camera position worked out above.
  _model.cameraDir = _model.muzzleDir;
  if (ParamEntryPtr dirEntry = cls->FindEntry("cameraDir"); dirEntry && !dirEntry->IsClass()) {
    const RString dirName = dirEntry->GetValue();
    if (model->FindNamedSel(memory, WeaponText(dirName)) >= 0) {
      // Runs from the named point to the camera, so that point lies behind the camera, as the end
      // point lies behind the muzzle.
      const Vector3P camera = _model.cameraPos - model->NamedPointPosition(memory, WeaponText(dirName));
      if (camera.SquareSize() < MuzzleMinDirection2)
        LogReportLine("Bad camera direction in %s:'%s'-'%s'", MuzzleClassName(cls), WeaponText(cameraName),
                      WeaponText(dirName));
      else
        _model.cameraDir = camera.Normalized();
    }
  }
  const Vector3P &dir = _model.cameraDir;
  // The angle above the horizontal plane in radians: (0, 0.6, 0.8) gives atan2(0.6, 0.8), about
  // 0.64. Using the horizontal length with atan2 also copes with a camera looking straight up,
  // where a division would fail.
  _model.cameraElevation = std::atan2(dir.Y(), std::sqrt(dir.X() * dir.X() + dir.Z() * dir.Z()));

  const RString cartridgeName = MemberText(cls, "cartridgePos");
  const RString velocityName = MemberText(cls, "cartridgeVel");
  _model.cartridgeOutPosIndex = model->PointIndex(memory, WeaponText(cartridgeName));
  _model.cartridgeOutEndIndex = model->PointIndex(memory, WeaponText(velocityName));
  _model.cartridgePos = model->NamedPointPosition(memory, WeaponText(cartridgeName));
  // The second point sets direction and speed by its offset from the first: 0.04 away gives a
  // speed of 2. It therefore needs cartridgePos from the line before.
  _model.cartridgeVel =
      (model->NamedPointPosition(memory, WeaponText(velocityName)) - _model.cartridgePos) * MuzzleCartridgeVelocityScale;
}

void MuzzleType::DeinitShape() {
  ReleaseOpticsModel();
  // Only textures and sections are given up; sizes, fade and colours stay until InitShape reads
  // them again.
  for (WeaponCursor *cursor : {&_cursor, &_cursorAim}) {
    cursor->texture.Free();
    cursor->sections.Clear();
  }
}

void MuzzleType::ReleaseOpticsModel() {
  // The handler has to go before the reference does: the shape may live on through other
  // references and would call a muzzle that no longer listens or exists. The test makes the call
  // harmless when no model was ever set, as on the first InitShape.
  if (_opticsModel && _opticsModel->HasLoadHandler(this)) _opticsModel->RemoveLoadHandler(this);
  _opticsModel.Free();
}

void MuzzleType::LODShapeLoaded(LODShape *shape) {
  if (!shape) return;
  if (shape->NLevels() > 0) {
    // Holds level 0 while its textures are marked. The lock is tested because the level may not be
    // available, in which case only the flag is set.
    ShapeUsedLock lock(shape, 0);
    if (lock) lock->SetTexturesUsage();
    shape->AddFlags(MuzzleOpticsFlag);
  }
  const RString fire = MemberText(_parClass, "selectionFireAnim");
  // The selection must be named before ShapeLoaded binds it in the separate levels.
  _opticsFireAnimation.SetSelection(WeaponText(fire), "");
}

void MuzzleType::ShapeLoaded(LODShape *shape, int level) { _opticsFireAnimation.InitLevel(shape, level); }

void MuzzleType::ShapeUnloaded(LODShape *shape, int level) { _opticsFireAnimation.DeinitLevel(shape, level); }

// The base part goes first and handles the model, points and ordinary cursors; a laser only adds
// the cursor for when it is on.
void MuzzleTypeLaser::InitShape(WeaponType *weapon) {
  MuzzleType::InitShape(weapon);
  const RString cursor = MemberText(_parClass, "cursorAimOn");
  if (!cursor.IsEmpty()) LoadWeaponCursor(_cursorAimOn, cursor.Data());
}

void MuzzleTypeLaser::DeinitShape() {
  MuzzleType::DeinitShape();
  _cursorAimOn.texture.Free();
}

// ---- weapon model data ------------------------------------------------------------------

WeaponObject *WeaponType::GetObject() const { return _object.GetRef(); }

LODShapeWithShadow *WeaponType::GetModel() const { return _object ? _object->GetShape() : nullptr; }

void WeaponType::ShapeAddRef() {
  // Counts users, and only the step from 0 to 1 goes on to load; later calls share the model
  // already there.
  if (_shapeRef++ > 0) return;
  _object.Free();
  const RString model = _parClass ? MemberText(_parClass, "model") : RString();
  if (!model.IsEmpty()) {
    Ref<LODShapeWithShadow> shape = GShapes().New(NormalizeModelName(model).Data(), WeaponModelLoadFlags);
    _object = new WeaponObject(shape, new EntityPlainType(shape), CreateObjectId());
  }
  // The handler hears at once of the model and of its loaded levels.
  if (LODShapeWithShadow *shape = GetModel()) shape->AddLoadHandler(this);
  else LODShapeLoaded(nullptr);
}

void WeaponType::ShapeRelease() {
  // A surplus release is reported and ignored, so the count can't fall below 0 and stop matching
  // the real number of users.
  if (_shapeRef <= 0) {
    LogReportLine("WeaponType %s: shape released without a user", WeaponText(_name));
    return;
  }
  if (--_shapeRef > 0) return;
  // The model is reached through _object, so the handler must be removed before the object is
  // freed.
  if (LODShapeWithShadow *shape = GetModel()) shape->RemoveLoadHandler(this);
  else LODShapeUnloaded(nullptr);
  _object.Free();
}

void WeaponType::LODShapeLoaded(LODShape *shape) {
  if (shape) {
    // 1. The points keep their modelled coordinates.
    shape->_autoCenter = false;
    // Points named in the config are used together with the model's own coordinates, so shifting
    // the model to its centre would move them apart.
    shape->AutoCenter(false);
    // 2. The fire textures.
    const RString fire = MemberText(_parClass, "selectionFireAnim");
    _fireAnimation.SetSelection(WeaponText(fire), "");
    // 3. The animation kind, and the skeleton bound while the data is.
    if (shape->GetSkeletonName().Data() && *shape->GetSkeletonName().Data()) {
      shape->_animationType = 2;
      // Taken only once however often the model is reported, so that it pairs with the single
      // release in LODShapeUnloaded.
      if (!_boundSkeleton) _boundSkeleton = shape->GetSkeleton();
    } else {
      shape->_animationType = 0;
    }
    // 4. and 5. The animations and their sources.
    AnimationHolder *own = shape->GetAnimationHolder();
    // Animations stored in the model win: those of the config class are loaded only when the model
    // brings none.
    if (ParamEntryPtr animations = _parClass ? _parClass->FindEntry("Animations") : ParamEntryPtr();
        animations && animations->IsClass() && !own)
      _animations.LoadAnimations(shape, *animations);
    // Needs the animations to be loaded already, and must be given the same holder that
    // PrepareShapeDrawMatrices picks, or sources and bones would not match.
    _animSources.Init(*this, own ? *own : _animations);
  }
  // 6. The muzzles, also without a model.
  for (const Ref<MuzzleType> &muzzle : _muzzles) muzzle->InitShape(this);
}

void WeaponType::LODShapeUnloaded(LODShape *shape) {
  for (const Ref<MuzzleType> &muzzle : _muzzles) muzzle->DeinitShape();
  // The fire textures were unbound level by level before.
  if (!shape) return;
  _animations.Clear();
  _animSources.Clear();
  // The skeleton is given back through the shape that handed it out, so this can't be done on the
  // path without a model.
  if (_boundSkeleton) shape->ReleaseSkeleton(_boundSkeleton);
  _boundSkeleton = nullptr;
}

void WeaponType::ShapeLoaded(LODShape *shape, int level) {
  _fireAnimation.InitLevel(shape, level);
  // Animations the model owns are not this type's to bind, and without a skeleton there are no
  // bones to bind them to.
  if (!shape->GetAnimationHolder() && shape->_skeleton) _animations.InitLevel(shape, level);
}

void WeaponType::ShapeUnloaded(LODShape *shape, int level) {
  _fireAnimation.DeinitLevel(shape, level);
  // The same condition as in ShapeLoaded, so that a level is unbound exactly when it was bound.
  // Change both together.
  if (!shape->GetAnimationHolder() && shape->_skeleton) _animations.DeinitLevel(shape, level);
}

Ref<AnimationSource> WeaponType::CreateAnimationSource(const AnimationType *type, const char *source) {
  const char *name = source ? source : "";
  // The slot sources are tried first, so a common source of the same name would be hidden by them.
  for (const auto &row : WeaponSlotSources)
    if (stricmp(row.name, name) == 0)
      return AnimationSourceMemberFunc::Create(std::make_unique<WeaponSlotValue>(row.function));
  if (Ref<AnimationSource> common = AnimatedType::CreateAnimationSource(type, name)) return common;
  LogReportLine("%s - unknown animation source %s", type ? WeaponText(RString(type->GetName().Data())) : "", name);
  // An unknown name still gives a working source driven by time, so the caller doesn't get null
  // after the report.
  return new AnimationSourceTime(RStringB("time"));
}

bool WeaponType::PrepareShapeDrawMatrices(SkinMatrices &matrices, const LODShape *shape, int level,
                                          const WeaponObject &object) const {
  if (!shape || level < 0 || level >= shape->NLevels()) return false;
  const Shape *levelShape = shape->LevelShape(level);
  // Matrices are per bone of this level's own subset of the skeleton, not per bone of the whole
  // skeleton. A level without a shape gives 0 of them.
  const int slots = levelShape ? levelShape->SubSkeleton().Size() : 0;
  matrices.Resize(slots);
  // Bones that no animation touches must stay where they were modelled, which the identity
  // ensures.
  for (int i = 0; i < slots; ++i) matrices[i] = MIdentity;
  const AnimationHolder *own = shape->GetAnimationHolder();
  // The object is handed to the sources, where WeaponSlotValue finds the slot it is drawn with;
  // this is how two weapons of one type get different phases.
  return AnimatedType::PrepareBoneMatrices(_animSources, matrices, shape, level, &object, own ? *own : _animations);
}

// ---- magazine slots ---------------------------------------------------------------------

MagazineSlot::MagazineSlot() = default;
MagazineSlot::~MagazineSlot() = default;

namespace {

// Holds the reload state within 0 to 1, so 1.3 counts as 1 and -0.2 as 0, because the animations
// take it as a phase.
float SlotReload(const Magazine &magazine) { return std::min(std::max(magazine._reload, 0.0f), 1.0f); }

} // namespace

float MagazineSlot::GetRevolvingPhase() const {
  // A type without rounds would divide by 0 and its phase would reach the
  // bone matrices as infinity or NaN.
  const MagazineType *type = _magazine ? _magazine->GetType() : nullptr;
  if (!type || type->GetMaxAmmo() <= 0) return 0;
  // The reload state counts as part of a round: 4 rounds of 6 with reload 0.5 give 4.5 / 6 = 0.75.
  // Five rounds with reload 1 give the same 1.0 as six with reload 0, so trading a round for a
  // full reload causes no jump.
  return (SlotReload(*_magazine) + float(_magazine->GetAmmo())) / float(type->GetMaxAmmo());
}

float MagazineSlot::GetReloadPhase() const { return _magazine ? SlotReload(*_magazine) : 0.0f; }

float MagazineSlot::GetReloadMagazinePhase() const {
  // A total of 0 or less means there is no reload time to divide by, and the phase rests at 0.
  if (!_magazine || _magazine->_reloadMagazineTotal <= 0) return 0;
  // The share of the total still held in _reloadMagazine: 1.5 of 3 gives 0.5. Only the upper side
  // is capped.
  return std::min(_magazine->_reloadMagazine / _magazine->_reloadMagazineTotal, 1.0f);
}

// Empty means a magazine is in place and has no rounds; a slot without a magazine gives 0, so the
// two look different to the animation.
float MagazineSlot::GetIsEmptyPhase() const { return _magazine && _magazine->GetAmmo() <= 0 ? 1.0f : 0.0f; }
