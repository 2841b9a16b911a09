#pragma once
// Turret types: the configuration-loaded description of one turret of a
// crewed vehicle type (its limits and speeds, where its gun, missiles and
// optics sit in the model, what its gunner sees and may do, its weapons and
// magazines) and the turrets mounted on it, read from the turret class's
// own "Turrets" so that the types form a tree. Model data is bound when the
// vehicle type's model is attached and per level as levels load.
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/viewPars.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Vehicles/turretFunctors.hpp"

class EntityType;
class EntityAIType;
class Object;

// A get-in point of a crew position: vertex indices in the model's memory
// level of the point and of its direction point; -1 when none.
struct GetInPoint {
  int pos = -1;
  int dir = -1;
};

// The weapons, magazines and muzzle-flash selection of one turret.
class TurretWeaponsType {
public:
  RefArray<WeaponType> _weapons;
  RefArray<MagazineType> _magazines;
  AnimationAnimatedTexture _fireAnim;
};

// Where the gunner proxy of a turret sits in one model level, and the
// level's proxy object it was taken from.
struct GunnerProxyTransform {
  Matrix4P transform = MIdentity;
  Ref<Object> proxy;
};

class TurretType : public RefCount {
public:
  // Nested turret types deeper than this are left out (a "Turrets" class
  // that inherits from its own ancestor would nest without end).
  static constexpr int MaxNestingDepth = 16;

  // A type without configuration: initial elevation and turn 0, every
  // index -1, empty arrays, null models.
  TurretType();
  // From a turret class: Load, then the nested types, the weapons and
  // magazines and the role keys.
  explicit TurretType(const ParamEntryPtr &cls);
  ~TurretType() override;
  TurretType(const TurretType &) = delete;
  TurretType &operator=(const TurretType &) = delete;

  // The keys of the turret class (a missing key is reported and reads as
  // 0, false or empty, but for the stated defaults).
  void Load(const ParamEntry &cls);

  // The model pass for this type and its nested types: animations, gun
  // and missile points, effect point, proxy transform slots, optics models
  // and points, hit points and gunner get-in points.
  void InitShape(LODShape *shape, EntityType &vehicleType);
  // Releases the optics models, empties the get-in points and the optics
  // effects (read again only by Load), recursively.
  void DeinitShape(LODShape *shape, EntityType &vehicleType);
  // Per level: the muzzle flash, the gunner proxy transform, and (in the
  // memory level) the check that nested turrets follow the skeleton.
  void InitShapeLevel(LODShape *shape, int level, EntityType &vehicleType);
  void DeinitShapeLevel(LODShape *shape, int level, EntityType &vehicleType);

  // The type a path names below this one; this type for an empty path,
  // null (after "Invalid turret path") when an index lies outside its list.
  const TurretType *GetByPath(const int *path, int count) const;
  // Calls the functor on this type with the path, then on each nested type
  // with the path extended by its index; true at the first step that
  // answers true.
  bool ForEach(const EntityAIType &vehicleType, TurretPath &path, ITurretTypeFunc &func) const;

  // The skeleton bone of the body or gun animation at a level; -1 when the
  // animation is absent.
  int GetBodyBone(const EntityType &vehicleType, int level) const;
  int GetGunBone(const EntityType &vehicleType, int level) const;
  // The axis point of the body or gun animation in the memory level; zero
  // without a memory level or without the animation.
  Vector3P GetBodyAxis(const EntityType &vehicleType) const;
  Vector3P GetGunAxis(const EntityType &vehicleType) const;
  // x and z of the body axis with y of the gun axis; one animation's point
  // whole when the other is absent, zero when both are.
  Vector3P GetAimCenter(const EntityType &vehicleType) const;

  // Whether the gunner may fire turned in (out): never when the position
  // forbids it, nor for the local player's person under player control in
  // the internal camera unless the position allows firing there.
  bool GunnerMayFireIn(const Object *person) const;
  bool GunnerMayFireOut(const Object *person) const;

  // ---- values ----
  const ParamEntryPtr &GetEntry() const { return _entry; }
  float GetMinElev() const { return _minElev; }
  float GetMaxElev() const { return _maxElev; }
  float GetInitElev() const { return _initElev; }
  float GetMaxVerticalRotSpeed() const { return _maxVerticalRotSpeed; }
  float GetMaxHorizontalRotSpeed() const { return _maxHorizontalRotSpeed; }
  float GetMinTurn() const { return _minTurn; }
  float GetMaxTurn() const { return _maxTurn; }
  float GetInitTurn() const { return _initTurn; }
  const SoundPars &GetServoSound() const { return _servoSound; }
  int GetBodyAnim() const { return _bodyAnim; }
  int GetGunAnim() const { return _gunAnim; }
  int GetStabilizedInAxes() const { return _stabilizedInAxes; }
  const Vector3P &GetGunPos() const { return _gunPos; }
  const Vector3P &GetGunDir() const { return _gunDir; }
  const Vector3P &GetGunEffectPos() const { return _gunEffectPos; }
  const Vector3P &GetGunDirInit() const { return _gunDirInit; }
  const Vector3P &GetMissilePos() const { return _missilePos; }
  const Vector3P &GetMissileDir() const { return _missileDir; }
  bool MissilePointsDefined() const { return _missilePointsDefined; }
  // The machine gun: the model defines no points of its own for it, so it
  // sits at the main gun unless set.
  const Vector3P &GetMachineGunPos() const { return _machineGunPos; }
  const Vector3P &GetMachineGunDir() const { return _machineGunDir; }
  // The centre of the turret's weapons in model space (the origin unless
  // set).
  const Vector3P &GetWeaponCenter() const { return _weaponCenter; }
  // The weapon points as a model gives them (InitShape sets the gun and the
  // missile points from the memory level).
  void SetGunPoint(const Vector3P &position, const Vector3P &direction) {
    _gunPos = position;
    _gunDir = direction;
  }
  void SetMachineGunPoint(const Vector3P &position, const Vector3P &direction) {
    _machineGunPos = position;
    _machineGunDir = direction;
  }
  void SetOwnMissilePoint(const Vector3P &position, const Vector3P &direction) {
    _missilePos = position;
    _missileDir = direction;
    _missilePointsDefined = true;
  }
  void SetWeaponCenter(const Vector3P &center) { _weaponCenter = center; }
  float GetNeutralXRot() const { return _neutralXRot; }
  float GetNeutralYRot() const { return _neutralYRot; }
  const RefArray<TurretType> &GetTurrets() const { return _turrets; }
  const TurretWeaponsType &GetWeapons() const { return _weapons; }
  const RString &GetGunnerName() const { return _gunnerName; }
  const RStringB &GetGunnerAction() const { return _gunnerAction; }
  const RStringB &GetGunnerInAction() const { return _gunnerInAction; }
  const RStringB &GetGunnerGetInAction() const { return _gunnerGetInAction; }
  const RStringB &GetGunnerGetOutAction() const { return _gunnerGetOutAction; }
  // The gunner proxy of a level; identity and null outside the levels.
  const GunnerProxyTransform &GetProxyTransform(int level) const;
  // Sets the gunner proxy of a level (the level's initialisation does);
  // the levels grow to hold it.
  void SetProxyTransform(int level, const GunnerProxyTransform &proxy);
  const AutoArray<GetInPoint> &GetGetInPoints() const { return _getInPoints; }
  const ViewPars &GetViewGunner() const { return _viewGunner; }
  const ViewPars &GetViewOptics() const { return _viewOptics; }
  int GetGunnerOpticsPoint() const { return _gunnerOpticsPoint; }
  int GetGunnerOutOpticsPoint() const { return _gunnerOutOpticsPoint; }
  LODShapeWithShadow *GetGunnerOpticsModel() const { return _gunnerOpticsModel; }
  LODShapeWithShadow *GetGunnerOutOpticsModel() const { return _gunnerOutOpticsModel; }
  PackedColor GetGunnerOpticsColor() const { return _gunnerOpticsColor; }
  PackedColor GetGunnerOutOpticsColor() const { return _gunnerOutOpticsColor; }
  bool StartEngine() const { return _startEngine; }
  int GetLodTurnedIn() const { return _lodTurnedIn; }
  int GetLodTurnedOut() const { return _lodTurnedOut; }
  bool GunnerUsesPilotView() const { return _gunnerUsesPilotView; }
  bool GunnerForceOptics() const { return _gunnerForceOptics; }
  bool GunnerOpticsShowCursor() const { return _gunnerOpticsShowCursor; }
  bool GunnerOutForceOptics() const { return _gunnerOutForceOptics; }
  bool GunnerOutOpticsShowCursor() const { return _gunnerOutOpticsShowCursor; }
  bool CastGunnerShadow() const { return _castGunnerShadow; }
  bool ViewGunnerShadow() const { return _viewGunnerShadow; }
  bool HideWeaponsGunner() const { return _hideWeaponsGunner; }
  bool EjectDeadGunner() const { return _ejectDeadGunner; }
  bool CanHideGunner() const { return _canHideGunner; }
  bool ForceHideGunner() const { return _forceHideGunner; }
  bool OutGunnerMayFire() const { return _outGunnerMayFire; }
  bool GunnerOutFireAlsoInInternalCamera() const { return _gunnerOutFireAlsoInInternalCamera; }
  bool InGunnerMayFire() const { return _inGunnerMayFire; }
  bool GunnerFireAlsoInInternalCamera() const { return _gunnerFireAlsoInInternalCamera; }
  bool ViewGunnerInExternal() const { return _viewGunnerInExternal; }
  float GetViewGunnerShadowDiff() const { return _viewGunnerShadowDiff; }
  float GetViewGunnerShadowAmb() const { return _viewGunnerShadowAmb; }
  int GetGunnerCompartments() const { return _gunnerCompartments; }
  bool IsPrimaryGunner() const { return _primaryGunner; }
  bool IsPrimaryObserver() const { return _primaryObserver; }
  bool HasGunner() const { return _hasGunner; }
  float GetCommanding() const { return _commanding; }
  bool LockWhenDriverOut() const { return _lockWhenDriverOut; }
  float GetLockWhenVehicleSpeed() const { return _lockWhenVehicleSpeed; }
  int GetHitTurret() const { return _hitTurret; }
  int GetHitGun() const { return _hitGun; }
  const RString &GetAnimSourceBody() const { return _animSourceBody; }
  const RString &GetAnimSourceGun() const { return _animSourceGun; }
  const RString &GetAnimSourceHatch() const { return _animSourceHatch; }
  int GetProxyType() const { return _proxyType; }
  int GetProxyIndex() const { return _proxyIndex; }
  const AutoArray<OpticsEffect> &GetGunnerOpticsEffect() const { return _gunnerOpticsEffect; }
  const AutoArray<OpticsEffect> &GetGunnerOutOpticsEffect() const { return _gunnerOutOpticsEffect; }

private:
  TurretType(const ParamEntryPtr &cls, int depth);
  void Build(const ParamEntryPtr &cls, int depth);
  void InitGetInPoints(LODShape *shape, const EntityType &vehicleType);
  bool GunnerMayFire(const Object *person, bool mayFire, bool alsoInInternalCamera) const;

  ParamEntryPtr _entry;
  float _minElev = 0, _maxElev = 0;
  float _initElev = 0;
  float _maxVerticalRotSpeed = 0;
  float _maxHorizontalRotSpeed = 0;
  float _minTurn = 0, _maxTurn = 0;
  float _initTurn = 0;
  SoundPars _servoSound;
  int _bodyAnim = -1, _gunAnim = -1;
  int _stabilizedInAxes = 0;
  Vector3P _gunPos{0, 0, 0}, _gunDir{0, 0, 1};
  Vector3P _gunEffectPos{0, 0, 0};
  Vector3P _gunDirInit{0, 0, 1};
  Vector3P _missilePos{0, 0, 0}, _missileDir{0, 0, 1};
  bool _missilePointsDefined = false;
  Vector3P _machineGunPos{0, 0, 0}, _machineGunDir{0, 0, 1};
  Vector3P _weaponCenter{0, 0, 0};
  float _neutralXRot = 0, _neutralYRot = 0;
  RefArray<TurretType> _turrets;
  TurretWeaponsType _weapons;
  RString _gunnerName;
  RStringB _gunnerAction, _gunnerInAction, _gunnerGetInAction, _gunnerGetOutAction;
  AutoArray<GunnerProxyTransform> _proxyTransforms;
  AutoArray<GetInPoint> _getInPoints;
  ViewPars _viewGunner, _viewOptics;
  int _gunnerOpticsPoint = -1, _gunnerOutOpticsPoint = -1;
  Ref<LODShapeWithShadow> _gunnerOpticsModel, _gunnerOutOpticsModel;
  PackedColor _gunnerOpticsColor, _gunnerOutOpticsColor;
  bool _startEngine = false;
  int _lodTurnedIn = -1, _lodTurnedOut = -1;
  bool _gunnerUsesPilotView = false, _gunnerForceOptics = false, _gunnerOpticsShowCursor = false;
  bool _gunnerOutForceOptics = false, _gunnerOutOpticsShowCursor = false;
  bool _castGunnerShadow = false, _viewGunnerShadow = false, _hideWeaponsGunner = false;
  bool _ejectDeadGunner = false, _canHideGunner = false, _forceHideGunner = false;
  bool _outGunnerMayFire = false, _gunnerOutFireAlsoInInternalCamera = false;
  bool _inGunnerMayFire = false, _gunnerFireAlsoInInternalCamera = false;
  bool _viewGunnerInExternal = false;
  float _viewGunnerShadowDiff = 0, _viewGunnerShadowAmb = 0;
  int _gunnerCompartments = 0;
  bool _primaryGunner = false, _primaryObserver = false, _hasGunner = false;
  float _commanding = 0;
  bool _lockWhenDriverOut = false;
  float _lockWhenVehicleSpeed = 0;
  int _hitTurret = -1, _hitGun = -1;
  RString _animSourceBody, _animSourceGun, _animSourceHatch;
  int _proxyType = 0, _proxyIndex = 0;
  AutoArray<OpticsEffect> _gunnerOpticsEffect, _gunnerOutOpticsEffect;
};

// A crew move name as it is stored: without a leading "ManAct" (in any
// letter case).
RStringB CrewActionName(const RString &name);
// An optics overlay model from the shape bank, its first level locked and
// prepared and the model marked for optics; null for an empty name.
Ref<LODShapeWithShadow> LoadOpticsModel(const RString &name);
// The position (and direction point) lists of a crew position's get-in
// points from two selections of the memory level: every point of the
// first selection, each given the nearest point of the second as its
// direction (a later one replacing an earlier). False when the first
// selection has no point.
bool CollectGetInPoints(AutoArray<GetInPoint> &points, const LODShape *shape, const char *positions,
                        const char *directions);
