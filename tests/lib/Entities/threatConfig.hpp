/*
 * Supplies one configuration text, held as a raw string literal, that the threat tests load before
 * they look up weapons and magazines by class name. Weapons name their muzzle, the muzzle names
 * its magazines and modes, and the magazine leads to the ammunition whose hit value scales the
 * result. Mode variants inherit from ModeSingle and override only what differs, so a change there
 * shifts the expected numbers of nearly every test.
 */
#pragma once
// Weapons, magazines and ammunition for the tests of the threat sums. Mode
// "Single" is the curve through (10, 0.2), (100, 0.8) and (400, 0.1) with
// 0.5 s between shots; "Weak" lies below it everywhere and "Sure" above
// it. Magazine "Mag30" holds 30 rounds of a round with hit 10.
namespace threattest {

// The magazine size decides which limit a rate meets: at 0.5 s a mode fires 120 shots a minute, so
// Mag30 caps W1 at 0.8 * 10 * 30 = 240, while MagHuge leaves WHuge at 0.8 * 10 * 120 = 960.
// ModeStep inherits midRange 100, which makes all three ranges equal and leaves no distance to
// divide a slope by. Keep the order in modes[], since tests address slots by index: W3 cut to its
// first slot must leave Weak.
inline const char *WeaponConfig() {
  return R"(
class CfgAmmo { class Round10 { simulation = "shotBullet"; hit = 10; }; };
class CfgMagazines {
  class Mag30 { count = 30; ammo = "Round10"; };
  class MagHuge { count = 10000; ammo = "Round10"; };
  class MagBare { count = 30; ammo = ""; };
};
class ModeSingle {
  minRange = 10; minRangeProbab = 0.2; midRange = 100; midRangeProbab = 0.8; maxRange = 400; maxRangeProbab = 0.1;
  reloadTime = 0.5;
};
class ModeWeak : ModeSingle { minRangeProbab = 0.1; midRangeProbab = 0.4; maxRangeProbab = 0.05; };
class ModeSure : ModeSingle { minRangeProbab = 1; midRangeProbab = 1; maxRangeProbab = 1; };
class ModeFast : ModeSingle { reloadTime = 0; };
class ModeNowhere : ModeSingle { minRange = 0; midRange = 0; maxRange = 0; };
class ModeStep : ModeSingle { minRange = 100; maxRange = 100; };
class CfgWeapons {
  class W1 {
    type = 1; muzzles[] = {"M1"};
    class M1 { magazines[] = {"Mag30"}; modes[] = {"Single", "Weak"}; class Single : ModeSingle {}; class Weak : ModeWeak {}; };
  };
  class W3 {
    type = 1; muzzles[] = {"M3"};
    class M3 {
      magazines[] = {"Mag30"}; modes[] = {"Weak", "Single", "Sure"};
      class Weak : ModeWeak {}; class Single : ModeSingle {}; class Sure : ModeSure {};
    };
  };
  class WFast { type = 1; muzzles[] = {"M1"}; class M1 { magazines[] = {"Mag30"}; modes[] = {"Fast"}; class Fast : ModeFast {}; }; };
  class WFastHuge { type = 1; muzzles[] = {"M1"}; class M1 { magazines[] = {"MagHuge"}; modes[] = {"Fast"}; class Fast : ModeFast {}; }; };
  class WHuge { type = 1; muzzles[] = {"M1"}; class M1 { magazines[] = {"MagHuge"}; modes[] = {"Single"}; class Single : ModeSingle {}; }; };
  class WUnfed { type = 1; muzzles[] = {"M1"}; class M1 { magazines[] = {}; modes[] = {"Single"}; class Single : ModeSingle {}; }; };
  class WBare { type = 1; muzzles[] = {"M1"}; class M1 { magazines[] = {"MagBare"}; modes[] = {"Single"}; class Single : ModeSingle {}; }; };
  class WNowhere { type = 1; muzzles[] = {"M1"}; class M1 { magazines[] = {"Mag30"}; modes[] = {"Nowhere"}; class Nowhere : ModeNowhere {}; }; };
  class WStep { type = 1; muzzles[] = {"M1"}; class M1 { magazines[] = {"Mag30"}; modes[] = {"Step"}; class Step : ModeStep {}; }; };
};
)";
}

} // namespace threattest
