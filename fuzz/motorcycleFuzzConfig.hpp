#pragma once
// The motorbike class of the motorcycle fuzz targets ("FuzzBike"): the keys
// a motorcycle type reads, no model and no turrets.

inline constexpr char MotorcycleFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzBike {
    scope = 2; simulation = "motorcycle"; side = 1; hasDriver = 1; transportSoldier = 1; fuelCapacity = 20;
    maxSpeed = 36; gearBox[] = {-1.2, 0, 1.2, 2.4}; canFloat = 0; wheelCircumference = 2; turnCoef = 3;
    terrainCoef = 2; isBicycle = 0; damperSize = 0.2; damperForce = 3; damperDamping = 4;
    class PlateInfos {}; dammageHalf[] = {}; dammageFull[] = {};
    class Turrets {};
  };
};
)";
