#pragma once
// The type shared by every crewed vehicle of one class of "CfgVehicles":
// what its driver, gunners and passengers may do, where they sit and get
// in, the moves they play, the sounds heard from inside, its turret types,
// optics and instrument display groups. Loaded once from the class,
// completed when the model is attached and per level as levels load.
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/plateBuffer.hpp"
#include "lib/Entities/viewPars.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Vehicles/hud.hpp"
#include "lib/Vehicles/submixGroups.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/Vehicles/turretType.hpp"

class Object;
class WoundTextureSelections;

// A crew member's place in one model level: the proxy's transform turned
// half round the up axis and moved by the proxy model's bounding centre,
// and the level's proxy object (null while the place is not in the level).
struct CrewProxy {
  Matrix4P transform = MIdentity;
  Ref<Object> object;
};

// The crew proxies and drawn proxies of one model level.
struct LevelProxies {
  CrewProxy driver;
  // By cargo position (the proxy's number minus one).
  AutoArray<CrewProxy> cargo;
  // Indices into the level's proxies of those drawn with the vehicle.
  AutoArray<int> drawn;
};

namespace TransportSource {
// Source position of the crewed vehicle type's checks.
constexpr const char *File = "Lib/transport";
constexpr int BadCargoProxyLine = 1020;
} // namespace TransportSource

class TransportType : public EntityAIType {
public:
  // Cargo proxy numbers above this are refused like those below 1.
  static constexpr int MaxCargoProxyNumber = 256;
  // The sound expression variables, in the order of the value vector the
  // sound step fills.
  static constexpr int SoundVariableCount = 23;
  static const RString *SoundVariableNames();

  // Empty data over the AI type of the class; nothing is read yet.
  explicit TransportType(const ParamEntryPtr &cls);
  ~TransportType() override;

  // The AI type's load, then the crew, cargo, view, turret and sound keys
  // of the class in a fixed order.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  // The AI type's model data, then level records, squad titles, driver
  // optics, get-in points, display groups and the turret types' model data.
  void InitShape() override;
  void DeinitShape() override;
  void InitShapeLevel(int level) override;
  void DeinitShapeLevel(int level) override;
  size_t GetMemorySize() const override { return sizeof(*this); }

  // ---- the turret tree ----
  bool ForEachTurretType(ITurretTypeFunc &func) const override;
  bool HasTurrets() const override { return _turrets.Size() > 0; }
  // The turret type a path names; none (after "Empty turret path" or
  // "Invalid turret path") for an empty path or an index outside a list.
  const TurretType *GetTurretType(const int *path, int pathLength) const override;
  const RefArray<TurretType> &GetTurrets() const { return _turrets; }

  bool HasDriver() const override { return _hasDriver; }
  bool HasGunner() const override { return _hasPrimaryGunner; }
  bool HasObserver() const { return _hasPrimaryObserver; }
  bool HasCargo() const override { return _transportSoldier > 0; }
  bool DriverIsCommander() const { return _driverIsCommander; }
  // The base value plus those of every typical cargo type.
  Vector3P GetThreat(float distance2, float weight) const override;
  Vector3P GetStrategicThreat(float distance2, float weight, int selector) const override;
  // The base range, raised to the range of any turret weapon.
  float GetMaxWeaponRange() const override;

protected:
  float TurretsThreat(float near, float far, float weight) const override;
  float TurretsStrategicThreat(float distance2, float weight, int selector) const override;

public:
  // The source of an animation: the vehicle's sixteen named values, then
  // the turret sources by name, then the AI type's.
  using EntityAIType::CreateAnimationSource;
  Ref<AnimationSource> CreateAnimationSource(const AnimationType *animation, const char *source) override;

  // ---- crew values ----
  float GetGetInRadius() const { return _getInRadius; }
  bool DriverForceOptics() const { return _driverForceOptics; }
  bool CrewVulnerable() const { return _crewVulnerable; }
  bool EnableManualFire() const { return _enableManualFire; }
  bool HideProxyInCombat() const { return _hideProxyInCombat; }
  bool ForceHideDriver() const { return _forceHideDriver; }
  bool UnloadInCombat() const { return _unloadInCombat; }
  bool EjectDeadDriver() const { return _ejectDeadDriver; }
  bool EjectDeadCargo() const { return _ejectDeadCargo; }
  bool HideWeaponsDriver() const { return _hideWeaponsDriver; }
  bool HideWeaponsCargo() const { return _hideWeaponsCargo; }
  bool CastDriverShadow() const { return _castDriverShadow; }
  bool CastCargoShadow() const { return _castCargoShadow; }
  bool ViewDriverShadow() const { return _viewDriverShadow; }
  bool ViewCargoShadow() const { return _viewCargoShadow; }
  float GetViewDriverShadowDiff() const { return _viewDriverShadowDiff; }
  float GetViewDriverShadowAmb() const { return _viewDriverShadowAmb; }
  float GetViewCargoShadowDiff() const { return _viewCargoShadowDiff; }
  float GetViewCargoShadowAmb() const { return _viewCargoShadowAmb; }
  float GetInsideSoundCoef() const { return _insideSoundCoef; }
  float GetOccludeSoundsWhenIn() const { return _occludeSoundsWhenIn; }
  float GetObstructSoundsWhenIn() const { return _obstructSoundsWhenIn; }
  int GetMaxCargo() const { return _transportSoldier; }
  int GetDriverCompartments() const { return _driverCompartments; }
  // The mask of a cargo position: the last one beyond the list, 0 for none.
  int GetCargoCompartments(int position) const;
  const RString &GetCrewName() const { return _crew; }
  const RStringB &GetDriverAction() const { return _driverAction; }
  const RStringB &GetDriverInAction() const { return _driverInAction; }
  const RStringB &GetGetInAction() const { return _getInAction; }
  const RStringB &GetGetOutAction() const { return _getOutAction; }
  // The moves of a cargo position: the last one beyond the list, none for
  // an empty list.
  RStringB GetCargoAction(int position) const;
  RStringB GetCargoGetInAction(int position) const;
  RStringB GetCargoGetOutAction(int position) const;
  const RefArray<EntityAIType> &GetTypicalCargo() const { return _typicalCargo; }
  PackedColor GetDriverOpticsColor() const { return _driverOpticsColor; }
  const ViewPars &GetViewCargo() const { return _viewCargo; }
  const ViewPars &GetViewOptics() const { return _viewOptics; }
  // The head-up displays, one per class of "MFD".
  const AutoArray<MFD> &GetMFDs() const { return _mfds; }
  const AutoArray<SubmixGroup> &GetSoundGroups() const { return _soundGroups; }
  const AutoArray<SubmixEventGroup> &GetSoundEventGroups() const { return _soundEventGroups; }

  // ---- model data ----
  int GetDriverOpticsSelection() const { return _driverOpticsSelection; }
  LODShapeWithShadow *GetDriverOpticsModel() const { return _driverOpticsModel; }
  const AutoArray<OpticsEffect> &GetDriverOpticsEffect() const { return _driverOpticsEffect; }
  const AutoArray<GetInPoint> &GetDriverGetInPoints() const { return _driverGetIn; }
  int GetCargoGetInListCount() const { return _cargoGetIn.Size(); }
  // The get-in list of a cargo position (the last list beyond the series).
  const AutoArray<GetInPoint> &GetCargoGetInPoints(int position) const;
  const SquadTitleDefs &GetSquadTitles() const { return _squadTitles; }
  // The crew and drawn proxies of a level; empty outside the levels.
  const LevelProxies &GetLevelProxies(int level) const;
  // The flags of the crew positions; bit 4 lets the position use the
  // vehicle's compass. None are read from the class yet (all 0).
  enum CrewPosition { CrewCommander = 0, CrewDriver = 1, CrewGunner = 2, CrewPositionCount = 3 };
  static constexpr int32_t CrewPositionCompass = 1 << 4;
  int32_t GetCrewPositionFlags(CrewPosition position) const { return _crewPositionFlags[position]; }

protected:
  // The damage textures of the class's key (a missing key is reported and
  // leaves the definition empty) set up over every section of the model;
  // the table keeps its own reference to the definition.
  static void InitWounds(WoundTextureSelections &table, LODShape *model, const ParamEntry &cls, const char *key);

  int32_t _crewPositionFlags[CrewPositionCount] = {};
  void LoadSounds(const ParamEntry &cls);
  void LoadSoundEvents(const ParamEntry &cls);
  void InitGetInPoints(LODShape *model);
  void BindCrewProxies(LODShape *model, int level);

  bool _hasDriver = false, _driverForceOptics = false, _crewVulnerable = false, _enableManualFire = false;
  bool _hideProxyInCombat = false, _forceHideDriver = false, _unloadInCombat = false;
  bool _ejectDeadDriver = false, _ejectDeadCargo = false, _hideWeaponsDriver = false, _hideWeaponsCargo = false;
  bool _castDriverShadow = false, _castCargoShadow = false, _viewDriverShadow = false, _viewCargoShadow = false;
  bool _hasPrimaryGunner = false, _hasPrimaryObserver = false, _driverIsCommander = true;
  float _getInRadius = 0, _insideSoundCoef = 0, _occludeSoundsWhenIn = 0, _obstructSoundsWhenIn = 0;
  float _viewDriverShadowDiff = 0, _viewDriverShadowAmb = 0, _viewCargoShadowDiff = 0, _viewCargoShadowAmb = 0;
  int _transportSoldier = 0;
  int _driverCompartments = 0;
  AutoArray<int> _cargoCompartments;
  RString _crew;
  RStringB _driverAction, _driverInAction, _getInAction, _getOutAction;
  AutoArray<RStringB> _cargoAction, _cargoGetInAction, _cargoGetOutAction;
  RefArray<EntityAIType> _typicalCargo;
  PackedColor _driverOpticsColor;
  ViewPars _viewCargo, _viewOptics;
  AutoArray<MFD> _mfds;
  RefArray<TurretType> _turrets;
  AutoArray<SubmixGroup> _soundGroups;
  AutoArray<SubmixEventGroup> _soundEventGroups;

  int _driverOpticsSelection = -1;
  Ref<LODShapeWithShadow> _driverOpticsModel;
  AutoArray<OpticsEffect> _driverOpticsEffect;
  SquadTitleDefs _squadTitles;
  AutoArray<GetInPoint> _driverGetIn;
  AutoArray<AutoArray<GetInPoint>> _cargoGetIn;
  AutoArray<LevelProxies> _levelProxies;
};
