#pragma once
// Weapons as the configuration describes them: a class of "CfgWeapons"
// (`WeaponType`) with its muzzles (`MuzzleType`, `MuzzleTypeLaser` for a
// laser designator) and each muzzle's fire modes (`WeaponModeType`), the
// post-process effects of optics, the cursor records the muzzles keep, and
// the magazine slot the weapons state builds from them.
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Animation/animationSource.hpp"
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/soundProbab.hpp"
#include "lib/Shape/shape.hpp"

class Texture;
class Magazine;
class Skeleton;
class WeaponObject;
class WeaponType;

// A post-process effect of an optics view: a class of "CfgOpticsEffect".
struct OpticsEffect {
  RString type;
  int priority = 0;
  AutoArray<float> params;
  // "type", "priority" and "params" (a missing key is reported and reads
  // as empty or 0).
  void Load(const ParamEntry &cls);
};
// One effect per name of the array (none when it is not an array): a name
// that "CfgOpticsEffect" has as a class loads its element, any other name
// leaves its element empty.
AutoArray<OpticsEffect> LoadOpticsEffects(const ParamEntry *names);
// Makes the engine's post-process effects of the list, adding one handle
// per record: each effect made gets its parameters and is enabled and
// committed; one the engine cannot make keeps -1, and one whose
// parameters are refused is destroyed at once and keeps no handle.
void CreateOpticsEffects(const AutoArray<OpticsEffect> &effects, AutoArray<int32_t> &handles);
// Destroys every handle but -1 through the engine and empties the list.
void DestroyOpticsEffects(AutoArray<int32_t> &handles);

// The kind of a weapon ("simulation", compared without case).
enum WeaponSimulation : int32_t {
  WSWeapon = 0, WSBinocular = 1, WSNVGoggles = 2, WSItemWatch = 3, WSItemCompass = 4, WSItemGPS = 5,
  WSItemRadio = 6, WSItemMap = 7,
  WSUnknown = int32_t(0x80000000u)
};
// The kind of a name; WSUnknown for a name outside the table.
WeaponSimulation WeaponSimulationByName(const char *name);

// One piece of a cursor: a rectangle of its texture and where it is drawn
// from the cursor's centre.
struct WeaponCursorSection {
  float uMin = 0, vMin = 0, uMax = 0, vMax = 0;
  float xOffset = 0, yOffset = 0;
};

// A cursor of a muzzle as it is drawn: its texture and texture sections,
// fade, colour and shadow. The records hold these construction values until
// the cursor is loaded (LoadWeaponCursor).
struct WeaponCursor {
  WeaponCursor();
  ~WeaponCursor();
  WeaponCursor(const WeaponCursor &other);
  WeaponCursor &operator=(const WeaponCursor &other);

  Ref<Texture> texture;
  float fade = 1.0f;
  PackedColor color = PackedColor(0xFFFFFFFFu);
  bool shadowEnabled = true;
  AutoArray<WeaponCursorSection> sections;
};

// Loads the cursor of the name: a class of "CfgWeaponCursors" gives its
// "texture", "fade", the optional "color" and "shadowEnabled", and one
// section per entry of "Sections" (none when "Sections" is not a class);
// any other name is a texture name (".paa" by default) with fade 1 and no
// sections. The colour and shadow keep their values unless the class gives
// them.
void LoadWeaponCursor(WeaponCursor &cursor, const char *name);

// Where a muzzle's camera, muzzle and cartridge points lie in the weapon's
// model; the defaults until the model is bound.
struct MuzzleModelData {
  Vector3P cameraPos{0, 0, 0};
  Vector3P cameraDir{0, 0, 1};
  Vector3P muzzlePos{0, 0, 0};
  Vector3P muzzleEnd{0, 0, 0};
  Vector3P muzzleDir{0, 0, 1};
  // Where spent cartridges leave the weapon and how fast (50 times the
  // offset of the "cartridgeVel" point), and the memory points' indices.
  Vector3P cartridgePos{0, 0, 0};
  Vector3P cartridgeVel{0, 0, 0};
  int cartridgeOutPosIndex = -1;
  int cartridgeOutEndIndex = -1;
  float cameraElevation = 0;
};

// One fire mode of a muzzle.
class WeaponModeType : public RefCount {
public:
  // The keys in their order, then the two slopes of the hit probability.
  void Load(const ParamEntryPtr &cls);

  // The probability that one round hits at the distance: piecewise linear
  // through (minRange, minRangeProbab), (midRange, midRangeProbab) and
  // (maxRange, maxRangeProbab), zero outside [minRange, maxRange].
  float HitProbability(float distance) const {
    if (distance < _midRange) {
      if (distance < _minRange) return 0;
      return _minRangeProbab + (distance - _minRange) * _slopeNear;
    }
    if (distance > _maxRange) return 0;
    return _maxRangeProbab + (distance - _maxRange) * _slopeFar;
  }
  // The highest hit probability over the distance band [near, far].
  float MaxHitProbability(float near, float far) const;
  // The preferred firing range, with its probability: the far range when
  // the probability rises all the way, the middle one when it peaks there,
  // the near one when it does not rise (the far probability is then not
  // compared).
  float BestRange(float &probability) const {
    if (_minRangeProbab < _midRangeProbab) {
      if (_midRangeProbab < _maxRangeProbab) {
        probability = _maxRangeProbab;
        return _maxRange;
      }
      probability = _midRangeProbab;
      return _midRange;
    }
    probability = _minRangeProbab;
    return _minRange;
  }

  ParamEntryPtr _parClass;
  RString _displayName;
  int _mult = 0;
  int _burst = 0;
  SoundProbabList _sound;
  float _reloadTime = 0;
  float _dispersion = 0;
  RString _recoilName;
  RString _recoilProneName;
  bool _autoFire = false;
  float _aiRateOfFire = 0;
  float _aiRateOfFireDistance = 0;
  bool _soundContinuous = false;
  bool _soundBurst = false;
  bool _useAction = false;
  RString _useActionTitle;
  bool _showToPlayer = false;
  float _minRange = 0, _minRangeProbab = 0;
  float _midRange = 0, _midRangeProbab = 0;
  float _maxRange = 0, _maxRangeProbab = 0;
  // Hit probability per metre from the near range to the middle one and
  // from the middle one to the far one.
  float _slopeNear = 0, _slopeFar = 0;
};

// One muzzle of a weapon.
class MuzzleType : public RefCount, public LODShapeLoadHandler {
public:
  MuzzleType();
  ~MuzzleType() override;
  MuzzleType(const MuzzleType &) = delete;
  MuzzleType &operator=(const MuzzleType &) = delete;

  // Reads the muzzle's class (held), its sounds and their lengths (0
  // without a sound system), its values, magazines, modes and optics
  // effects; the model data goes back to its defaults.
  void Load(const ParamEntryPtr &cls, WeaponType *weapon);
  // Whether the magazine type (by identity) is one the muzzle takes.
  bool CanUse(const MagazineType *type) const;
  // How much wider an AI shooter of the ability (an inverse skill) spreads
  // its shots: x = 1 + (ability - 1) / 4 x "aiDispersionCoefX", y the same
  // with "aiDispersionCoefY".
  void GetAIDispersion(float &x, float &y, float ability) const {
    x = 1.0f + (ability - 1.0f) * 0.25f * _aiDispersionCoefX;
    y = 1.0f + (ability - 1.0f) * 0.25f * _aiDispersionCoefY;
  }

  // Binds the model data with the weapon's model: the optics model
  // ("modelOptics"; "-" gives optics without a model), the cursors, and the
  // muzzle, camera and cartridge points of the model's memory level (the
  // defaults without one). DeinitShape lets the optics model and the
  // cursors' textures and sections go.
  virtual void InitShape(WeaponType *weapon);
  virtual void DeinitShape();
  // The optics model's handler: its first level's textures are marked as
  // drawn on screen and the model as an optics view; the fire textures
  // ("selectionFireAnim") bind level by level.
  void LODShapeLoaded(LODShape *shape) override;
  void ShapeLoaded(LODShape *shape, int level) override;
  void ShapeUnloaded(LODShape *shape, int level) override;
  virtual float GetCursorSize() const { return _cursorSize; }
  virtual const WeaponCursor &GetCursor() const { return _cursor; }
  // The aiming cursor; the laser muzzle shows another one while it is on.
  virtual const WeaponCursor &GetCursorAim(bool laserOn) const { return _cursorAim; }
  // The optics view of the muzzle: the zoom it starts at ("opticsZoomInit"),
  // its model (none until one is bound) and its flag, the optics flare
  // ("opticsFlare"; the laser muzzle answers for its laser).
  virtual float GetOpticsZoom() const { return _opticsZoomInit; }
  virtual LODShapeWithShadow *GetOpticsModel() const { return _opticsModel; }
  virtual int GetOpticsFlag(bool laserOn) const { return _opticsFlare ? 1 : 0; }

  ParamEntryPtr _parClass;
  RString _displayName;
  float _magazineReloadTime = 0;
  SoundPars _drySound;
  bool _soundContinuous = false;
  SoundPars _reloadSound;
  SoundPars _reloadMagazineSound;
  SoundProbabList _soundBullet;
  float _drySoundLength = 0, _reloadSoundLength = 0, _reloadMagazineSoundLength = 0;
  float _aiDispersionCoefX = 0, _aiDispersionCoefY = 0;
  int _canLock = 0;
  int _ballisticsComputer = 0;
  bool _enableAttack = false;
  bool _optics = false;
  int _primary = 0;
  bool _showSwitchAction = false;
  bool _showEmpty = false;
  bool _autoReload = false;
  bool _backgroundReload = false;
  bool _autoAimEnabled = false;
  bool _showAimCursorInternal = false;
  float _opticsZoomMin = 0, _opticsZoomMax = 0, _opticsZoomInit = 0;
  float _distanceZoomMin = 0, _distanceZoomMax = 0;
  bool _opticsFlare = false;
  Ref<LODShapeWithShadow> _opticsModel;
  uint8_t _forceOptics = 0;
  bool _useAsBinocular = false;
  float _opticsDisablePeripherialVision = 0;
  RefArray<MagazineType> _magazines;
  Ref<MagazineType> _typicalMagazine;
  RefArray<WeaponModeType> _modes;
  AutoArray<OpticsEffect> _opticsEffects;
  MuzzleModelData _model;
  float _cursorSize = 1.0f;
  WeaponCursor _cursor;
  WeaponCursor _cursorAim;
  // "modelOptics" was given (also as "-", which names no model).
  bool _opticsGiven = false;
  AnimationAnimatedTexture _opticsFireAnimation;

private:
  // Unregisters from the optics model and lets it go.
  void ReleaseOpticsModel();
};

// A laser designator's muzzle: another aiming cursor while the laser is on.
class MuzzleTypeLaser : public MuzzleType {
public:
  // The muzzle's model data, then "cursorAimOn".
  void InitShape(WeaponType *weapon) override;
  void DeinitShape() override;
  const WeaponCursor &GetCursorAim(bool laserOn) const override { return laserOn ? _cursorAimOn : _cursorAim; }

  WeaponCursor _cursorAimOn;
};

// A class of "CfgWeapons": names, picture, model, kind and slot bits, and
// its muzzles. The bank (weaponTypes.hpp) makes and loads each name once.
class WeaponType : public RefCount, public LODShapeLoadHandler, public AnimatedType {
public:
  // A type of that name, not loaded.
  explicit WeaponType(const RString &name);
  ~WeaponType() override;
  WeaponType(const WeaponType &) = delete;
  WeaponType &operator=(const WeaponType &) = delete;

  // Reads "CfgWeapons" >> name and its muzzles inside one error-capture
  // scope: any error raised meanwhile adds one "Error loading WeaponType
  // %s" line, and the captured errors end with the scope.
  void Load(const char *name);
  // "picture", or the class name when the picture is empty.
  RString GetPictureName() const;
  // A reference in an archive: "name" (minimum version 1); loading asks the
  // bank for the name, an empty one giving none.
  [[nodiscard]] LSError SaveRef(ParamArchive &ar);
  static WeaponType *LoadRef(ParamArchive &ar);
  // As an element of a saved array of types: the first loading pass makes
  // it through the bank from "name" (none for an empty or missing name);
  // the element then writes its "name" when saving and reads nothing more.
  static Ref<WeaponType> CreateObject(ParamArchive &ar) { return Ref<WeaponType>(LoadRef(ar)); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar);

  const RString &GetName() const { return _name; }
  // The farthest "maxRange" of any mode of any muzzle (0 before Load).
  float GetMaxRange() const { return _maxRange; }
  const ParamEntryPtr &GetParClass() const { return _parClass; }
  int GetScope() const { return _scope; }
  const RString &GetDisplayName() const { return _displayName; }
  const RString &GetNameSound() const { return _nameSound; }
  int GetWeaponType() const { return _weaponType; }
  const RString &GetPicture() const { return _picture; }
  const RString &GetLibraryText() const { return _library; }
  const RString &GetModelName() const { return _modelName; }
  WeaponSimulation GetSimulation() const { return _simulation; }
  float GetFireLightDuration() const { return _fireLightDuration; }
  float GetFireLightIntensity() const { return _fireLightIntensity; }
  bool ShotFromTurret() const { return _shotFromTurret; }
  Texture *GetUIPicture() const;
  bool CanDrop() const { return _canDrop; }
  float GetDexterity() const { return _dexterity; }
  // Whether the weapon's proxy is shown in the first-person view whatever
  // the move (no configuration key sets it; off unless the program marks
  // the type).
  bool IsShownAlways() const { return _shownAlways; }
  void SetShownAlways(bool on) { _shownAlways = on; }
  float GetValue() const { return _value; }
  const RefArray<MuzzleType> &GetMuzzles() const { return _muzzles; }
  // Whether a muzzle of the weapon takes the magazine type.
  bool AcceptsMagazine(const MagazineType *type) const {
    for (const Ref<MuzzleType> &muzzle : _muzzles)
      if (muzzle && muzzle->CanUse(type)) return true;
    return false;
  }

  // ---- the model while somebody shows the weapon ----
  // The users of the weapon's model data. The first loads "model" from the
  // shape bank as a weapon object and registers the type as its model's
  // load handler (the model keeps its modelled coordinates, the fire
  // animation and the animations bind level by level, the muzzles bind
  // their model data); the last unregisters it and drops the object. A
  // type without "model" only binds and releases its muzzles. A release
  // without a user is reported and changes nothing.
  void ShapeAddRef();
  void ShapeRelease();
  int GetShapeUsers() const { return _shapeRef; }
  // Null while the type has no user or no "model".
  WeaponObject *GetObject() const;
  LODShapeWithShadow *GetModel() const;
  // The muzzle-fire selection ("selectionFireAnim") in the levels of the
  // model that are loaded.
  const AnimationAnimatedTexture &GetFireAnimation() const { return _fireAnimation; }
  // The weapon's own animations ("Animations"), used for a model without
  // a holder of its own, and the sources of the holder in use.
  const AnimationHolder &GetAnimations() const { return _animations; }
  const AnimationSourceArray &GetAnimationSources() const { return _animSources; }

  void LODShapeLoaded(LODShape *shape) override;
  void LODShapeUnloaded(LODShape *shape) override;
  void ShapeLoaded(LODShape *shape, int level) override;
  void ShapeUnloaded(LODShape *shape, int level) override;

  // "revolving", "reload", "reloadmagazine" and "isempty" (without case)
  // read the magazine slot a weapon object draws with; the time and clock
  // names as any animated type; any other name is reported and reads the
  // time.
  Ref<AnimationSource> CreateAnimationSource(const AnimationType *type, const char *source) override;
  // The bone matrices of the locked level from the weapon's animations on
  // the object's context, through the model's own holder when it has one,
  // else the type's; false without a model or level.
  bool PrepareShapeDrawMatrices(SkinMatrices &matrices, const LODShape *shape, int level,
                                const WeaponObject &object) const;

private:
  RString _name;
  ParamEntryPtr _parClass;
  int _scope = 0;
  RString _displayName;
  RString _nameSound;
  int _weaponType = 0;
  RString _picture;
  RString _library;
  RString _modelName;
  WeaponSimulation _simulation = WSUnknown;
  float _fireLightDuration = 0;
  float _fireLightIntensity = 0;
  bool _shotFromTurret = false;
  Ref<Texture> _uiPicture;
  bool _canDrop = true;
  float _dexterity = 1;
  bool _shownAlways = false;
  float _value = 1;
  RefArray<MuzzleType> _muzzles;
  float _maxRange = 0;
  int _shapeRef = 0;
  Ref<WeaponObject> _object;
  AnimationAnimatedTexture _fireAnimation;
  AnimationHolder _animations;
  AnimationSourceArray _animSources;
  // The skeleton bound while the model data is.
  Skeleton *_boundSkeleton = nullptr;
};

// One usable combination of a weapons state: a magazine in a muzzle of a
// weapon, fired in one mode. Every reference is null by default.
class MagazineSlot : public Animated {
public:
  MagazineSlot();
  ~MagazineSlot() override;
  // Whether the player is offered the slot: not when its mode is hidden.
  bool ShowToPlayer() const { return !_mode || _mode->_showToPlayer; }

  // The values the weapon animations read, 0 without a magazine. The
  // revolving drum: (reload clamped to 0..1 + rounds left) / the type's
  // "count", 0 without a type or a "count" above 0. The reload, clamped to
  // 0..1. The magazine reload, its share of the total (at most 1; 0 without
  // a total). Empty: 1 with no rounds left.
  float GetRevolvingPhase() const;
  float GetReloadPhase() const;
  float GetReloadMagazinePhase() const;
  float GetIsEmptyPhase() const;

  Ref<WeaponType> _weapon;
  Ref<MuzzleType> _muzzle;
  Ref<WeaponModeType> _mode;
  Ref<Magazine> _magazine;
  // Cleared when a magazine is attached.
  int32_t _attachValue = 0;
  // The phase of the reload move that loads this slot; 0 once it ended.
  float _reloadProgress = 0;
};
