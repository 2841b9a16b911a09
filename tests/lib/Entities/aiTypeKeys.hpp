#pragma once
// The keys of a complete AI type class, for configuration texts of tests.
#include <string>

namespace typetest {

// Every key the AI type load and its model data read directly, with plain values: a class
// whose body holds them loads without a "No entry" line. Configuration
// texts of the tests write the marker "AI_TYPE_KEYS;" where a class takes
// them.
inline const char *AITypeKeys() {
  return R"(
    accuracy = 1; camouflage = 1; audible = 1; displayName = "Thing"; weaponSlots = 0;
    spotableNightLightsOff = 0.1; spotableNightLightsOn = 4; visibleNightLightsOff = 0.1; visibleNightLightsOn = 0.2;
    nameSound = ""; side = 3; destrType = 0; picture = ""; portrait = ""; icon = "";
    cost = 100; fuelCapacity = 0; armor = 100; damageResistance = 0.01;
    extCameraPosition[] = {0, 2, -20}; groupCameraPosition[] = {0, 5, -30};
    maxSpeed = 0; limitedSpeedCoef = 0.22; secondaryExplosion = -1; sensitivity = 2.5; sensitivityEar = 0.1;
    brakeDistance = 5; precision = 1; formationX = 10; formationZ = 20; formationTime = 5;
    steerAheadSimul = 1; steerAheadPlan = 2;
    class ViewPilot {
      initAngleY = 0; minAngleY = -150; maxAngleY = 150; initAngleX = 0; minAngleX = -50; maxAngleX = 50;
      initFov = 0.7; minFov = 0.42; maxFov = 0.85;
    };
    class HeadLimits { initAngleY = 0; minAngleY = -90; maxAngleY = 90; initAngleX = 0; minAngleX = -40; maxAngleX = 40; };
    predictTurnSimul = 1.2; predictTurnPlan = 1.2; minFireTime = 20; enableWatch = 0; enableRadio = 0;
    transportFuel = 0; transportRepair = 0; transportAmmo = 0; transportMaxWeapons = 0; transportMaxMagazines = 0;
    class TransportWeapons {}; class TransportMagazines {};
    alwaysTarget = 0; irTarget = 0; irScanToEyeFactor = 1; irScanRangeMin = 0; irScanRangeMax = 0;
    irScanGround = 1; nightVision = 0; laserScanner = 0; laserTarget = 0;
    commanderCanSee = 31; driverCanSee = 31; gunnerCanSee = 31; attendant = 0; preferRoads = 0;
    unitInfoType = "UnitInfoOther"; hideUnitInfo = 0;
    soundEngine[] = {"", 1, 1}; soundEnviron[] = {"", 1, 1}; soundDammage[] = {"", 1, 1}; soundCrash[] = {"", 1, 1};
    soundLandCrash[] = {"", 1, 1}; soundWaterCrash[] = {"", 1, 1}; soundGetIn[] = {"", 1, 1}; soundGetOut[] = {"", 1, 1};
    soundServo[] = {"", 1, 1}; soundEngineOnInt[] = {"", 1, 1}; soundEngineOffInt[] = {"", 1, 1};
    soundEngineOnExt[] = {"", 1, 1}; soundEngineOffExt[] = {"", 1, 1};
    class SoundEnvironExt {}; class SoundGear {}; class SoundEquipment {};
    weapons[] = {}; magazines[] = {}; threat[] = {0.7, 0.5, 0.3}; type = 0; reversed = 0;
    selectionFireAnim = ""; selectionClan = ""; selectionDashboard = ""; selectionShowDamage = "";
    selectionBackLights = ""; memoryPointSupply = ""; supplyRadius = 0; enableGPS = 0;
    hiddenSelections[] = {}; hiddenSelectionsTextures[] = {}; selectionDamage = "";
    armorLights = 0; aggregateReflectors[] = {};
)";
}

// The keys a thing type reads beyond the AI type's, with plain values:
// the marker "THING_KEYS;".
inline const char *ThingTypeKeys() {
  return R"(
    submerged = 0; submergeSpeed = 0; timetolive = 0; disappearAtContact = 0; airFriction2[] = {0, 0, 0};
    airFriction1[] = {0, 0, 0}; airFriction0[] = {0, 0, 0}; airRotation = 0; gravityFactor = 1;
    minHeight = 0; avgHeight = 0; maxHeight = 0;
)";
}

// The text with every marker "AI_TYPE_KEYS;" and "THING_KEYS;" replaced by
// the keys.
inline std::string WithAITypeKeys(std::string text) {
  const auto replace = [&text](const std::string &marker, const char *keys) {
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at))
      text.replace(at, marker.size(), keys);
  };
  replace("AI_TYPE_KEYS;", AITypeKeys());
  replace("THING_KEYS;", ThingTypeKeys());
  return text;
}

} // namespace typetest
