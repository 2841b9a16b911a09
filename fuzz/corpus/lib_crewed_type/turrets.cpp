// A tank with crew positions, sounds and a turret that holds another turret, preceded by two proxy
// classes. Names in one class point at entries of another, and several lists differ in length or
// kind from those they go with.
class CfgNonAIVehicles {
  class Proxyseat { simulation = "proxycrew"; crewPosition = 3; };
  class Proxymast { simulation = "alwaysshow"; };
};
class CfgVehicles {
  class Vehicle {
    scope = 2; simulation = "tank"; fuelCapacity = 10; transportSoldier = 2;
    driverAction = "ManActDriver"; cargoAction[] = {"a", "b"}; cargoCompartments[] = {1, 2};
    memoryPointsGetInDriver = "c"; memoryPointsGetInDriverDir = "d";
    // Two positions but one direction, so the second position has no direction of its own.
    memoryPointsGetInCargo[] = {"c", "e"}; memoryPointsGetInCargoDir[] = {"d"}; cargoIsCoDriver[] = {1, 0};
    engineSound[] = {"engine.wss", 1, 1};
    class Sounds {
      // The sound names the engineSound entry above instead of giving a file.
      class Engine { sound = "engineSound"; frequency = "rpm*2"; volume = "water"; cone[] = {1, 2, 3, 4}; };
      class Quiet { sound[] = {"quiet.wss", 0, 1}; frequency = "rpm*"; volume = "1"; };
    };
    class SoundEvents { class Hit { sound[] = {"", 1, 1}; limit = 1; expression = "speed"; }; };
    class MFD { class Gauges {}; x = 1; };
    class Turrets {
      class MainTurret {
        minElev = -5; maxElev = 25; body = "mainTurret"; gunBeg = "a"; gunEnd = "b";
        animationSourceGun = "mainGun"; proxyType = 3; proxyIndex = 2; primaryGunner = 1;
        memoryPointsGetInGunner = "e"; memoryPointsGetInGunnerDir = "d";
        gunnerOpticsEffect[] = {"Missing"}; weapons[] = {"Nope"};
        class HitPoints { class HitTurret { armor = 1; name = "turret"; }; };
        // Both gun points are the same, so the line between them has no length.
        class Turrets { class CommanderOptics { commanding = 1; gunBeg = "a"; gunEnd = "a"; }; };
      };
      // A number among the turret classes, so a walk over Turrets also meets an entry that is not
      // a class.
      value = 3;
    };
  };
};
