// A thing type with weapons, magazines, view limits and several forms of sound entry, along with
// the small weapon, magazine and icon classes it names.
class CfgWeapons { class gun {}; };
class CfgMagazines { class clip {}; };
class CfgVehicleIcons { iconBox = "data\box_ic"; };
class CfgVehicles {
  class Box {
    scope = 2; simulation = "thing"; armor = 4; maxSpeed = 36; cost = 5; icon = "iconBox";
    irScanRange = 500; irScanRangeMin = 10; unitInfoType[] = {"A", "B"}; threat[] = {0.1, 0.5};
    weapons[] = {"gun", "none"}; magazines[] = {"clip"};
    // The list mixes names with a weight; wa is an entry on this line, while wb has none here.
    soundEnviron[] = {"wind", 0.5, 1}; soundWoodCrash[] = {"wa", 0.3, "wb"}; wa[] = {"a", 1, 1};
    // The fields of view run downwards, from minFov 1 to maxFov 0.5.
    class ViewPilot { initAngleY = 0; minAngleY = -90; maxAngleY = 90; minFov = 1; initFov = 0.7; maxFov = 0.5; };
    class HeadLimits { minAngleX = 10; maxAngleX = -10; };
    class TransportWeapons { class A { weapon = "gun"; count = 2; }; class B { count = 1; }; };
    class TransportMagazines { class A { magazine = "clip"; count = 0; }; };
    class SoundEnvironExt { normal[] = {{"s", 1, 1}, {"g", {"x", 1, 1}}, {"s", 1, 1, 800}, 3}; other = 1; };
    // The two names differ only in letter case.
    class SoundGear { boots[] = {{"walk", {"w", 1, 1}}, {"WALK", 1}}; };
    class SoundEquipment { };
  };
};
