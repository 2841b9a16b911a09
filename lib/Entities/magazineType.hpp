#pragma once
// Magazine types: the classes of "CfgMagazines" as the weapons, the supply
// cargo and the gear displays read them, shared through the magazine type
// bank (weaponTypes.hpp).
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Shape/shape.hpp"

class AmmoType;
class LODShapeWithShadow;
class WeaponObject;

// A class of "CfgMagazines": names, picture, slot kind, capacity, the speed
// it gives its ammunition, its reload action and the ammunition it holds.
// Required keys are read with the configuration's member access (a missing
// one is reported and reads 0 or ""); optional ones fall back to their
// defaults.
class MagazineType : public RefCount, public LODShapeLoadHandler {
public:
  MagazineType();
  // A type of that name, not loaded (every value 0 or empty).
  explicit MagazineType(const RString &name);
  ~MagazineType() override;
  MagazineType(const MagazineType &) = delete;
  MagazineType &operator=(const MagazineType &) = delete;

  // Reads "CfgMagazines" >> name of the global configuration and holds
  // the class. "scope" 0 shows a user warning and the load goes on.
  // "ammo" names a class of the vehicle type bank that must be an
  // ammunition type; any other name is logged and no ammunition is held.
  void Load(const char *name);

  const RString &GetName() const { return _name; }
  // "picture", or the class name when the picture is empty.
  RString GetPictureName() const;

  // The users of the magazine's model data: every magazine of the type is
  // one for its whole life. The first user takes a shape reference on the
  // ammunition type and makes the weapon object of "modelSpecial" (none
  // for an empty name), whose model then has the type as load handler (the
  // fire textures of "selectionFireAnim" bind level by level); the last
  // user unregisters the handler and gives the ammunition's reference back,
  // and the object stays until the next first user. A release without a
  // user is reported and changes nothing.
  void ShapeAddRef();
  void ShapeRelease();
  int GetShapeUsers() const { return _shapeRef; }
  WeaponObject *GetSpecialObject() const;
  const AnimationAnimatedTexture &GetFireAnimation() const { return _fireAnimation; }

  void LODShapeLoaded(LODShape *shape) override;
  void ShapeLoaded(LODShape *shape, int level) override;
  void ShapeUnloaded(LODShape *shape, int level) override;
  // The users of the "model": the first loads it from the shape bank, the
  // last drops it; an empty "model" gives none. A release without a user
  // is reported and changes nothing.
  void ModelAddRef();
  void ModelRelease();
  int GetModelUsers() const { return _modelRef; }
  LODShapeWithShadow *GetModel() const;

  // A reference in an archive: "name" (minimum version 1). Loading asks the
  // bank for the name read, unchanged (also when empty); null when "name"
  // cannot be read.
  [[nodiscard]] LSError SaveRef(ParamArchive &ar);
  static MagazineType *LoadRef(ParamArchive &ar);

  const ParamEntryPtr &GetParClass() const { return _parClass; }
  int GetScope() const { return _scope; }
  const RString &GetDisplayName() const { return _displayName; }
  const RString &GetPicture() const { return _picture; }
  const RString &GetNameSound() const { return _nameSound; }
  const RString &GetLibraryText() const { return _library; }
  // The slot bits of "type".
  int GetMagazineType() const { return _magazineType; }
  // Rounds in a full magazine ("count").
  int GetMaxAmmo() const { return _maxAmmo; }
  float GetMaxLeadSpeed() const { return _maxLeadSpeed; }
  // "initSpeed" as configured (m/s).
  float GetConfiguredInitSpeed() const { return _initSpeed; }
  // The initial speed at least 0.1 m/s, or the ammunition's "typicalSpeed"
  // when that is not lower.
  float GetInitSpeed() const;
  // 1 / "initSpeed" when that is above 0, else 1e10.
  float GetInvInitSpeed() const { return _invInitSpeed; }
  float GetValue() const { return _value; }
  // "reloadAction" without a leading "ManAct" (any letter case).
  const RString &GetReloadAction() const { return _reloadAction; }
  const RString &GetModelSpecialName() const { return _modelSpecialName; }
  bool GetUseAction() const { return _useAction; }
  const RString &GetUseActionTitle() const { return _useActionTitle; }
  // Null when the class names no ammunition type.
  AmmoType *GetAmmo() const { return _ammo.GetRef(); }
  int GetTracersEvery() const { return _tracersEvery; }
  int GetLastRoundsTracer() const { return _lastRoundsTracer; }

private:
  RString _name;
  ParamEntryPtr _parClass;
  int _scope = 0;
  RString _displayName;
  RString _picture;
  RString _nameSound;
  RString _library;
  int _magazineType = 0;
  int _maxAmmo = 0;
  float _maxLeadSpeed = 0;
  float _initSpeed = 0;
  float _invInitSpeed = 1e10f;
  float _value = 1;
  RString _reloadAction;
  RString _modelSpecialName;
  int _shapeRef = 0;
  Ref<WeaponObject> _specialObject;
  AnimationAnimatedTexture _fireAnimation;
  Ref<LODShapeWithShadow> _model;
  int _modelRef = 0;
  bool _useAction = false;
  RString _useActionTitle;
  Ref<AmmoType> _ammo;
  int _tracersEvery = 0;
  int _lastRoundsTracer = 0;
};
