#include "lib/Entities/entityAIType.hpp"

#include <cmath>

#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/landscape.hpp"

namespace {

// ---- members read directly: a missing one reports "No entry '%s'." and
// reads as 0, false or empty ----

ParamEntryPtr AITypeMember(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = cls >> name;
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
  return member && !member->IsClass() && member->GetFloat() != 0.0f;
}

// A picture name: the member of CfgVehicleIcons of that name stands for it
// when there is one; the texture of the normalised name, none for an empty
// name.
Ref<Texture> AITypePicture(const RString &name) {
  if (name.IsEmpty()) return Ref<Texture>();
  RString file = name;
  if (ParamEntryPtr icons = Pars().FindEntry("CfgVehicleIcons"); icons && icons->IsClass())
    if (ParamEntryPtr icon = icons->FindEntry(name.Data()); icon && !icon->IsClass()) file = icon->GetValue();
  RString normal = NormalizeTextureName(file);
  if (normal.IsEmpty()) return Ref<Texture>();
  return GlobLoadTexture(normal.Data());
}

// The group of that name (compared without case), appended when new.
NamedSoundGroup &AITypeGroup(AutoArray<NamedSoundGroup> &groups, const RStringB &name) {
  for (NamedSoundGroup &group : groups)
    if (stricmp(group.name.Data(), name.Data()) == 0) return group;
  NamedSoundGroup group;
  group.name = name;
  return groups[groups.Add(std::move(group))];
}

// The number of entries of an array item; 0 for a plain value.
int AITypeItemCount(const IParamArrayValue &item) { return item.IsArrayValue() ? item.GetItemCount() : 0; }

// A [group name, sound array] item appended to its group; the sound read.
const SoundPars &AITypeAddNamedSound(AutoArray<NamedSoundGroup> &groups, const IParamArrayValue &item) {
  NamedSoundGroup &group = AITypeGroup(groups, item[0]->GetValueInterned());
  SoundPars pars;
  (void)LoadSoundPars(pars, *item[1]);
  return group.sounds[group.sounds.Add(std::move(pars))];
}

void AITypeCompactGroups(AutoArray<NamedSoundGroup> &groups) {
  for (NamedSoundGroup &group : groups) group.sounds.Realloc(group.sounds.Size());
  groups.Realloc(groups.Size());
}

// "SoundGear" or "SoundEquipment": one list per array member, of its
// [group name, sound array] items; other items are skipped.
void AITypeLoadGroupLists(AutoArray<NamedSoundGroupList> &lists, const ParamEntry &cls, const char *name) {
  lists.Clear();
  ParamEntryPtr entry = cls >> name;
  if (!entry || !entry->IsClass()) return;
  for (int i = 0; i < entry->GetEntryCount(); ++i) {
    ParamEntryPtr member = entry->GetEntry(i);
    if (!member || !member->IsArray()) continue;
    NamedSoundGroupList list;
    list.name = member->GetName();
    for (int j = 0; j < member->GetSize(); ++j) {
      const IParamArrayValue &item = (*member)[j];
      if (AITypeItemCount(item) == 2) (void)AITypeAddNamedSound(list.groups, item);
    }
    AITypeCompactGroups(list.groups);
    lists.Add(std::move(list));
  }
  lists.Realloc(lists.Size());
}

// The table of the twelve field kinds.
constexpr float FieldKindCosts[12] = {1.0f, 3.0f, 3.0f, 3.0f, 1e30f, 1e30f, 0.5f, 1e30f, 1e30f, 1e30f, 1e30f, 0.5f};

} // namespace

EntityAIType::EntityAIType(const ParamEntryPtr &cls) : EntityType(cls) {}

EntityAIType::~EntityAIType() = default;

void EntityAIType::Load(const ParamEntryPtr &clsPtr, const char *shapeName) {
  ErrorCapture capture;
  EntityType::Load(clsPtr, shapeName);
  const ParamEntry &cls = *clsPtr;

  _accuracy = AITypeFloat(cls, "accuracy");
  _camouflage = AITypeFloat(cls, "camouflage");
  _audible = AITypeFloat(cls, "audible");
  _displayName = AITypeText(cls, "displayName");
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

  if (_armor > 1e-10f) {
    _invArmor = 1.0f / _armor;
    _logArmor = std::log(_armor);
  } else {
    _invArmor = 1e10f;
    _logArmor = 25.0f;
  }
  _invFormationTime = _formationTime > 0 ? 1.0f / _formationTime : 1e10f;

  _transportFuel = AITypeFloat(cls, "transportFuel");
  _transportRepair = AITypeFloat(cls, "transportRepair");
  _transportAmmo = AITypeFloat(cls, "transportAmmo");
  _transportMaxWeapons = AITypeInt(cls, "transportMaxWeapons");
  _transportMaxMagazines = AITypeInt(cls, "transportMaxMagazines");
  _transportWeapons.Clear();
  if (ParamEntryPtr weapons = cls >> "TransportWeapons"; weapons && weapons->IsClass()) {
    for (int i = 0; i < weapons->GetEntryCount(); ++i) {
      ParamEntryPtr item = weapons->GetEntry(i);
      if (!item || !item->IsClass()) continue;
      WeaponCargoItem cargo;
      cargo.type = WeaponTypes().New(AITypeText(*item, "weapon").Data());
      cargo.count = AITypeInt(*item, "count");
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

  _invMaxSpeed = _maxSpeed > 0 ? 3.6f / _maxSpeed : 1e10f;

  _flags[FlagAlwaysTarget] = AITypeBool(cls, "alwaysTarget");
  _flags[FlagIrTarget] = AITypeBool(cls, "irTarget");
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
  for (const auto &sound : soundKeys) {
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
      const int items = member->IsArray() ? member->GetSize() : 0;
      for (int j = 0; j < items; ++j) {
        const IParamArrayValue &item = (*member)[j];
        const int entries = AITypeItemCount(item);
        if (entries == 2) {
          raiseEnvironVolume(AITypeAddNamedSound(record.groups, item));
          continue;
        }
        if (entries != 4)
          LogReportLine("4 items expected in %s, got %d", environ->GetContext(member->GetName().Data()).Data(),
                        entries);
        SoundPars pars;
        (void)LoadSoundPars(pars, item);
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

  _damagePoint = Vector3P(0, 0, 0);
  _mountedReversed = AITypeBool(cls, "reversed");
  _reversed = _mountedReversed;

  // Kept for the reflectors until the model's initialisation reads them.
  _reflectorCount = 0;
  if (ParamEntryPtr reflectors = cls.FindEntry("Reflectors"); reflectors && reflectors->IsClass())
    for (int i = 0; i < reflectors->GetEntryCount(); ++i)
      if (ParamEntryPtr entry = reflectors->GetEntry(i); entry && entry->IsClass()) ++_reflectorCount;

  bool failed = false;
  while (ErrorInfo *info = capture.TakeNewest()) {
    delete info;
    failed = true;
  }
  if (failed) LogDebugLine("Error loading EntityAIType %s", cls.GetContext().Data());
}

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

bool EntityAIType::NeedsSupply() const {
  if (_transportFuel > 0 || _transportRepair > 0 || _transportAmmo > 0) return true;
  if (_transportMaxWeapons > 0 || _transportMaxMagazines > 0) return true;
  if (_flags[FlagAttendant]) return true;
  for (const WeaponCargoItem &item : _transportWeapons)
    if (item.count > 0) return true;
  for (const MagazineCargoItem &item : _transportMagazines)
    if (item.count > 0) return true;
  return _forceSupply;
}

FieldFactors EntityAIType::GetScaledFieldFactors(int level) const {
  const FieldFactors kind6 = GetFieldKindFactors(6, level);
  return FieldFactors(kind6.first * 0.7f, kind6.second * 0.7f);
}

FieldFactors EntityAIType::GetFieldKindFactors(int kind, int level) const {
  // A kind outside the table is impassable rather than read beside it.
  const float t = kind >= 0 && kind < 12 ? FieldKindCosts[kind] : 1e30f;
  return FieldFactors(t, t);
}

float EntityAIType::GetCostEstimate(uint32_t geography, float distance, int level) const {
  float cost = GetFieldCost(geography, level) * GetBaseCost(geography, false, true);
  if (cost > 1e20f) cost = 2 * _invMaxSpeed;
  return cost * distance;
}

void EntityAIType::GetFieldSizeRange(float speed, float &minimum, float &maximum) const {
  const float grid = GLandscape ? GLandscape->GetLandGrid() : Landscape::DefaultLandGrid;
  minimum = grid / 32 * 0.5f;
  maximum = grid / 32 * 1.5f;
}

void EntityAIType::InitShape() {
  EntityType::InitShape();
  // The named memory point with "supplyRadius" (a negative value is a
  // multiple of the model's radius); else the origin and a little more than
  // the model's radius.
  LODShape *model = ModelInUse();
  ParamEntryPtr pointName = HasParamEntry() ? _par->FindEntry("memoryPointSupply") : ParamEntryPtr();
  RString name = pointName ? pointName->GetValue() : RString();
  if (model && !name.IsEmpty() && model->HasMemoryPoint(name.Data())) {
    _supplyPoint = model->MemoryPoint(name.Data());
    ParamEntryPtr radius = _par->FindEntry("supplyRadius");
    _supplyRadius = radius ? radius->GetFloat() : 0.0f;
    if (_supplyRadius < 0) _supplyRadius = -_supplyRadius * model->_boundingSphere;
  } else {
    _supplyPoint = Vector3P(0, 0, 0);
    _supplyRadius = model ? (model->_boundingSphere + 1) * 1.1f : 1.0f;
  }
}
