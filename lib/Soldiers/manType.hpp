#pragma once
// The type of every soldier and civilian: the limits of gun and head
// movement, the AI's stance and turning settings, the breath, pain and hit
// sounds, the face and identity settings, the respawn equipment and the
// head type, read from its class of CfgVehicles; the indices of memory
// points, selections, levels, bones and hit points found in its model; and
// the AI's costs of moving a man over the terrain.
#include <array>
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/soundProbab.hpp"
#include "lib/Entities/woundInfo.hpp"
#include "lib/Soldiers/head.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"

class AnimationRT;
class Landscape;
class Texture;

// A breath level: alternatives {sound, probability}. A row is the levels of
// one breathing style, from calm (0) to out of breath (1).
using BreathLevel = AutoArray<SoundProbab>;
using BreathRow = AutoArray<BreathLevel>;

// A pain sound of a group with its four values: the pause in seconds
// before the next pain sound (minimum, middle, maximum, drawn bell-shaped)
// and the sound's probability within its group.
struct HitDamageEntry {
  SoundPars sound;
  float values[4] = {0, 0, 0, 0};
  float PauseMin() const { return values[0]; }
  float PauseMid() const { return values[1]; }
  float PauseMax() const { return values[2]; }
  float Probability() const { return values[3]; }
};
struct HitDamageGroup {
  RString name;
  AutoArray<HitDamageEntry> entries;
};
// One set of hit-damage sounds: the alternatives and the named groups.
struct HitDamageSet {
  SoundProbabList alternatives;
  AutoArray<HitDamageGroup> groups;
};

class ManType : public EntityAIType {
public:
  explicit ManType(const ParamEntryPtr &cls);
  ~ManType() override;

  // The AI type's keys, then the man's (angles given in degrees are kept in
  // radians), the head type's, the sound tables "SoundBreath" and
  // "HitDamage". A missing key is reported and reads as 0 or empty.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  bool IsAbstract() const override { return false; }
  // The model's memory points, wound and face selections, first-person
  // levels, moves type and skeleton, head bone, head type and hit points,
  // after the AI type's own model data.
  void InitShape() override;
  // Releases the trigger animation, the wound tables, the AI type's model
  // data, the skeleton user and the moves type (the gestures type stays).
  void DeinitShape() override;
  // The AI type's level, the weapon proxies of the memory level, the head,
  // face, head-hide and wound bindings, and the texture hint of the
  // first-person levels; DeinitShapeLevel undoes them, the AI type's last.
  void InitShapeLevel(int level) override;
  void DeinitShapeLevel(int level) override;
  size_t GetMemorySize() const override { return sizeof(*this); }

  // ---- the answers of a man ----
  bool IsPerson() const override { return true; }
  bool ScanTargets() const override { return _isMan; }
  bool ScannedAsTarget() const override { return _isMan; }
  bool IsExcludedFromScan() const override { return !_isMan; }

  // ---- the factories of state-machine functions (manFSM.cpp) ----
  // The men's lookups: Man::CreateFSMCondition, CreateFSMEnterAction and
  // CreateFSMExitAction.
  FSMEntityConditionLookup GetFSMConditionLookup() const override;
  FSMEntityActionLookup GetFSMEnterLookup() const override;
  FSMEntityActionLookup GetFSMExitLookup() const override;

  // ---- the AI's costs over a field's geography value ----
  float GetBaseCost(uint32_t geography, bool operative, bool withGradient) const override;
  float GetGradientPenalty(float gradient) const override;
  // The turn is a signed step count; extra is left as it is.
  float GetStepCost(uint32_t change, float &extra) const override;
  float GetFieldCost(uint32_t geography, int level) const override;
  FieldFactors GetFieldKindFactors(int kind, int level) const override;
  float GetLevelCost(int level) const override;

  // ---- breath ----
  // A sound of the row's level nearest below level (0..1), drawn with the
  // global generator; the empty sound for a row or level without sounds.
  const SoundPars &GetBreathSound(int row, float level) const;
  // The same with the draw (0..1) given.
  const SoundPars &GetBreathSound(int row, float level, float draw) const;

  // ---- body sounds ----
  // The pain sound of the set for the body part (compared without case):
  // the first group of that name with sounds; the draw (0..1), less the
  // probabilities of the sounds so far, picks the first at which it reaches
  // 0 or below, else the last one. Null when no group has sounds.
  static const HitDamageEntry *FindHitDamageSound(const HitDamageSet &set, float random, const char *part);
  // The same for the type's set of that index; null for an index outside
  // the sets (-1: the type has none).
  const HitDamageEntry *FindHitDamageSound(int set, float random, const char *part) const;
  // A sound of the group of the "SoundEquipment" (or "SoundGear") list
  // named after the class, both compared without case; null when either is
  // missing or the group is empty.
  const SoundPars *FindEquipmentSound(const char *className, const char *sound) const;
  const SoundPars *FindGearSound(const char *className, const char *sound) const;

  // ---- values ----
  bool IsMan() const { return _isMan; }
  float GetMinGunElev() const { return _minGunElev; }
  float GetMaxGunElev() const { return _maxGunElev; }
  float GetMinGunTurn() const { return _minGunTurn; }
  float GetMaxGunTurn() const { return _maxGunTurn; }
  float GetMinGunTurnAI() const { return _minGunTurnAI; }
  float GetMaxGunTurnAI() const { return _maxGunTurnAI; }
  float GetMaxTurnAngularVelocity() const { return _maxTurnAngularVelocity; }
  float GetCostTurnCoef() const { return _costTurnCoef; }
  float GetMinHeadTurnAI() const { return _minHeadTurnAI; }
  float GetMaxHeadTurnAI() const { return _maxHeadTurnAI; }
  const SoundProbabList &GetHitSounds() const { return _hitSounds; }
  const SoundPars &GetAdditionalSound() const { return _additionalSound; }
  const AutoArray<HitDamageSet> &GetHitDamage() const { return _hitDamage; }
  const AutoArray<BreathRow> &GetBreathSounds() const { return _breathSounds; }
  const SoundProbabList &GetVegetationSounds() const { return _vegetationSounds; }
  bool CanHideBodies() const { return _canHideBodies; }
  bool CanDeactivateMines() const { return _canDeactivateMines; }
  bool GlassesEnabled() const { return _glassesEnabled; }
  bool UseInternalLODInVehicles() const { return _useInternalLODInVehicles; }
  bool IsWoman() const { return _woman; }
  const RString &GetGenericNames() const { return _genericNames; }
  const RString &GetFaceType() const { return _faceType; }
  const AutoArray<RString> &GetIdentityTypes() const { return _identityTypes; }
  float GetLyingLimitSpeedHiding() const { return _lyingLimitSpeedHiding; }
  float GetCrouchProbabilityHiding() const { return _crouchProbabilityHiding; }
  float GetLyingLimitSpeedCombat() const { return _lyingLimitSpeedCombat; }
  float GetCrouchProbabilityCombat() const { return _crouchProbabilityCombat; }
  float GetLyingLimitSpeedStealth() const { return _lyingLimitSpeedStealth; }
  const AutoArray<RStringB> &GetRespawnWeapons() const { return _respawnWeapons; }
  const AutoArray<RStringB> &GetRespawnMagazines() const { return _respawnMagazines; }
  const HeadType &GetHeadType() const { return _headType; }

  // Filled when the model is set up.
  AnimationRT *GetTriggerAnim() const { return _triggerAnim.GetRef(); }
  int GetHeadBone() const { return _headBone; }
  // -1: no second head bone.
  int GetHeadBone2() const { return _headBone2; }
  int GetStepLPoint() const { return _stepLPoint; }
  int GetStepRPoint() const { return _stepRPoint; }
  int GetCommonDamagePoint() const { return _commonDamagePoint; }
  int GetLevel1100() const { return _level1100; }
  int GetLevel1000() const { return _level1000; }
  int GetPrimaryWeaponProxy() const { return _primaryWeaponProxy; }
  int GetSecondaryWeaponProxy() const { return _secondaryWeaponProxy; }
  int GetHandGunProxy() const { return _handGunProxy; }
  int GetPilotPoint() const { return _pilotPoint; }
  int GetAimingAxisPoint() const { return _aimingAxisPoint; }
  int GetLeaningAxisPoint() const { return _leaningAxisPoint; }
  int GetHeadAxisPoint() const { return _headAxisPoint; }
  int GetAimPoint() const { return _aimPoint; }
  int GetHandGrenadePoint() const { return _handGrenadePoint; }
  int GetCameraTargetPoint() const { return _cameraTargetPoint; }
  MovesTypeMan *GetMovesType() const { return _moveType.GetRef(); }
  MovesTypeGestureMan *GetGesturesType() const { return _gestureType.GetRef(); }
  const AutoArray<int> &GetCollisionBodyComponents() const { return _collisionBodyComponents; }
  const AutoArray<int> &GetCollisionVertexMap() const { return _collisionVertexMap; }
  const AutoArray<int> &GetCollisionComponentMap() const { return _collisionComponentMap; }
  const AnimationSection &GetPersonality() const { return _personality; }
  Texture *GetPersonalityTexture() const { return _personalityTexture.GetRef(); }
  const AnimationSection &GetHeadHide() const { return _headHide; }
  const WoundTextureSelections &GetHeadWound() const { return _headWound; }
  const WoundTextureSelections &GetBodyWound() const { return _bodyWound; }
  const WoundTextureSelections &GetLArmWound() const { return _lArmWound; }
  const WoundTextureSelections &GetRArmWound() const { return _rArmWound; }
  const WoundTextureSelections &GetLLegWound() const { return _lLegWound; }
  const WoundTextureSelections &GetRLegWound() const { return _rLegWound; }
  int GetHitHead() const { return _hitHead; }
  int GetHitBody() const { return _hitBody; }
  int GetHitHands() const { return _hitHands; }
  int GetHitLegs() const { return _hitLegs; }

private:
  void LoadBreathSounds(const ParamEntryPtr &cls);
  void LoadHitDamage(const ParamEntryPtr &cls);
  // The person's collision geometry: per pattern point of the moves
  // skeleton, the first vertex of its selection in the model's geometry
  // level; per pattern component number, the index of that component; and
  // the body component (number 1). Missing entries are -1 and reported;
  // nothing is built without a loaded geometry level or a pattern.
  void InitCollisionMapping();
  // The six wound selections, in their set-up order.
  std::array<WoundTextureSelections *, 6> WoundSelections() {
    return {&_headWound, &_bodyWound, &_lArmWound, &_rArmWound, &_lLegWound, &_rLegWound};
  }

  bool _isMan = false;
  Ref<AnimationRT> _triggerAnim;
  int _headBone = -1;
  int _headBone2 = -1;
  int _stepLPoint = -1;
  int _stepRPoint = -1;
  int _commonDamagePoint = -1;
  float _minGunElev = 0, _maxGunElev = 0;
  float _minGunTurn = 0, _maxGunTurn = 0;
  float _minGunTurnAI = 0, _maxGunTurnAI = 0;
  float _maxTurnAngularVelocity = 0;
  float _costTurnCoef = 0;
  float _minHeadTurnAI = 0, _maxHeadTurnAI = 0;
  SoundProbabList _hitSounds;
  SoundPars _additionalSound;
  AutoArray<HitDamageSet> _hitDamage;
  AutoArray<BreathRow> _breathSounds;
  SoundProbabList _vegetationSounds;
  bool _canHideBodies = false;
  bool _canDeactivateMines = false;
  bool _glassesEnabled = false;
  bool _useInternalLODInVehicles = false;
  bool _woman = false;
  RString _genericNames;
  RString _faceType;
  AutoArray<RString> _identityTypes;
  int _level1100 = 0;
  int _level1000 = 0;
  float _lyingLimitSpeedHiding = 0;
  float _crouchProbabilityHiding = 0;
  float _lyingLimitSpeedCombat = 0;
  float _crouchProbabilityCombat = 0;
  float _lyingLimitSpeedStealth = 0;
  int _primaryWeaponProxy = -1, _secondaryWeaponProxy = -1, _handGunProxy = -1;
  int _pilotPoint = -1;
  int _aimingAxisPoint = -1;
  int _leaningAxisPoint = -1;
  int _headAxisPoint = -1;
  int _aimPoint = -1;
  int _handGrenadePoint = -1;
  int _cameraTargetPoint = -1;
  Ref<MovesTypeMan> _moveType;
  Ref<MovesTypeGestureMan> _gestureType;
  AutoArray<int> _collisionBodyComponents;
  AutoArray<int> _collisionVertexMap;
  AutoArray<int> _collisionComponentMap;
  AnimationSection _personality;
  Ref<Texture> _personalityTexture;
  AnimationSection _headHide;
  WoundTextureSelections _headWound, _bodyWound, _lArmWound, _rArmWound, _lLegWound, _rLegWound;
  int _hitHead = -1, _hitBody = -1, _hitHands = -1, _hitLegs = -1;
  HeadType _headType;
  AutoArray<RStringB> _respawnWeapons;
  AutoArray<RStringB> _respawnMagazines;
};

// Whether a man fits the area of radius r around the position: no land
// square it touches is water of depth 2 or more, or blocked outside a
// forest. A position or radius that is not finite does not fit.
bool IsAreaPassable(const Landscape &land, const Vector3P &position, float r);
