#pragma once
// The type of every entity that can carry weapons, be seen as a target,
// offer user actions or be driven by AI: its values read from its class of
// CfgVehicles, and the default answers of the operations its derived types
// (buildings, soldiers, crewed vehicles) give their own answers to.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/reflectors.hpp"
#include "lib/Entities/soundProbab.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Entities/viewPars.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Ui/userActions.hpp"

class Texture;
class TurretType;
class ITurretTypeFunc;

// One entry of the initial weapon or magazine cargo.
template <class Type> struct CargoItem {
  Ref<Type> type;
  int count = 0;
};
using WeaponCargoItem = CargoItem<WeaponType>;
using MagazineCargoItem = CargoItem<MagazineType>;

// Sounds of one name: {name, sounds}.
struct NamedSoundGroup {
  RStringB name;
  AutoArray<SoundPars> sounds;
};
// The groups read from one class member, named after the member.
struct NamedSoundGroupList {
  RStringB name;
  AutoArray<NamedSoundGroup> groups;
};
// The sounds of one surface of the environment ("SoundEnvironExt"):
// named groups and plain sounds.
struct EnvironSoundRecord {
  RStringB name;
  AutoArray<NamedSoundGroup> groups;
  AutoArray<SoundPars> sounds;
};

// One marker light at one point of its selection: a small light that may
// blink; it always faces up.
struct MarkerLightInfo {
  int32_t blinking = 0;
  Vector3P position{0, 0, 0};
  Vector3P direction{0, 1, 0};
  Color color{0, 0, 0, 0};
  Color ambient{0, 0, 0, 0};
  float brightness = 0;
};

// An action the type offers at a point of its model ("UserActions").
struct UserTypeAction {
  RString name;
  RString displayName;
  RString displayNameDefault;
  Vector3P position{0, 0, 0};
  float radius = 0;
  bool onlyForPlayer = false;
  RString condition;
  RString statement;
  float priority = 0;
  bool showWindow = false;
  bool hideOnUse = false;
  // The index of a user input action; 0 for none.
  int shortcut = 0;
};

// The two cost factors of a field.
using FieldFactors = std::pair<float, float>;

class EntityAIType : public EntityType {
public:
  // The thirteen sounds, in the order they are kept.
  enum SoundSlot {
    SoundEngine, SoundEnviron, SoundDammage, SoundCrash, SoundGetIn, SoundGetOut, SoundServo, SoundLandCrash,
    SoundWaterCrash, SoundEngineOnInt, SoundEngineOffInt, SoundEngineOnExt, SoundEngineOffExt, SoundSlotCount
  };
  // The three crash sound sets, in the order they are kept.
  enum CrashSet { CrashWood, CrashArmor, CrashBuilding, CrashSetCount };
  // The nine capability flags, in the order they are kept.
  enum Flag {
    FlagLaserScanner, FlagAlwaysTarget, FlagIrTarget, FlagLaserTarget, FlagIrScanGround, FlagAttendant,
    FlagNightVision, FlagPreferRoads, FlagHideUnitInfo, FlagCount
  };

  // The entity type part from the same class; every reference, string,
  // array and sound empty; the values are Load's to set.
  explicit EntityAIType(const ParamEntryPtr &cls);
  ~EntityAIType() override;

  // The entity type's load, then every value of the class in a fixed
  // order; a missing key is reported ("No entry '%s'."), reads as 0 and the
  // load goes on; one "Error loading EntityAIType %s" line follows a load
  // that reported any error. Derived types call it first.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  float GetArmor() const override { return _armor; }
  // The entity type's model data, then the model data of the AI type:
  // sections, supply point, marker lights, hidden selections, damage
  // textures, reflectors, default event handlers and user actions.
  void InitShape() override;
  // Empties the hidden selections and their textures, releases the damage
  // textures, then the entity type's model data.
  void DeinitShape() override;
  // The entity type's level, then the sections, the damage point (of the
  // pilot-view level), the reflectors' and hidden selections' sections and
  // the damage textures; DeinitShapeLevel undoes them, the entity type's
  // level last.
  void InitShapeLevel(int level) override;
  void DeinitShapeLevel(int level) override;
  // The groups of "Reflectors" as "aggregateReflectors" makes them, every
  // reflector no group names in a group of its own; light armor is
  // "armorLights" times the armor.
  void LoadReflectors(const ParamEntry &cls, float armor, WoundInfo *damage);
  size_t GetMemorySize() const override { return sizeof(*this); }

  // ---- animation sources (entityAISources.cpp) ----
  // The source name "reload" (without case) on a type whose class has
  // "AnimationSources" is the old way of naming a reload source: the
  // weapon comes from the member named after the animation and is
  // reported. Every other name is the entity type's.
  Ref<AnimationSource> CreateAnimationSource(const AnimationType *animation, const char *source) override;
  // The "source" values "reload", "revolving" and "reloadMagazine" (without
  // case) make the weapon sources of the class's "weapon", "user" and
  // "direct" the type's user and direct sources of the class's name; the
  // entity type decides the rest.
  Ref<AnimationSource> CreateAnimationSource(const AnimationType *animation, const ParamEntryPtr &cls) override;

  // ---- operations the derived types answer for themselves ----
  // Runs the functor over the turret types; true when it stopped early.
  virtual bool ForEachTurretType(ITurretTypeFunc &func) const { return false; }
  virtual bool HasTurrets() const { return false; }
  virtual const TurretType *GetTurretType(const int *path, int pathLength) const { return nullptr; }
  // Entities of the type sense others, and are sensed as targets.
  virtual bool ScanTargets() const { return true; }
  virtual bool ScannedAsTarget() const { return true; }
  // The in-game action menu lists the entities of the type.
  virtual bool IsShownInActions() const { return true; }
  // Cost factors of moving over a field of the geography.
  virtual float GetBaseCost(uint32_t geography, bool operative, bool withGradient) const { return 1.0f; }
  virtual float GetGradientPenalty(float gradient) const { return 1.0f; }
  virtual float GetStepCost(uint32_t change, float &extra) const {
    extra = 0;
    return 1.0f;
  }
  virtual float GetFieldCost(uint32_t geography, int level) const { return 1.0f; }
  // The factors of field kind 6, each times 0.7.
  virtual FieldFactors GetScaledFieldFactors(int level) const;
  // (t, t) with t from the table of the twelve field kinds; impassable
  // (1e30) for a kind outside it.
  virtual FieldFactors GetFieldKindFactors(int kind, int level) const;
  virtual float GetLevelCost(int level) const { return 1.0f; }
  // The level of the model a proxy's level index stands for; the same
  // index here.
  virtual int MapProxyLevel(int level) const { return level; }
  // A value the type weighs by the behaviour (CombatMode) of its driver;
  // the value itself here.
  virtual float GetValueForCombatMode(float value, int combatMode) const { return value; }
  // The field cost times the base cost over the distance; a product above
  // 1e20 (impassable) counts as twice the time at the maximal speed.
  virtual float GetCostEstimate(uint32_t geography, float distance, int level) const;
  // The field sizes path planning uses: the landscape's grid / 32 times 0.5
  // and 1.5.
  virtual void GetFieldSizeRange(float speed, float &minimum, float &maximum) const;
  // The same operation under the name the vehicle code uses.
  void GetDistanceRange(float speed, float &minimum, float &maximum) const {
    GetFieldSizeRange(speed, minimum, maximum);
  }
  virtual bool IsAirType() const { return false; }
  virtual bool IsLargeType() const { return false; }
  virtual bool UsesRoadNetwork() const { return true; }
  virtual bool HasDriver() const { return true; }
  virtual bool HasGunner() const { return false; }
  virtual bool HasCommander() const { return false; }
  virtual bool HasCargo() const { return false; }
  virtual bool IsExcludedFromScan() const { return false; }
  // Whether entities of the type command other vehicles (their list of
  // commanded vehicles is the entity's); none here.
  virtual bool CommandsOtherVehicles() const { return false; }
  // The larger of brakeDistance and precision.
  virtual float GetPrecision() const { return _brakeDistance > _precision ? _brakeDistance : _precision; }
  // Threat vectors (soft, armoured, air): the damage rate S of the type's
  // weapons and those of every turret type, times the "threat" triple.
  // GetThreat values the weapons over the band the type can cover while
  // the target is at the squared distance (maxSpeed in either direction);
  // the weight enters the sum squared.
  virtual Vector3P GetThreat(float distance2, float weight) const;
  // The damage rate at the distance weighted by how well the type detects
  // enemies: "sensitivity" alone with a positive selector, else a mix of
  // sight and hearing (hearing weighing more beyond 150 m, where the rate
  // also falls linearly to 0 at the farthest range).
  virtual Vector3P GetStrategicThreat(float distance2, float weight, int selector) const;
  virtual float GetWeaponsValue() const { return 0.0f; }
  // The farthest "maxRange" of any mode of the type's weapons; 0 for none.
  // Types with turrets widen it over their turret types.
  virtual float GetMaxWeaponRange() const;
  // The strategic damage rate of a weapon list (the type's own or one of
  // its turret types') with the type's sensitivities.
  float WeaponsStrategicThreat(const RefArray<WeaponType> &weapons, float distance2, float weight, int selector) const;

protected:
  // The damage rates of the weapons of the type's turret types, added to
  // the type's own before the threat triple weighs them; types without
  // turrets have none. The crewed vehicle type walks its turret types.
  virtual float TurretsThreat(float near, float far, float weight) const { return 0.0f; }
  virtual float TurretsStrategicThreat(float distance2, float weight, int selector) const { return 0.0f; }

public:
  // ---- driving along a path ----
  // The share (0..1) of "maxSpeed" the type drives at along a path that
  // turns by the curvature (radians), given the least speed, the path's
  // speed and two shaping values; 1 here (vehicle types slow down in
  // turns).
  virtual float GetPathSpeedFactor(float curvature, float minSpeed, float pathSpeed, float scale,
                                   float offset) const {
    return 1.0f;
  }
  // The type's correction of the speed (m/s) a path asks for; the speed
  // itself here.
  virtual float AdjustPathSpeed(float speed) const { return speed; }

  // Whether an entity of the type gets a supply store: it gives fuel,
  // repair or ammunition, has cargo room or cargo, is an attendant, or
  // "forceSupply" says so. Buildings ask it too.
  bool IsSupplier() const;
  // Whether the type carries weapons or magazines: cargo room, or a cargo
  // entry with a count above 0.
  bool CanCarryCargo() const;
  // Reads "weapons" and "magazines" of the class through the banks.
  void LoadTypeWeapons(const ParamEntry &cls);

  // ---- values ----
  Texture *GetPicture() const { return _picture.GetRef(); }
  Texture *GetIcon() const { return _icon.GetRef(); }
  Texture *GetPortrait() const { return _portrait.GetRef(); }
  const RefArray<WeaponType> &GetWeapons() const { return _weapons; }
  const RefArray<MagazineType> &GetMagazines() const { return _magazines; }
  bool IsMountedReversed() const { return _mountedReversed; }
  bool ShowWeaponCargo() const { return _showWeaponCargo; }
  bool ForceSupply() const { return _forceSupply; }
  float GetCamouflage() const { return _camouflage; }
  float GetAudible() const { return _audible; }
  // spotableNightLightsOff, spotableNightLightsOn, visibleNightLightsOff,
  // visibleNightLightsOn.
  const float *GetNightLights() const { return _nightLights; }
  int GetCommanderCanSee() const { return _commanderCanSee; }
  int GetDriverCanSee() const { return _driverCanSee; }
  int GetGunnerCanSee() const { return _gunnerCanSee; }
  const RString &GetDisplayName() const { return _displayName; }
  const RString &GetDisplayNameShort() const { return _displayNameShort; }
  const RString &GetNameSound() const { return _nameSound; }
  // What a report says of targets of the type: singular and plural words
  // ("speechSingular[]", "speechPlural[]") and texts ("textSingular",
  // "textPlural"), and named variants of the words (the classes of
  // "SpeechVariants", each with its own two arrays).
  struct SpeechWords {
    AutoArray<RString> singular, plural;
  };
  struct SpeechVariant {
    RString name;
    SpeechWords words;
  };
  const SpeechWords &GetSpeech() const { return _speech; }
  const AutoArray<SpeechVariant> &GetSpeechVariants() const { return _speechVariants; }
  const RString &GetTextSingular() const { return _textSingular; }
  const RString &GetTextPlural() const { return _textPlural; }
  // The words of the variant named so (ignoring case), else the default.
  const SpeechWords &GetSpeechWords(const char *variant) const;
  // Reads the speech data above from the type's class (Load does).
  void LoadSpeech(const ParamEntry &cls);
  int GetSide() const { return _side; }
  int GetDestructType() const { return _destrType; }
  int GetWeaponSlots() const { return _weaponSlots; }
  const Vector3P &GetExtCameraPosition() const { return _extCameraPosition; }
  const Vector3P &GetGroupCameraPosition() const { return _groupCameraPosition; }
  bool EnableWatch() const { return _enableWatch; }
  bool EnableRadio() const { return _enableRadio; }
  float GetInvArmor() const { return _invArmor; }
  float GetLogArmor() const { return _logArmor; }
  float GetCost() const { return _cost; }
  float GetFuelCapacity() const { return _fuelCapacity; }
  float GetDamageResistance() const { return _damageResistance; }
  float GetSecondaryExplosion() const { return _secondaryExplosion; }
  float GetSensitivity() const { return _sensitivity; }
  float GetSensitivityEar() const { return _sensitivityEar; }
  float GetBrakeDistance() const { return _brakeDistance; }
  float GetPrecisionValue() const { return _precision; }
  float GetFormationX() const { return _formationX; }
  float GetFormationZ() const { return _formationZ; }
  float GetFormationTime() const { return _formationTime; }
  float GetInvFormationTime() const { return _invFormationTime; }
  float GetSteerAheadSimul() const { return _steerAheadSimul; }
  float GetSteerAheadPlan() const { return _steerAheadPlan; }
  float GetPredictTurnSimul() const { return _predictTurnSimul; }
  float GetPredictTurnPlan() const { return _predictTurnPlan; }
  float GetMinFireTime() const { return _minFireTime; }
  float GetIrScanRangeMin() const { return _irScanRangeMin; }
  float GetIrScanRangeMax() const { return _irScanRangeMax; }
  float GetIrScanToEyeFactor() const { return _irScanToEyeFactor; }
  bool GetFlag(Flag flag) const { return _flags[flag]; }
  const ViewPars &GetViewPilot() const { return _viewPilot; }
  const ViewAngleLimits &GetHeadLimits() const { return _headLimits; }
  const AutoArray<RStringB> &GetUnitInfoTypes() const { return _unitInfoType; }
  float GetTransportFuel() const { return _transportFuel; }
  float GetTransportRepair() const { return _transportRepair; }
  float GetTransportAmmo() const { return _transportAmmo; }
  int GetTransportMaxWeapons() const { return _transportMaxWeapons; }
  int GetTransportMaxMagazines() const { return _transportMaxMagazines; }
  const AutoArray<WeaponCargoItem> &GetTransportWeapons() const { return _transportWeapons; }
  const AutoArray<MagazineCargoItem> &GetTransportMagazines() const { return _transportMagazines; }
  int GetKind() const { return _kind; }
  const float *GetThreatValues() const { return _threat; }
  float GetInvMaxSpeed() const { return _invMaxSpeed; }
  float GetMaxSpeed() const { return _maxSpeed; }
  float GetLimitedSpeedCoef() const { return _limitedSpeedCoef; }
  // The limited speed in m/s: "maxSpeed" x "limitedSpeedCoef".
  float GetMaxSpeedLimited() const { return _maxSpeed * _limitedSpeedCoef * 0.2777778f; }
  // How far the infrared scanner reaches: "irScanToEyeFactor" times the
  // world's view distance, within ["irScanRangeMin", "irScanRangeMax"].
  float GetIRScanRange() const;
  const SoundPars &GetSound(SoundSlot slot) const { return _sounds[slot]; }
  const SoundProbabList &GetCrashSounds(CrashSet set) const { return _crashSounds[set]; }
  const AutoArray<EnvironSoundRecord> &GetEnvironSounds() const { return _environSounds; }
  // A sound of the environment record named record (compared without
  // case): a random one of its group named group; else of the plain sounds
  // of a record named group; else of the record's own plain sounds; else,
  // or for an empty list, "soundEnviron". Never null.
  const SoundPars &GetEnvironSound(const char *record, const char *group) const;
  float GetMaxEnvironVolume() const { return _maxEnvironVolume; }
  const AutoArray<NamedSoundGroupList> &GetEquipmentSounds() const { return _equipmentSounds; }
  const AutoArray<NamedSoundGroupList> &GetGearSounds() const { return _gearSounds; }
  const Vector3P &GetDamagePoint() const { return _damagePoint; }
  float GetAccuracy() const { return _accuracy; }
  // The input action that locks targets while in an entity of the type.
  UserAction GetLockTargetsAction() const { return _lockTargetsAction; }

  // ---- model data ----
  // The reflector definitions of all groups.
  int GetReflectorCount() const;
  const ReflectorGroups &GetReflectorGroups() const { return _aggReflectors; }
  // Where supplies are given, in model space, and how far they reach.
  const Vector3P &GetSupplyPoint() const { return _supplyPoint; }
  float GetSupplyRadius() const { return _supplyRadius; }
  bool EnableGPS() const { return _enableGPS; }
  const AnimationSection &GetClanSection() const { return _clanSection; }
  const AnimationSection &GetDashboardSection() const { return _dashboardSection; }
  const AnimationSection &GetBackLightsSection() const { return _backLightsSection; }
  const AnimationSection &GetShowDamageSection() const { return _showDamageSection; }
  // Whether the proxy sections of an entity of the type show at the
  // squared distance from the camera; always for the base type.
  virtual bool ProxySectionsVisible(float distance2) const { return true; }
  const AnimationAnimatedTexture &GetFireAnim() const { return _fireAnim; }
  const WoundTextureSelections &GetDamageTextures() const { return _damageTextures; }
  const RString &GetDefaultEventHandler(int event) const { return _defaultEventHandlers[event]; }
  // All 31 texts, indexed by event; the table lives as long as the type.
  const RString *GetDefaultEventHandlers() const { return _defaultEventHandlers; }
  // Every write of a default text goes through here: it keeps the type's
  // holder bit of the event (EntityEventHolders) in step with the text.
  void SetDefaultEventHandler(int event, const RString &text);
  const AutoArray<MarkerLightInfo> &GetMarkerLights() const { return _markerLights; }
  int GetHiddenSelectionCount() const { return int(_hiddenSelections.size()); }
  const AnimationSection &GetHiddenSelection(int index) const { return *_hiddenSelections[index]; }
  const RefArray<Texture> &GetHiddenSelectionsTextures() const { return _hiddenSelectionsTextures; }
  const AutoArray<UserTypeAction> &GetUserTypeActions() const { return _userTypeActions; }

protected:
  Ref<Texture> _picture;
  Ref<Texture> _icon;
  Ref<Texture> _portrait;
  RefArray<WeaponType> _weapons;
  RefArray<MagazineType> _magazines;
  bool _mountedReversed = false;
  bool _forceSupply = false;
  bool _showWeaponCargo = false;
  float _camouflage = 0;
  float _audible = 0;
  float _nightLights[4] = {};
  int _commanderCanSee = 0, _driverCanSee = 0, _gunnerCanSee = 0;
  RString _displayName;
  RString _displayNameShort;
  RString _nameSound;
  SpeechWords _speech;
  AutoArray<SpeechVariant> _speechVariants;
  RString _textSingular, _textPlural;
  int _side = 0;
  int _destrType = 0;
  int _weaponSlots = 0;
  Vector3P _extCameraPosition{0, 0, 0};
  Vector3P _groupCameraPosition{0, 0, 0};
  bool _enableWatch = false, _enableRadio = false;
  float _armor = 0;
  float _invArmor = 0;
  float _logArmor = 0;
  float _cost = 0;
  float _fuelCapacity = 0;
  float _damageResistance = 0;
  float _secondaryExplosion = 0;
  float _sensitivity = 0;
  float _sensitivityEar = 0;
  float _brakeDistance = 0;
  float _precision = 0;
  float _formationX = 0, _formationZ = 0;
  float _formationTime = 0;
  float _invFormationTime = 0;
  float _steerAheadSimul = 0, _steerAheadPlan = 0;
  float _predictTurnSimul = 0, _predictTurnPlan = 0;
  float _minFireTime = 0;
  float _irScanRangeMin = 0, _irScanRangeMax = 0, _irScanToEyeFactor = 0;
  bool _flags[FlagCount] = {};
  ViewPars _viewPilot;
  ViewAngleLimits _headLimits;
  AutoArray<RStringB> _unitInfoType;
  float _transportFuel = 0, _transportRepair = 0, _transportAmmo = 0;
  int _transportMaxWeapons = 0, _transportMaxMagazines = 0;
  AutoArray<WeaponCargoItem> _transportWeapons;
  AutoArray<MagazineCargoItem> _transportMagazines;
  int _kind = 0;
  float _threat[3] = {};
  float _invMaxSpeed = 0;
  float _maxSpeed = 0;
  float _limitedSpeedCoef = 0;
  SoundPars _sounds[SoundSlotCount];
  SoundProbabList _crashSounds[CrashSetCount];
  AutoArray<EnvironSoundRecord> _environSounds;
  float _maxEnvironVolume = 0;
  AutoArray<NamedSoundGroupList> _equipmentSounds;
  AutoArray<NamedSoundGroupList> _gearSounds;
  UserAction _lockTargetsAction = UALockTargets;

  // ---- built from the model ----
  AnimationSection _clanSection;
  AnimationSection _dashboardSection;
  AnimationSection _backLightsSection;
  WoundTextureSelections _damageTextures;
  AnimationAnimatedTexture _fireAnim;
  RString _defaultEventHandlers[EntityEventCount];
  // One bit per event whose default text is a text (a block whose first
  // byte does not end it, what the entity's handler test asks); each set
  // bit is one holder in EntityEventHolders.
  uint32_t _defaultHandlerEvents = 0;
  Vector3P _supplyPoint{0, 0, 0};
  float _supplyRadius = 1.0f;
  bool _enableGPS = false;
  ReflectorGroups _aggReflectors;
  AutoArray<MarkerLightInfo> _markerLights;
  AnimationSection _showDamageSection;
  Vector3P _damagePoint{0, 0, 0};
  std::vector<std::unique_ptr<AnimationSection>> _hiddenSelections;
  RefArray<Texture> _hiddenSelectionsTextures;
  AutoArray<UserTypeAction> _userTypeActions;
};

// The member of CfgVehicleIcons of the global configuration named name:
// its text when there is one, else the name itself.
RString FindVehicleIcon(const RString &name);
// The sound a draw u in [0, 1) picks of a list: index floor(u x n), at most
// n - 1; the only one of a list of one; null for an empty list.
const SoundPars *PickSound(const AutoArray<SoundPars> &sounds, float u);
// A random sound (the global generator) of the group named group in the
// list named list (both compared without case); null when the list, the
// group or any sound is missing.
const SoundPars *FindGroupSound(const AutoArray<NamedSoundGroupList> &lists, const char *list, const char *group);

// The AI type the factory gives the building-like simulations: the same
// type, except that it can be instanced.
class EntityAITypePlain : public EntityAIType {
public:
  using EntityAIType::EntityAIType;
  bool IsAbstract() const override { return false; }
  size_t GetMemorySize() const override { return sizeof(*this); }
};
