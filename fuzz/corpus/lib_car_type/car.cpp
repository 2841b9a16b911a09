// One car type with wheel, damper and water settings, number plates and a hit point.
fontPlate = "PlateFont";
class CfgVehicles {
  class Wheeled {
    scope = 2; simulation = "car"; maxSpeed = 72; canFloat = 1;
    wheelCircumference = 2.5; turnCoef = 3; terrainCoef = 2; damperSize = 0.2; damperForce = 3; damperDamping = 4;
    waterSpeedFactor = 0.5; scudModel = ""; dammageHalf[] = {}; dammageFull[] = {};
    // The second plate has a number as its name and no colour.
    class PlateInfos { class plate1 { color[] = {1, 1, 1, 1}; name = "spz"; }; class plate2 { name = 5; }; };
    class HitPoints { class HitBody { armor = 1; material = -1; name = ""; passThrough = 1; }; };
  };
};
