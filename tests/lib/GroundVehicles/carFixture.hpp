#pragma once
// Car classes as the tests write them: every key a car type reads, one
// statement each, so that a class can leave one out.
#include <string>
#include <vector>

namespace cartest {

// Every key a car class needs, one statement each, so that a class can
// leave one out.
inline const std::vector<std::string> CarKeys = {
    "scope = 2", "simulation = \"car\"", "VEHICLE_KEYS", "canFloat = 0", "leftDustEffect = \"\"",
    "rightDustEffect = \"\"", "leftWaterEffect = \"\"", "rightWaterEffect = \"\"", "selectionBrakeLights = \"\"",
    "memoryPointMissile = \"\"", "memoryPointMissileDir = \"\"", "soundGear[] = {\"\", 1, 1}", "class Exhausts {}",
    "memoryPointsLeftWaterEffect = \"\"", "memoryPointsRightWaterEffect = \"\"", "wheelCircumference = 2.5",
    "turnCoef = 3", "terrainCoef = 2", "damperSize = 0.2", "damperForce = 3", "damperDamping = 4",
    "scudModel = \"\"", "class PlateInfos {}", "dammageHalf[] = {}", "dammageFull[] = {}"};

// A class with every key (less the one named skip) and a class of the name
// on it with the extra text, which overrides them.
inline std::string CarClass(const std::string &name, const std::string &extra = std::string(),
                     const std::string &skip = std::string()) {
  std::string keys;
  for (const std::string &key : CarKeys) {
    const size_t end = key.find_first_of(" =[");
    std::string head = key.substr(0, end);
    if (head == "class") head = key.substr(6, key.find(' ', 6) - 6);
    if (!skip.empty() && head == skip) continue;
    keys += key + ";\n";
  }
  return "class " + name + "Keys {\n" + keys + "};\nclass " + name + " : " + name + "Keys {\n" + extra + "\n};\n";
}

} // namespace cartest
