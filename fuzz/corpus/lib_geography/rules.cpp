// World rules that replace one model by another, with a place name and the location types it can
// refer to.
class CfgWorlds {
  class fuzzland {
    minTreesInForestSquare = 2;
    class Names { class Hill { name = "Hill"; position[] = {120, 340}; type = "NameCity"; }; };
    class ReplaceObjects {
      class One { replace = "data\m1.p3d"; with[] = {"data\m2.p3d", "data\m3.p3d"}; };
      class Two { replace = "data\m4.p3d"; with[] = {"data\m5.p3d"}; center = 1; };
      class Three { replace = "data\m6.p3d"; with[] = {}; };
      // One turns m1 into m2 or m3 and this turns m2 into m1, so applying rules repeatedly could
      // go round.
      class Four { replace = "data\m2.p3d"; with[] = {"data\m1.p3d"}; };
    };
  };
};
class CfgLocationTypes { class Mount { drawStyle = "Mount"; importance = 0; }; class NameCity { drawStyle = "Name"; importance = 3; }; };
