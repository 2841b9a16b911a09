// One airplane type whose rotor, weapon and pilot entries name selections and memory points, with
// short arrays and zero values among its numbers.
class CfgVehicles {
  class Flyer {
    scope = 2; simulation = "airplane"; maxSpeed = 360; gunAimDown = 0.1;
    envelope[] = {2}; ejectSpeed[] = {1, 2}; landingSpeed = 0; vtol = 1;
    gearDownTime = 2; gearUpTime = 0; mainRotorSpeed = 1; backRotorSpeed = 2;
    selectionRotorStill = "a"; selectionRotorMove = "b";
    // These reuse the names a and b of selectionRotorStill and selectionRotorMove.
    selectionHRotorStill = "a"; selectionHRotorMove = "b"; selectionVRotorStill = "a"; selectionVRotorMove = "b";
    memoryPointGun = "a"; memoryPointLRocket = "b"; memoryPointRRocket = "c"; memoryPointPilot = "p";
    dammageHalf[] = {"x", "y"}; dammageFull[] = {};
    class HitPoints { class HitHull { armor = 1; }; };
  };
};
