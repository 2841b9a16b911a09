// A rifle with its ammunition, magazines and optics effects, linked by name from class to class.
class CfgOpticsEffect { class E1 { type = "blur"; priority = 1; params[] = {0.5}; }; };
class CfgAmmo { class B1 { simulation = "shotBullet"; }; };
class CfgMagazines { class M1 { ammo = "B1"; count = 30; }; class M2 { ammo = "M2"; }; };
class CfgWeapons {
  class Rifle {
    // GL is a class below, Nope has no entry and Value is a number.
    scope = 2; simulation = "Weapon"; uiPicture = "ui\rifle"; muzzles[] = {"this", "GL", "Nope", "Value"};
    Value = 5; magazines[] = {"M1", "M2", ""}; modes[] = {"this", "FullAuto", 3};
    // All three ranges are equal, so the differences between them are zero.
    class FullAuto { minRange = 50; midRange = 50; maxRange = 50; recoilProne = ""; };
    opticsPPEffects[] = {"E1", "Missing", {1, 2}}; forceOptics = 300;
    reloadSound[] = {"reload.wss", 1, 1};
    class GL { laser = 1; magazines = "M1"; modes = "this"; opticsPPEffects = "E1"; };
  };
  class Odd { muzzles = "this"; scope = 0; };
};
