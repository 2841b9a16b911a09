/*
 * Holds one piece of configuration text that the shape tests paste into the class Man after
 * AI_TYPE_KEYS, whole or with single keys replaced, before the result is parsed.
 */
#pragma once
// The keys of a man class with every member the man type reads and its
// model set-up uses (memory points, selections, hit points, moves "ManMoves"),
// for tests that put it after AI_TYPE_KEYS in a class of CfgVehicles.

namespace mantypetest {

// The tests edit this text by exact match, so changing the spacing or value of a key they replace
// makes that edit fail. The wound selections differ in form: a plain string, an array of two
// names, of one, of none, and {1, {2}}, which holds no string; the shape tests expect the last two
// to act like an empty name. The order of the HitPoints classes gives their indexes, from HitHead
// at 0 to HitLegs at 3.
inline const char *const ManTypeKeys = R"(
  isMan = 1; minGunElev = 0; maxGunElev = 0; minGunTurn = 0; maxGunTurn = 0; minGunTurnAI = 0; maxGunTurnAI = 0;
  minHeadTurnAI = 0; maxHeadTurnAI = 0; canHideBodies = 0; canDeactivateMines = 0; useInternalLODInVehicles = 0;
  lyingLimitSpeedHiding = 0; crouchProbabilityHiding = 0; lyingLimitSpeedCombat = 0; crouchProbabilityCombat = 0;
  lyingLimitSpeedStealth = 0; maxTurnAngularVelocity = 0; costTurnCoef = 0; boneHead = "head"; microMimics = "Twitch";
  hitSounds[] = {}; vegetationSounds[] = {}; additionalSound[] = {"", 1, 1}; woman = 0; genericNames = "";
  faceType = ""; glassesEnabled = 0; identityTypes[] = {}; respawnMagazines[] = {}; respawnWeapons[] = {};
  class SoundBreath {}; class HitDamage {};
  memoryPointPilot = "pilot"; memoryPointLStep = "lstep"; memoryPointRStep = "rstep"; memoryPointAim = "aim";
  memoryPointCameraTarget = "camera"; memoryPointAimingAxis = "aimaxis"; memoryPointLeaningAxis = "leanaxis";
  memoryPointHeadAxis = "headaxis"; memoryPointHandGrenade = "grenade"; memoryPointCommonDamage = "damage";
  wounds[] = {}; selectionHeadWound[] = {"head_w", "head_alt"}; selectionBodyWound = "body_w";
  selectionLArmWound[] = {"larm_w"}; selectionRArmWound[] = {}; selectionLLegWound[] = {1, {2}};
  selectionRLegWound = "rleg_w"; selectionPersonality = "Personality"; selectionHeadHide = "headhide";
  selectionGlasses = ""; selectionLBrow = ""; selectionMBrow = ""; selectionRBrow = ""; selectionLMouth = "";
  selectionMMouth = ""; selectionRMouth = ""; selectionEyelid = ""; selectionLip = "";
  moves = "ManMoves"; triggerAnim = "";
  class HitPoints {
    class HitHead { armor = 1; material = 1; name = "head"; passThrough = 1; };
    class HitBody { armor = 1; material = 1; name = "body"; passThrough = 1; };
    class HitHands { armor = 1; material = 1; name = "hands"; passThrough = 1; };
    class HitLegs { armor = 1; material = 1; name = "legs"; passThrough = 1; };
  };
)";

} // namespace mantypetest
