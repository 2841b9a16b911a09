/*
 * Fills an AI entity type from its configuration class and ties the result to its model. Load
 * reads the plain values, cargo, weapons and sounds; InitShape then resolves what needs the model
 * (supply point, marker lights, hidden selections, reflectors) together with the default event
 * handlers and user actions. InitShapeLevel and DeinitShapeLevel bind and release the named
 * sections one detail level at a time. Load has to come before InitShape, which uses the armour
 * and the supply members read there. The query methods work on the stored fields, and the sound
 * lookups return pointers or references into the type's own arrays.
 */
#include "lib/Entities/entityAIType.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "El/Math/random.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/Landscape/landscape.hpp"

namespace {

// ---- members read directly: a missing one reports "No entry '%s'." and
// reads as 0, false or empty ----

ParamEntryPtr AITypeMember(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = cls >> name;
  // A null entry and an error entry both become a null pointer, so the readers below need a single
  // test.
  return member && !member->IsError() ? member : ParamEntryPtr();
}

float AITypeFloat(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = AITypeMember(cls, name);
  return member ? member->GetFloat() : 0.0f;
}

// Rounded to the nearest integer where the value is a number.
int AITypeInt(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = AITypeMember(cls, name);
  return member ? member->GetInt() : 0;
}

// Any number that is not zero is true.
bool AITypeBool(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = AITypeMember(cls, name);
  // Compared as a float on purpose: 0.3 is true here, while AITypeInt would round it to 0.
  return member && member->GetFloat() != 0.0f;
}

RString AITypeText(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = AITypeMember(cls, name);
  return member ? member->GetValue() : RString();
}

// Items 0, 1 and 2 of an array member.
void AITypeFloats3(const ParamEntry &cls, const char *name, float out[3]) {
  ParamEntryPtr member = AITypeMember(cls, name);
  for (int i = 0; i < 3; ++i) out[i] = member ? (*member)[i].GetFloat() : 0.0f;
}

Vector3P AITypeVector(const ParamEntry &cls, const char *name) {
  float v[3];
  AITypeFloats3(cls, name, v);
  return Vector3P(v[0], v[1], v[2]);
}

// A bool looked up without an error: false when the member is absent.
bool AITypeOptionalBool(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = cls.FindEntry(name);
  // A class of that name counts as absent, since it has no number to read.
  return member && !member->IsClass() && member->GetFloat() != 0.0f;
}

// A picture name: the member of CfgVehicleIcons of that name stands for it
// when there is one; the texture of the normalised name, none for an empty
// name.
Ref<Texture> AITypePicture(const RString &name) {
  if (name.IsEmpty()) return Ref<Texture>();
  RString normal = NormalizeTextureName(FindVehicleIcon(name));
  // Tested a second time because the icon entry found for a non-empty name may itself hold an
  // empty text.
  if (normal.IsEmpty()) return Ref<Texture>();
  return GlobLoadTexture(normal.Data());
}

// The group of that name (compared without case), appended when new.
NamedSoundGroup &AITypeGroup(AutoArray<NamedSoundGroup> &groups, const RStringB &name) {
  for (NamedSoundGroup &group : groups)
    if (stricmp(group.name.Data(), name.Data()) == 0) return group;
  NamedSoundGroup group;
  group.name = name;
  // The reference points into the array, so it may be used only until the next group is added.
  return groups[groups.Add(std::move(group))];
}

// The number of entries of an array item; 0 for a plain value.
int AITypeItemCount(const IParamArrayValue &item) { return item.IsArrayValue() ? item.GetItemCount() : 0; }

// A [group name, sound array] item appended to its group; the sound read.
const SoundPars &AITypeAddNamedSound(AutoArray<NamedSoundGroup> &groups, const IParamArrayValue &item) {
  // The item must have two entries, which the callers check first; both are dereferenced here
  // without a test.
  NamedSoundGroup &group = AITypeGroup(groups, item[0]->GetValueInterned());
  SoundPars pars;
  (void)LoadSoundPars(pars, *item[1]);
  // The result refers to the stored copy inside the group. A caller has to read it before another
  // sound is added, as the storage may move then.
  return group.sounds[group.sounds.Add(std::move(pars))];
}

// Run once a list is complete: the inner arrays are cut to their size first, then the outer one.
void AITypeCompactGroups(AutoArray<NamedSoundGroup> &groups) {
  for (NamedSoundGroup &group : groups) group.sounds.Realloc(group.sounds.Size());
  groups.Realloc(groups.Size());
}

// "SoundGear" or "SoundEquipment": one list per array member, of its
// [group name, sound array] items; other items are skipped.
void AITypeLoadGroupLists(AutoArray<NamedSoundGroupList> &lists, const ParamEntry &cls, const char *name) {
  lists.Clear();
  // Read with the reporting operator, so a missing class is reported, and the list simply stays
  // empty.
  ParamEntryPtr entry = cls >> name;
  if (!entry || !entry->IsClass()) return;
  for (int i = 0; i < entry->GetEntryCount(); ++i) {
    ParamEntryPtr member = entry->GetEntry(i);
    if (!member || !member->IsArray()) continue;
    NamedSoundGroupList list;
    list.name = member->GetName();
    for (int j = 0; j < member->GetSize(); ++j) {
      const IParamArrayValue &item = (*member)[j];
      // Items of another length are dropped silently here, unlike in SoundEnvironExt, where they
      // are loaded as plain sounds.
      if (AITypeItemCount(item) == 2) (void)AITypeAddNamedSound(list.groups, item);
    }
    AITypeCompactGroups(list.groups);
    // Added even when no item qualified: a lookup then finds the list by name but no group in it.
    lists.Add(std::move(list));
  }
  lists.Realloc(lists.Size());
}

// The table of the twelve field kinds.
constexpr float FieldKindCosts[12] = {1.0f, 3.0f, 3.0f, 3.0f, 1e30f, 1e30f, 0.5f, 1e30f, 1e30f, 1e30f, 1e30f, 0.5f};

} // namespace

EntityAIType::EntityAIType(const ParamEntryPtr &cls) : EntityType(cls) {}

// Gives back one count for each event this type still holds a text for. Without it
// EntityEventHolders would go on reporting holders for events that nobody handles, and the quick
// handler test would lose its use.
EntityAIType::~EntityAIType() { EntityEventHolders::RemoveTypeAll(_defaultHandlerEvents); }

// Stores the text and keeps the holder count in step with it. The count moves only when the event
// changes between having a text and having none. For EEHit (value 1, bit 2), setting "a" adds one
// holder, replacing it by "b" changes nothing, and setting an empty text removes the holder. The
// event must be 0 to 30, as it is both the array index and the shift.
void EntityAIType::SetDefaultEventHandler(int event, const RString &text) {
  _defaultEventHandlers[event] = text;
  const RStringData *data = text.GetRef();
  const uint32_t bit = 1u << event;
  // A string without data and one with an empty text both mean that there is no handler.
  if (data && data->Text()[0] != 0) {
    // Already counted: a second AddType could not be undone, because the bit lets the destructor
    // remove one only.
    if (_defaultHandlerEvents & bit) return;
    _defaultHandlerEvents |= bit;
    EntityEventHolders::AddType(event);
  } else if (_defaultHandlerEvents & bit) {
    _defaultHandlerEvents &= ~bit;
    EntityEventHolders::RemoveType(event);
  }
}

namespace {
// The strings of an array member of the class.
void AITypeWords(const ParamEntry &cls, const char *name, AutoArray<RString> &out) {
  // Cleared before the early return, so an absent member also removes the words of an earlier
  // load.
  out.Clear();
  ParamEntryPtr member = cls.FindEntry(name);
  if (!member || !member->IsArray()) return;
  for (int i = 0; i < member->GetSize(); ++i) out.Add(RString((*member)[i].GetValueRaw().Data()));
}
} // namespace

// Every member here is optional and looked up without a report. A class or an array in place of a
// text gives an empty text.
void EntityAIType::LoadSpeech(const ParamEntry &cls) {
  AITypeWords(cls, "speechSingular", _speech.singular);
  AITypeWords(cls, "speechPlural", _speech.plural);
  ParamEntryPtr singular = cls.FindEntry("textSingular");
  _textSingular = singular && !singular->IsClass() && !singular->IsArray() ? singular->GetValue() : RString();
  ParamEntryPtr plural = cls.FindEntry("textPlural");
  _textPlural = plural && !plural->IsClass() && !plural->IsArray() ? plural->GetValue() : RString();
  // Emptied before the class is looked for, so a type loaded again without variants keeps none of
  // the old ones.
  _speechVariants.Clear();
  ParamEntryPtr variants = cls.FindEntry("SpeechVariants");
  if (!variants || !variants->IsClass()) return;
  for (int i = 0; i < variants->GetEntryCount(); ++i) {
    ParamEntryPtr entry = variants->GetEntry(i);
    if (!entry || !entry->IsClass()) continue;
    SpeechVariant variant;
    variant.name = RString(entry->GetName().Data());
    AITypeWords(*entry, "speechSingular", variant.words.singular);
    AITypeWords(*entry, "speechPlural", variant.words.plural);
    _speechVariants.Add(variant);
  }
}

// The first variant of that name wins, compared without case; a null or unknown name gives the
// type's own words. The fallback covers the whole set: a variant that defines only its singular
// words returns an empty plural list, not the type's plural. The reference is good until the
// speech is loaded again.
const EntityAIType::SpeechWords &EntityAIType::GetSpeechWords(const char *variant) const {
  for (int i = 0; variant && i < _speechVariants.Size(); ++i)
    if (_speechVariants[i].name.Data() && stricmp(_speechVariants[i].name.Data(), variant) == 0)
      return _speechVariants[i].words;
  return _speech;
}

void EntityAIType::Load(const ParamEntryPtr &clsPtr, const char *shapeName) {
  // Opened before the base class loads, so that errors raised there also count in the summary at
  // the end.
  ErrorCapture capture;
  EntityType::Load(clsPtr, shapeName);
  const ParamEntry &cls = *clsPtr;

  _accuracy = AITypeFloat(cls, "accuracy");
  _camouflage = AITypeFloat(cls, "camouflage");
  _audible = AITypeFloat(cls, "audible");
  _displayName = AITypeText(cls, "displayName");
  // The short name is optional: when it is absent or a class, the full name read just above stands
  // in, which is why the full name must be read first.
  if (ParamEntryPtr shortName = cls.FindEntry("displayNameShort"); shortName && !shortName->IsClass())
    _displayNameShort = shortName->GetValue();
  else
    _displayNameShort = _displayName;
  _weaponSlots = AITypeInt(cls, "weaponSlots");
  _nightLights[0] = AITypeFloat(cls, "spotableNightLightsOff");
  _nightLights[1] = AITypeFloat(cls, "spotableNightLightsOn");
  _nightLights[2] = AITypeFloat(cls, "visibleNightLightsOff");
  _nightLights[3] = AITypeFloat(cls, "visibleNightLightsOn");
  _nameSound = AITypeText(cls, "nameSound");
  LoadSpeech(cls);
  _side = AITypeInt(cls, "side");
  _destrType = AITypeInt(cls, "destrType");
  _picture = AITypePicture(AITypeText(cls, "picture"));
  _portrait = AITypePicture(AITypeText(cls, "portrait"));
  _icon = AITypePicture(AITypeText(cls, "icon"));
  _cost = AITypeFloat(cls, "cost");
  _fuelCapacity = AITypeFloat(cls, "fuelCapacity");
  _armor = AITypeFloat(cls, "armor");
  _damageResistance = AITypeFloat(cls, "damageResistance");
  _extCameraPosition = AITypeVector(cls, "extCameraPosition");
  _groupCameraPosition = AITypeVector(cls, "groupCameraPosition");
  _maxSpeed = AITypeFloat(cls, "maxSpeed");
  _limitedSpeedCoef = AITypeFloat(cls, "limitedSpeedCoef");
  _secondaryExplosion = AITypeFloat(cls, "secondaryExplosion");
  _sensitivity = AITypeFloat(cls, "sensitivity");
  _sensitivityEar = AITypeFloat(cls, "sensitivityEar");
  _brakeDistance = AITypeFloat(cls, "brakeDistance");
  _precision = AITypeFloat(cls, "precision");
  _formationX = AITypeFloat(cls, "formationX");
  _formationZ = AITypeFloat(cls, "formationZ");
  _formationTime = AITypeFloat(cls, "formationTime");
  _steerAheadSimul = AITypeFloat(cls, "steerAheadSimul");
  _steerAheadPlan = AITypeFloat(cls, "steerAheadPlan");
  _viewPilot.Load(*(cls >> "ViewPilot"));
  _headLimits.Load(*(cls >> "HeadLimits"));
  _predictTurnSimul = AITypeFloat(cls, "predictTurnSimul");
  _predictTurnPlan = AITypeFloat(cls, "predictTurnPlan");
  _minFireTime = AITypeFloat(cls, "minFireTime");
  _enableWatch = AITypeBool(cls, "enableWatch");
  _enableRadio = AITypeBool(cls, "enableRadio");

  // Armour of 1e-10 or less would give an infinite inverse or logarithm, so fixed values replace
  // them. Armour 50 gives an inverse of 0.02 and a natural logarithm of about 3.91.
  if (_armor > 1e-10f) {
    _invArmor = 1.0f / _armor;
    _logArmor = std::log(_armor);
  } else {
    _invArmor = 1e10f;
    _logArmor = 25.0f;
  }
  // A formation time of 5 gives 0.2; zero or a negative time gives the large constant instead of a
  // division by zero.
  _invFormationTime = _formationTime > 0 ? 1.0f / _formationTime : 1e10f;

  _transportFuel = AITypeFloat(cls, "transportFuel");
  _transportRepair = AITypeFloat(cls, "transportRepair");
  _transportAmmo = AITypeFloat(cls, "transportAmmo");
  _transportMaxWeapons = AITypeInt(cls, "transportMaxWeapons");
  _transportMaxMagazines = AITypeInt(cls, "transportMaxMagazines");
  // Emptied first, so loading the type again replaces the cargo instead of adding to it.
  _transportWeapons.Clear();
  if (ParamEntryPtr weapons = cls >> "TransportWeapons"; weapons && weapons->IsClass()) {
    for (int i = 0; i < weapons->GetEntryCount(); ++i) {
      ParamEntryPtr item = weapons->GetEntry(i);
      if (!item || !item->IsClass()) continue;
      WeaponCargoItem cargo;
      cargo.type = WeaponTypes().New(AITypeText(*item, "weapon").Data());
      cargo.count = AITypeInt(*item, "count");
      // An entry with a count of 0 is kept in the list; CanCarryCargo is what passes over it.
      _transportWeapons.Add(std::move(cargo));
    }
  }
  _transportMagazines.Clear();
  if (ParamEntryPtr magazines = cls >> "TransportMagazines"; magazines && magazines->IsClass()) {
    for (int i = 0; i < magazines->GetEntryCount(); ++i) {
      ParamEntryPtr item = magazines->GetEntry(i);
      if (!item || !item->IsClass()) continue;
      MagazineCargoItem cargo;
      cargo.type = MagazineTypes().New(AITypeText(*item, "magazine").Data());
      cargo.count = AITypeInt(*item, "count");
      _transportMagazines.Add(std::move(cargo));
    }
  }

  // Seconds per metre at full speed, as the speed is in km/h: 72 km/h is 20 m/s, and 3.6 / 72 =
  // 0.05. GetCostEstimate builds on this value. A type that cannot move gets a huge time rather
  // than an infinite one.
  _invMaxSpeed = _maxSpeed > 0 ? 3.6f / _maxSpeed : 1e10f;

  _flags[FlagAlwaysTarget] = AITypeBool(cls, "alwaysTarget");
  _flags[FlagIrTarget] = AITypeBool(cls, "irTarget");
  // The single older member wins over the three newer ones, which are then not read at all. Its
  // value serves as both the lowest and the highest range, with a factor of 1.
  if (ParamEntryPtr old = cls.FindEntry("irScanRange"); !old) {
    _irScanToEyeFactor = AITypeFloat(cls, "irScanToEyeFactor");
    _irScanRangeMin = AITypeFloat(cls, "irScanRangeMin");
    _irScanRangeMax = AITypeFloat(cls, "irScanRangeMax");
  } else {
    LogDebugLine("Old irScanRange used in %s", GetName().Data());
    _irScanRangeMin = _irScanRangeMax = AITypeFloat(cls, "irScanRange");
    _irScanToEyeFactor = 1.0f;
  }

  _flags[FlagIrScanGround] = AITypeBool(cls, "irScanGround");
  _flags[FlagNightVision] = AITypeBool(cls, "nightVision");
  _flags[FlagLaserScanner] = AITypeBool(cls, "laserScanner");
  _flags[FlagLaserTarget] = AITypeBool(cls, "laserTarget");
  _commanderCanSee = AITypeInt(cls, "commanderCanSee");
  _driverCanSee = AITypeInt(cls, "driverCanSee");
  _gunnerCanSee = AITypeInt(cls, "gunnerCanSee");
  _flags[FlagAttendant] = AITypeBool(cls, "attendant");
  _flags[FlagPreferRoads] = AITypeBool(cls, "preferRoads");
  _unitInfoType.Clear();
  // Both forms end up in the same list: an array gives one name per item, and a single text gives
  // a list of one.
  if (ParamEntryPtr info = AITypeMember(cls, "unitInfoType")) {
    if (info->IsArray()) {
      for (int i = 0; i < info->GetSize(); ++i) _unitInfoType.Add((*info)[i].GetValueInterned());
    } else if (!info->IsClass()) {
      _unitInfoType.Add(info->GetValueInterned());
    }
  }
  _flags[FlagHideUnitInfo] = AITypeBool(cls, "hideUnitInfo");

  // The read order differs from the order the sounds are kept in.
  static const struct {
    const char *key;
    SoundSlot slot;
  } soundKeys[SoundSlotCount] = {
      {"soundEngine", SoundEngine},         {"soundEnviron", SoundEnviron},
      {"soundDammage", SoundDammage},       {"soundCrash", SoundCrash},
      {"soundLandCrash", SoundLandCrash},   {"soundWaterCrash", SoundWaterCrash},
      {"soundGetIn", SoundGetIn},           {"soundGetOut", SoundGetOut},
      {"soundServo", SoundServo},           {"soundEngineOnInt", SoundEngineOnInt},
      {"soundEngineOffInt", SoundEngineOffInt}, {"soundEngineOnExt", SoundEngineOnExt},
      {"soundEngineOffExt", SoundEngineOffExt},
  };
  // The table ties each key to its slot, so its rows may be reordered freely, but it must keep one
  // row per slot or that slot is not loaded.
  for (const auto &sound : soundKeys) {
    // Reset first, because the result of the load is ignored: a sound that cannot be read must not
    // keep values from an earlier load.
    _sounds[sound.slot] = SoundPars();
    (void)LoadSoundPars(_sounds[sound.slot], *(cls >> sound.key));
  }

  static const struct {
    const char *key;
    CrashSet set;
  } crashKeys[CrashSetCount] = {
      {"soundWoodCrash", CrashWood}, {"soundBuildingCrash", CrashBuilding}, {"soundArmorCrash", CrashArmor}};
  for (const auto &crash : crashKeys) {
    _crashSounds[crash.set].Clear();
    // Optional: an absent key leaves the set empty without a report.
    if (cls.FindEntry(crash.key)) LoadSoundProbabArray(_crashSounds[crash.set], clsPtr, crash.key);
  }

  // The loudest volume among soundEnviron and the SoundEnvironExt sounds, counting only sounds
  // that have a name. With soundEnviron at 0.5, an unnamed sound at 0.9 and a named one at 0.7,
  // the result is 0.7.
  _maxEnvironVolume = 0;
  if (!_sounds[SoundEnviron].name.IsEmpty()) _maxEnvironVolume = _sounds[SoundEnviron].vol;
  auto raiseEnvironVolume = [this](const SoundPars &pars) {
    if (!pars.name.IsEmpty() && pars.vol > _maxEnvironVolume) _maxEnvironVolume = pars.vol;
  };
  _environSounds.Clear();
  if (ParamEntryPtr environ = cls >> "SoundEnvironExt"; environ && environ->IsClass()) {
    for (int i = 0; i < environ->GetEntryCount(); ++i) {
      ParamEntryPtr member = environ->GetEntry(i);
      if (!member) continue;
      EnvironSoundRecord record;
      record.name = member->GetName();
      // A member that is no array still makes a record, only without sounds. GetEnvironSound finds
      // such a record by name and then falls back to soundEnviron.
      const int items = member->IsArray() ? member->GetSize() : 0;
      for (int j = 0; j < items; ++j) {
        const IParamArrayValue &item = (*member)[j];
        const int entries = AITypeItemCount(item);
        // The length decides the form: two entries are a group name with its sound array, anything
        // else is taken as a plain sound of the record.
        if (entries == 2) {
          raiseEnvironVolume(AITypeAddNamedSound(record.groups, item));
          continue;
        }
        // The report does not skip the item: it is still handed to the loader and added below. A
        // plain value counts as 0 entries.
        if (entries != 4)
          LogReportLine("4 items expected in %s, got %d", environ->GetContext(member->GetName().Data()).Data(),
                        entries);
        SoundPars pars;
        (void)LoadSoundPars(pars, item);
        // Must come before the move below, which may leave the name empty and so keep the sound
        // out of the maximum.
        raiseEnvironVolume(pars);
        record.sounds.Add(std::move(pars));
      }
      AITypeCompactGroups(record.groups);
      record.sounds.Realloc(record.sounds.Size());
      _environSounds.Add(std::move(record));
    }
  }
  _environSounds.Realloc(_environSounds.Size());

  AITypeLoadGroupLists(_gearSounds, cls, "SoundGear");
  AITypeLoadGroupLists(_equipmentSounds, cls, "SoundEquipment");

  LoadTypeWeapons(cls);

  AITypeFloats3(cls, "threat", _threat);
  _kind = AITypeInt(cls, "type");

  _forceSupply = AITypeOptionalBool(cls, "forceSupply");
  _showWeaponCargo = AITypeOptionalBool(cls, "showWeaponCargo");

  // Only a starting value: InitShapeLevel sets the point when the pilot's view level is
  // initialised.
  _damagePoint = Vector3P(0, 0, 0);
  _mountedReversed = AITypeBool(cls, "reversed");
  _reversed = _mountedReversed;

  bool failed = false;
  // Taking an error out of the capture passes its ownership to this loop, which deletes it.
  // However many there were, one summary line is written, and the values read so far stay in
  // place.
  while (ErrorInfo *info = capture.TakeNewest()) {
    delete info;
    failed = true;
  }
  if (failed) LogDebugLine("Error loading EntityAIType %s", cls.GetContext().Data());
}

// Both members are read with a report when missing, and a list whose member is not an array ends
// up empty. The order of the configuration is kept and repeated names stay repeated.
void EntityAIType::LoadTypeWeapons(const ParamEntry &cls) {
  _weapons.Clear();
  if (ParamEntryPtr weapons = AITypeMember(cls, "weapons"); weapons && weapons->IsArray())
    for (int i = 0; i < weapons->GetSize(); ++i)
      _weapons.Add(WeaponTypes().New((*weapons)[i].GetValueInterned().Data()));
  _magazines.Clear();
  if (ParamEntryPtr magazines = AITypeMember(cls, "magazines"); magazines && magazines->IsArray())
    for (int i = 0; i < magazines->GetSize(); ++i)
      _magazines.Add(MagazineTypes().New((*magazines)[i].GetValueInterned().Data()));
  _magazines.Realloc(_magazines.Size());
}

// Any one source is enough: fuel, repair or ammunition to hand out, an attendant, room for cargo,
// or the configuration's forceSupply. InitShape asks this before it moves a supply point, so the
// cargo and transport fields must be loaded by then.
bool EntityAIType::IsSupplier() const {
  if (_transportFuel > 0 || _transportRepair > 0 || _transportAmmo > 0) return true;
  if (_flags[FlagAttendant]) return true;
  return CanCarryCargo() || _forceSupply;
}

// True with room for weapons or magazines, and also without any room when the type lists at least
// one item with a positive count.
bool EntityAIType::CanCarryCargo() const {
  if (_transportMaxWeapons > 0 || _transportMaxMagazines > 0) return true;
  for (const WeaponCargoItem &item : _transportWeapons)
    if (item.count > 0) return true;
  for (const MagazineCargoItem &item : _transportMagazines)
    if (item.count > 0) return true;
  return false;
}

FieldFactors EntityAIType::GetScaledFieldFactors(int level) const {
  // Kind 6 costs 0.5 in the table, so both factors come out as 0.5 x 0.7 = 0.35.
  const FieldFactors kind6 = GetFieldKindFactors(6, level);
  return FieldFactors(kind6.first * 0.7f, kind6.second * 0.7f);
}

FieldFactors EntityAIType::GetFieldKindFactors(int kind, int level) const {
  // A kind outside the table is impassable rather than read beside it.
  const float t = kind >= 0 && kind < 12 ? FieldKindCosts[kind] : 1e30f;
  // Both factors are the same here, and the level does not change them. A cost of 1e30 marks a
  // kind as impassable; GetCostEstimate recognises such values by their size.
  return FieldFactors(t, t);
}

// The estimated cost of a distance over one kind of ground. Impassable ground would make any sum
// useless, so a cost per metre above 1e20 is replaced by twice the time at full speed. At 72 km/h
// that is 0.1 per metre, or 10 for 100 metres.
float EntityAIType::GetCostEstimate(uint32_t geography, float distance, int level) const {
  float cost = GetFieldCost(geography, level) * GetBaseCost(geography, false, true);
  if (cost > 1e20f) cost = 2 * _invMaxSpeed;
  return cost * distance;
}

void EntityAIType::GetFieldSizeRange(float speed, float &minimum, float &maximum) const {
  const float grid = GLandscape ? GLandscape->GetLandGrid() : Landscape::DefaultLandGrid;
  // Half and one and a half times a 32nd of the land grid: a grid of 64 gives 1 to 3. The speed
  // has no influence here, and without a landscape the default grid is used.
  minimum = grid / 32 * 0.5f;
  maximum = grid / 32 * 1.5f;
}

// ---- model data ----

namespace {

// The resolution of the level the pilot sees the entity's inside in.
constexpr float PilotViewResolution = 1100.0f;

void AITypeSectionInitLevel(AnimationSection &section, const LODShape *model, int level) {
  section.InitLevel(model, level);
}

// A string member looked up without an error: empty when absent.
RString AITypeOptionalText(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = cls.FindEntry(name);
  return member && !member->IsClass() ? member->GetValue() : RString();
}

float AITypeOptionalFloat(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = cls.FindEntry(name);
  return member && !member->IsClass() ? member->GetFloat() : 0.0f;
}

// The items of an array member read directly; none when it is not an array.
AutoArray<RString> AITypeTexts(const ParamEntry &cls, const char *name) {
  AutoArray<RString> texts;
  if (ParamEntryPtr member = AITypeMember(cls, name); member && member->IsArray())
    for (int i = 0; i < member->GetSize(); ++i) texts.Add(RString((*member)[i].GetValueRaw().Data()));
  return texts;
}

Color AITypePackedColor(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = AITypeMember(cls, name);
  // A missing member is reported and gives the colour of a default packed value.
  return UnpackColor(member ? GetPackedColor(*member) : PackedColor());
}

// The position of a memory point of the model; the origin without a model
// or without the point.
Vector3P AITypeMemoryPosition(const LODShape *model, const RString &name) {
  if (!model || name.IsEmpty() || !model->HasMemoryPoint(name.Data())) return Vector3P(0, 0, 0);
  return model->MemoryPoint(name.Data());
}

} // namespace

// Counts reflectors, not groups: groups of two and one give 3. A reflector named in two groups
// counts twice, because LoadReflectors creates one object per mention.
int EntityAIType::GetReflectorCount() const {
  int count = 0;
  for (const ReflectorGroup &group : _aggReflectors) count += group.Size();
  return count;
}

// Reads the members that depend on the model, after the base class has set up its share. The model
// may be null: handlers, user actions and reflectors are still loaded, while supply point and
// hidden selections get their values for no model.
void EntityAIType::InitShape() {
  EntityType::InitShape();
  LODShape *model = ModelInUse();
  // An empty class stands in when the type has no configuration entry, so the readers below give
  // empty texts and zeros instead of following a null pointer.
  static const ParamClass NoClass;
  const ParamEntry &cls = HasParamEntry() ? *_par : static_cast<const ParamEntry &>(NoClass);

  RString fireAnim = AITypeText(cls, "selectionFireAnim");
  // Only the selection names are set here; InitShapeLevel finds the matching parts in each level,
  // so the names have to be in place before any level is initialised.
  _fireAnim.SetSelection(fireAnim.Data(), "");
  RString clan = AITypeText(cls, "selectionClan");
  _clanSection.SetSelection(clan.Data(), "");
  RString dashboard = AITypeText(cls, "selectionDashboard");
  _dashboardSection.SetSelection(dashboard.Data(), "");
  RString showDamage = AITypeText(cls, "selectionShowDamage");
  _showDamageSection.SetSelection(showDamage.Data(), "");
  RString backLights = AITypeText(cls, "selectionBackLights");
  _backLightsSection.SetSelection(backLights.Data(), "");

  _markerLights.Clear();

  // The named memory point with "supplyRadius" (a negative value is a
  // multiple of the model's radius); else the origin and a little more than
  // the model's radius.
  RString supplyName = AITypeText(cls, "memoryPointSupply");
  bool supplyPointFound = false;
  if (model && !supplyName.IsEmpty() && model->HasMemoryPoint(supplyName.Data())) {
    supplyPointFound = true;
    _supplyPoint = model->MemoryPoint(supplyName.Data());
    _supplyRadius = AITypeFloat(cls, "supplyRadius");
    // With a bounding sphere of 4, a configured -0.5 becomes a radius of 2.
    if (_supplyRadius < 0) _supplyRadius = -_supplyRadius * model->_boundingSphere;
  } else {
    _supplyPoint = Vector3P(0, 0, 0);
    // A sphere of 4 gives (4 + 1) x 1.1 = 5.5, measured from the origin.
    _supplyRadius = model ? (model->_boundingSphere + 1) * 1.1f : 1.0f;
  }
  _enableGPS = AITypeBool(cls, "enableGPS");

  // A supply point inside the model cannot be reached: it moves onto the
  // bounding sphere.
  if (IsSupplier() && model && model->IsInsideGeometry(_supplyPoint)) {
    LogDebugLine("%s: supply point inside the model.", model->GetName());
    const Vector3P centre = model->BoundingCenter();
    const float radius = model->_boundingSphere;
    const Vector3P offset = _supplyPoint - centre;
    const float distance2 = offset.SquareSize();
    // A point that lies in the geometry yet already on or beyond the sphere is left alone; moving
    // it would bring it inwards.
    if (distance2 < radius * radius) {
      // A point almost at the centre has no usable direction, and normalising it would divide by
      // nearly zero, so the forward axis is taken.
      const Vector3P along = distance2 < 1e-6f ? Vector3P(0, 0, 1) : offset.Normalized();
      _supplyPoint = centre + along * radius;
      LogDebugLine("  supply point patched.");
      // Only the default radius is replaced, as it was meant for a point at the origin; a
      // configured one stays. For a sphere of 4 the default falls from 5.5 to 4 x 0.1 + 1.5 = 1.9.
      if (!supplyPointFound) _supplyRadius = radius * 0.1f + 1.5f;
    }
  }

  // Marker lights: one per point of each named selection of the memory
  // level. A selection may name points the level does not have; those are
  // skipped.
  const int memory = model ? model->FindMemoryLevel() : -1;
  if (memory >= 0 && HasParamEntry()) {
    ParamEntryPtr markers = cls.FindEntry("MarkerLights");
    if (markers && markers->IsClass()) {
      // Held for the whole loop, because the points are read straight from the level. If the lock
      // yields no level, the loop condition ends it at once and no lights are made.
      ShapeUsedLock level(model, memory);
      for (int i = 0; level && i < markers->GetEntryCount(); ++i) {
        ParamEntryPtr marker = markers->GetEntry(i);
        if (!marker || !marker->IsClass()) continue;
        RString name = AITypeText(*marker, "name");
        const int selection = model->FindNamedSel(memory, name.Data());
        if (selection < 0) continue;
        // One record serves the whole selection: colours, brightness and blinking are shared, and
        // just the position changes before each copy is added.
        MarkerLightInfo info;
        info.color = AITypePackedColor(*marker, "color");
        info.ambient = AITypePackedColor(*marker, "ambient");
        info.brightness = AITypeFloat(*marker, "brightness");
        info.blinking = AITypeBool(*marker, "blinking") ? 1 : 0;
        const WeightedSelection &points = level->NamedSel(selection).Vertices();
        for (int p = 0; p < points.Size(); ++p) {
          const int vertex = points[p];
          if (vertex < 0 || vertex >= level->NVertex()) continue;
          info.position = level->Pos(vertex);
          _markerLights.Add(info);
        }
      }
    }
  }

  if (model) {
    AutoArray<RString> hidden = AITypeTexts(cls, "hiddenSelections");
    _hiddenSelections.clear();
    for (const RString &name : hidden) {
      // Each section is allocated on its own, so its address stays the same while the vector
      // grows.
      _hiddenSelections.push_back(std::make_unique<AnimationSection>());
      _hiddenSelections.back()->SetSelection(name.Data(), "");
    }
    AutoArray<RString> textures = AITypeTexts(cls, "hiddenSelectionsTextures");
    _hiddenSelectionsTextures.Clear();
    // Kept at the same length as the sections, so one index serves both arrays. Clearing before
    // the resize makes the places without a texture null.
    _hiddenSelectionsTextures.Resize(int(_hiddenSelections.size()));
    // With three selections and five textures the last two textures are ignored; with one texture
    // the second and third selections have none. An empty name also leaves its place null, so
    // later textures keep their index.
    const int named = std::min(int(_hiddenSelections.size()), textures.Size());
    for (int i = 0; i < named; ++i) {
      if (textures[i].IsEmpty()) continue;
      // The normaliser lower-cases the name with the extension.
      RString file = NormalizeTextureName(textures[i]);
      _hiddenSelectionsTextures[i] = GlobLoadTexture(file.Data());
    }
    RString damage = AITypeText(cls, "selectionDamage");
    _damageTextures.Init(model, _woundInfo, damage);
  } else {
    _hiddenSelections.clear();
    _hiddenSelectionsTextures.Clear();
  }

  // Needs the armour that Load read, since the reflectors' own armour is a share of it.
  if (HasParamEntry()) LoadReflectors(cls, _armor, _woundInfo);
  else _aggReflectors.Clear();

  if (ParamEntryPtr handlers = HasParamEntry() ? cls.FindEntry("EventHandlers") : ParamEntryPtr();
      handlers && handlers->IsClass()) {
    // The row number is used as the event value, so the name table must stay in the order of the
    // EntityEvent values.
    const EnumNameEntry *events = EntityEventNames();
    for (int event = 0; event < EntityEventCount; ++event) {
      ParamEntryPtr handler = handlers->FindEntry(events[event].name);
      // An event without an entry keeps the text it has. Running this again with the same texts
      // does not count the type twice, as SetDefaultEventHandler checks its bit first.
      if (handler && !handler->IsClass()) SetDefaultEventHandler(event, handler->GetValue());
    }
  }

  if (ParamEntryPtr actions = HasParamEntry() ? cls.FindEntry("UserActions") : ParamEntryPtr();
      actions && actions->IsClass()) {
    // Emptied only when the class exists; without one the list stays as it was.
    _userTypeActions.Clear();
    for (int i = 0; i < actions->GetEntryCount(); ++i) {
      ParamEntryPtr entry = actions->GetEntry(i);
      if (!entry) continue;
      UserTypeAction action;
      action.name = RString(entry->GetName().Data());
      // An entry that is not a class still adds an action, with its name and otherwise default
      // values.
      if (entry->IsClass()) {
        const ParamEntry &item = *entry;
        action.displayName = AITypeText(item, "displayName");
        // A point the model lacks gives the origin, as no model does.
        action.position = AITypeMemoryPosition(model, AITypeText(item, "position"));
        action.radius = AITypeFloat(item, "radius");
        action.condition = AITypeText(item, "condition");
        action.statement = AITypeText(item, "statement");
        action.onlyForPlayer = AITypeBool(item, "onlyForPlayer");
        // From here on the members are optional and read without a report; those above are
        // reported when missing.
        action.displayNameDefault = AITypeOptionalText(item, "displayNameDefault");
        action.priority = AITypeOptionalFloat(item, "priority");
        action.showWindow = AITypeOptionalBool(item, "showWindow");
        action.hideOnUse = AITypeOptionalBool(item, "hideOnUse");
        // A name that FindUserAction does not know gives a negative index, and the action then
        // keeps its default shortcut.
        RString shortcut = AITypeOptionalText(item, "shortcut");
        if (!shortcut.IsEmpty())
          if (const int found = FindUserAction(shortcut.Data()); found >= 0) action.shortcut = found;
      }
      _userTypeActions.Add(std::move(action));
    }
  }
}

// Releases what belongs to the model, then lets the base class release its part, the reverse of
// the order in InitShape. Marker lights and reflectors stay until the next InitShape rebuilds
// them.
void EntityAIType::DeinitShape() {
  _hiddenSelections.clear();
  _hiddenSelectionsTextures.Clear();
  _damageTextures.ClearLevels();
  EntityType::DeinitShape();
}

// Binds each named section to its parts in one level. Every call here has its partner in
// DeinitShapeLevel, so a section added to one must be added to the other.
void EntityAIType::InitShapeLevel(int level) {
  EntityType::InitShapeLevel(level);
  LODShape *model = ModelInUse();
  if (!model) return;
  _fireAnim.InitLevel(model, level);
  AITypeSectionInitLevel(_clanSection, model, level);
  AITypeSectionInitLevel(_dashboardSection, model, level);
  AITypeSectionInitLevel(_showDamageSection, model, level);
  AITypeSectionInitLevel(_backLightsSection, model, level);
  // The damage point comes from the pilot's view level alone; other levels leave it untouched. The
  // lock keeps that level available while the point is read.
  if (model->IsResolution(level, PilotViewResolution)) {
    ShapeUsedLock lock(model, level);
    _damagePoint = lock ? model->NamedPointPosition(level, "poskozeni") : Vector3P(0, 0, 0);
  }
  for (ReflectorGroup &group : _aggReflectors)
    for (int i = 0; i < group.Size(); ++i) AITypeSectionInitLevel(group[i]->selection, model, level);
  for (std::unique_ptr<AnimationSection> &section : _hiddenSelections) AITypeSectionInitLevel(*section, model, level);
  // DeinitShapeLevel tests the same condition, so the wound data must not change between the two
  // calls or they would no longer pair up.
  if (_woundInfo && _woundInfo->HasEntries()) _damageTextures.InitLevel(model, level);
}

void EntityAIType::DeinitShapeLevel(int level) {
  LODShape *model = ModelInUse();
  if (model) {
    _fireAnim.DeinitLevel(model, level);
    _clanSection.DeinitLevel(model, level);
    _dashboardSection.DeinitLevel(model, level);
    _showDamageSection.DeinitLevel(model, level);
    _backLightsSection.DeinitLevel(model, level);
    for (ReflectorGroup &group : _aggReflectors)
      for (int i = 0; i < group.Size(); ++i) group[i]->selection.DeinitLevel(model, level);
    for (std::unique_ptr<AnimationSection> &section : _hiddenSelections) section->DeinitLevel(model, level);
    if (_woundInfo && _woundInfo->HasEntries()) _damageTextures.DeinitLevel(model, level);
  }
  // Called last, after the sections are released, and also when there is no model.
  EntityType::DeinitShapeLevel(level);
}

// ---- reflectors ----

namespace {

constexpr const char *AITypeReflectorsFile = "lib/Entities/entityAIType";
// Passed with the file name above to the failed check in LoadReflectors. It is a fixed number and
// does not follow changes to the code.
constexpr int AITypeReflectorsLine = 540;

} // namespace

// Builds the reflector groups in two passes: first the groups that aggregateReflectors names, then
// one group for each reflector not used so far. With reflectors A, B and C and the groups
// {{"A","B"}}, the result is [A, B] and [C].
void EntityAIType::LoadReflectors(const ParamEntry &cls, float armor, WoundInfo *damage) {
  // The configured value is a share of the type's armour: 0.4 with an armour of 50 gives 20.
  const float lightArmor = AITypeFloat(cls, "armorLights") * armor;
  _aggReflectors.Clear();
  ParamEntryPtr reflectors = cls.FindEntry("Reflectors");
  AutoArray<ParamEntryPtr> members;
  if (reflectors && reflectors->IsClass())
    for (int i = 0; i < reflectors->GetEntryCount(); ++i)
      if (ParamEntryPtr member = reflectors->GetEntry(i); member && member->IsClass()) members.Add(member);
  std::vector<bool> used(members.Size(), false);
  // Creates a new object on each call and marks the member as used, which keeps it out of the
  // second pass. A member named in two groups is therefore loaded twice.
  auto loaded = [&](int index) {
    Ref<ReflectorInfo> info = new ReflectorInfo;
    info->Load(*this, *members[index], lightArmor, damage);
    used[index] = true;
    return info;
  };

  ParamEntryPtr groups = AITypeMember(cls, "aggregateReflectors");
  if (!groups || !groups->IsArray()) {
    // Reported but not fatal: no member is marked as used, so the second pass gives each reflector
    // a group of its own.
    LogReportLine("Error: aggregateReflectors is not an array");
  } else {
    for (int g = 0; g < groups->GetSize(); ++g) {
      const IParamArrayValue &item = (*groups)[g];
      if (!item.IsArrayValue()) {
        LogReportLine("Error: Item of aggregateReflectors is not an array");
        continue;
      }
      ReflectorGroup group;
      for (int n = 0; n < item.GetItemCount(); ++n) {
        const IParamArrayValue *name = item[n];
        if (!name) continue;
        RStringB wanted = name->GetValueRaw();
        for (int m = 0; m < members.Size(); ++m) {
          // Compared with case, unlike the sound and variant names in this code: a name that
          // differs only in case does not match, and that reflector ends up alone in a group.
          if (std::strcmp(members[m]->GetName().Data(), wanted.Data() ? wanted.Data() : "") != 0) continue;
          group.Add(loaded(m));
          break;
        }
      }
      // A group in which no name matched is dropped, so the list holds no empty groups, which the
      // check at the end relies on.
      if (group.Size() > 0) _aggReflectors.Add(std::move(group));
    }
  }
  for (int m = 0; m < members.Size(); ++m) {
    if (used[m]) continue;
    ReflectorGroup group;
    group.Add(loaded(m));
    _aggReflectors.Add(std::move(group));
  }
  _aggReflectors.Realloc(_aggReflectors.Size());
  _hitPoints.Realloc(_hitPoints.Size());
  if (_aggReflectors.Size() > 0 && _aggReflectors[0].Size() == 0)
    FailedCheck(AITypeReflectorsFile, AITypeReflectorsLine, "Error: Not valid EntityAIType::_aggReflectors array");
}

// ---- icons and sound picks ----

RString FindVehicleIcon(const RString &name) {
  if (name.IsEmpty()) return name;
  // The lookup goes one step: the text found is returned as it is, even if it is itself the name
  // of another icon entry. A name without an entry comes back unchanged.
  if (ParamEntryPtr icons = Pars().FindEntry("CfgVehicleIcons"); icons && icons->IsClass())
    if (ParamEntryPtr icon = icons->FindEntry(name.Data()); icon && !icon->IsClass()) return icon->GetValue();
  return name;
}

const SoundPars *PickSound(const AutoArray<SoundPars> &sounds, float u) {
  const int n = sounds.Size();
  if (n <= 0) return nullptr;
  if (n == 1) return &sounds[0];
  // round(u x n - 0.5) is floor(u x n); a draw below 0 takes the first.
  const int index = std::clamp(int(std::floor(u * float(n))), 0, n - 1);
  return &sounds[index];
}

namespace {

template <class Item> const Item *AITypeFindNamed(const AutoArray<Item> &items, const char *name) {
  if (!name) return nullptr;
  for (const Item &item : items)
    if (item.name.Data() && stricmp(item.name.Data(), name) == 0) return &item;
  return nullptr;
}

// The random pick of a list; the generator is drawn only for a choice of
// two or more.
const SoundPars *AITypeRandomSound(const AutoArray<SoundPars> &sounds) {
  return PickSound(sounds, sounds.Size() > 1 ? GRandGen.NextFloat() : 0.0f);
}

} // namespace

// Finds the list, then the group in it, both without regard to case, and picks one of its sounds.
// Null when either name is null or unknown, or when the group has no sounds.
const SoundPars *FindGroupSound(const AutoArray<NamedSoundGroupList> &lists, const char *list, const char *group) {
  const NamedSoundGroupList *named = AITypeFindNamed(lists, list);
  const NamedSoundGroup *sounds = named ? AITypeFindNamed(named->groups, group) : nullptr;
  return sounds ? AITypeRandomSound(sounds->sounds) : nullptr;
}

// Tries the candidates from the most to the least specific: the group inside the record, then the
// plain sounds of a record that bears the group's name, then the plain sounds of the record
// itself. Whatever the names, the caller gets a valid reference.
const SoundPars &EntityAIType::GetEnvironSound(const char *record, const char *group) const {
  const EnvironSoundRecord *named = AITypeFindNamed(_environSounds, record);
  const AutoArray<SoundPars> *candidates = nullptr;
  if (const NamedSoundGroup *inRecord = named ? AITypeFindNamed(named->groups, group) : nullptr)
    candidates = &inRecord->sounds;
  else if (const EnvironSoundRecord *byGroup = AITypeFindNamed(_environSounds, group))
    candidates = &byGroup->sounds;
  else if (named)
    candidates = &named->sounds;
  // The first match is final: if it has no sounds, the later candidates are not tried and the
  // type's soundEnviron is returned.
  const SoundPars *pick = candidates ? AITypeRandomSound(*candidates) : nullptr;
  return pick ? *pick : _sounds[SoundEnviron];
}
