#pragma once
// The keys of a complete crewed vehicle class and of a complete turret class
// (markers "VEHICLE_KEYS;" and "TURRET_KEYS;" in configuration texts) and
// the classes of the crewmen the tests seat (marker "CREWMAN_CLASSES;"),
// kept apart from the type fixtures so that tests of whole programs can
// write them into their configurations.
#include <string>

namespace crewtest {

inline const char *VehicleKeys() {
  return R"(
    AI_TYPE_KEYS;
    getInRadius = 2.5; hasDriver = 1; driverForceOptics = 0; crewVulnerable = 1; enableManualFire = 0;
    crew = "Soldier"; driverAction = "ManActDriver"; driverInAction = "ManActDriverIn"; getInAction = "GetInLow";
    getOutAction = "GetOutLow"; transportSoldier = 2; typicalCargo[] = {};
    cargoAction[] = {}; cargoGetInAction[] = {}; cargoGetOutAction[] = {};
    driverCompartments = 1; cargoCompartments[] = {1}; hideProxyInCombat = 0; forceHideDriver = 0;
    unloadInCombat = 1; insideSoundCoef = 0.5; occludeSoundsWhenIn = 0.3; obstructSoundsWhenIn = 0.4;
    driverOpticsColor[] = {1, 1, 1, 1};
    class ViewCargo { initAngleY = 0; minAngleY = -90; maxAngleY = 90; initAngleX = 0; minAngleX = -30; maxAngleX = 30;
                      initFov = 0.7; minFov = 0.4; maxFov = 0.9; };
    class ViewOptics { initAngleY = 0; minAngleY = -30; maxAngleY = 30; initAngleX = 0; minAngleX = -10; maxAngleX = 10;
                       initFov = 0.3; minFov = 0.1; maxFov = 0.3; };
    castDriverShadow = 0; castCargoShadow = 0; viewDriverShadow = 0; viewDriverShadowDiff = 1; viewDriverShadowAmb = 1;
    viewCargoShadow = 0; viewCargoShadowDiff = 1; viewCargoShadowAmb = 1;
    ejectDeadDriver = 0; ejectDeadCargo = 0; hideWeaponsDriver = 1; hideWeaponsCargo = 0;
    class MFD {}; class Turrets {}; class Sounds {}; class SoundEvents {};
    memoryPointDriverOptics = ""; driverOpticsModel = ""; driverOpticsEffect[] = {};
    memoryPointsGetInDriver = "pos driver"; memoryPointsGetInDriverDir = "pos driver dir";
    memoryPointsGetInCargo = "pos cargo"; memoryPointsGetInCargoDir = "pos cargo dir";
    memoryPointsGetInCoDriver = "pos codriver"; memoryPointsGetInCoDriverDir = "pos codriver dir";
    cargoIsCoDriver[] = {};
)";
}

inline const char *TurretKeys() {
  return R"(
    minElev = -5; maxElev = 25; minTurn = -360; maxTurn = 360; maxHorizontalRotSpeed = 1.2; maxVerticalRotSpeed = 0.8;
    soundServo[] = {"", 1, 1}; animationSourceBody = "mainTurret"; animationSourceGun = "mainGun";
    animationSourceHatch = "hatchGunner"; proxyType = 1; proxyIndex = 1; lockWhenDriverOut = 0;
    lockWhenVehicleSpeed = -1; gunnerName = "gunner"; gunnerAction = "ManActGunner"; gunnerInAction = "GunnerIn";
    gunnerGetInAction = "GetInHigh"; gunnerGetOutAction = "GetOutHigh";
    gunnerOpticsColor[] = {1, 1, 1, 1}; gunnerOutOpticsColor[] = {1, 1, 1, 1};
    class ViewGunner { initAngleY = 0; minAngleY = -90; maxAngleY = 90; initAngleX = 0; minAngleX = -30; maxAngleX = 30;
                       initFov = 0.7; minFov = 0.4; maxFov = 0.9; };
    class ViewOptics { initAngleY = 0; minAngleY = -30; maxAngleY = 30; initAngleX = 0; minAngleX = -10; maxAngleX = 10;
                       initFov = 0.3; minFov = 0.1; maxFov = 0.3; };
    startEngine = 1; outGunnerMayFire = 0; gunnerOutFireAlsoInInternalCamera = 1; inGunnerMayFire = 1;
    gunnerFireAlsoInInternalCamera = 1; gunnerForceOptics = 1; gunnerOpticsShowCursor = 1; gunnerOutForceOptics = 0;
    gunnerOutOpticsShowCursor = 0; castGunnerShadow = 0; viewGunnerShadow = 0; viewGunnerShadowDiff = 1;
    viewGunnerShadowAmb = 1; ejectDeadGunner = 0; hideWeaponsGunner = 1; forceHideGunner = 0; canHideGunner = 1;
    viewGunnerInExternal = 0; gunnerUsesPilotView = 0; gunnerCompartments = 2; stabilizedInAxes = 3;
    gunnerOpticsEffect[] = {}; gunnerOutOpticsEffect[] = {};
    class Turrets {}; weapons[] = {}; magazines[] = {};
    primaryGunner = 1; primaryObserver = 0; hasGunner = 1; commanding = 1;
    selectionFireAnim = ""; body = ""; gun = ""; gunBeg = "gun muzzle"; gunEnd = "gun breech";
    memoryPointGun = "gun muzzle"; missileBeg = ""; missileEnd = ""; gunnerOpticsModel = ""; gunnerOutOpticsModel = "";
    memoryPointGunnerOptics = "gunner view"; memoryPointGunnerOutOptics = "";
    memoryPointsGetInGunner = "pos gunner"; memoryPointsGetInGunnerDir = "pos gunner dir";
)";
}

// Person, abstract with every key of an AI type, and Crewman of it: classes
// of CfgVehicles.
inline const char *CrewmanClasses() { return "class Person { scope = 0; AI_TYPE_KEYS; }; class Crewman : Person {};"; }

// The text with the markers replaced by the keys (AI_TYPE_KEYS last, as the
// vehicle keys and the crewman classes hold that marker too).
inline std::string WithCrewKeys(std::string text) {
  const auto replace = [&text](const std::string &marker, const char *keys) {
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at))
      text.replace(at, marker.size(), keys);
  };
  replace("CREWMAN_CLASSES;", CrewmanClasses());
  replace("VEHICLE_KEYS;", VehicleKeys());
  replace("TURRET_KEYS;", TurretKeys());
  return text;
}

} // namespace crewtest
