// A crate carrying weapons and magazines defined just above it, with counts beyond its limits.
class CfgMagazines { class M { count = 30; type = 256; }; };
class CfgWeapons { class W { type = 1; muzzles[] = {"this"}; magazines[] = {"M"}; modes[] = {"this"}; }; };
class CfgVehicles {
  class Crate { scope = 1; simulation = "thing"; transportMaxWeapons = 2; transportMaxMagazines = 1; showWeaponCargo = 1;
    class TransportWeapons { class _xx_W { weapon = "W"; count = 6; }; class Odd { weapon[] = {1}; count = -4; }; };
    // The largest 32-bit signed value, so adding even one more overflows that type.
    class TransportMagazines { class _xx_M { magazine = "M"; count = 2147483647; }; };
  };
};
