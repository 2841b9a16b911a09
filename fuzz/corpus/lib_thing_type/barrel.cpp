// Two drifting things, one with full, ordered settings and one with strings, nested arrays and
// extreme numbers in their place.
class CfgVehicles {
  class Barrel { scope = 2; simulation = "thing"; armor = 2; submerged = 0.1; submergeSpeed = 0.02;
    timetolive = 5; disappearAtContact = 1; airFriction2[] = {1, 2, 3}; airFriction1[] = {0, 0, 0};
    airFriction0[] = {0.1, 0.2}; airRotation = 0.5; gravityFactor = 0.3; minHeight = 1; avgHeight = 2; maxHeight = 4; };
  class Leaf { scope = 2; simulation = "thingeffect"; airFriction2[] = {0.1, 0, 0}; airFriction1[] = {0.2, {1}, 0};
    // The heights descend, 4, 2, 1, where Barrel's ascend.
    airFriction0[] = "x"; airRotation = 1e30; gravityFactor = -1; minHeight = 4; avgHeight = 2; maxHeight = 1; };
};
