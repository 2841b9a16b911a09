#pragma once
// Boat classes as the tests write them: the ground vehicle keys of the car
// list up to its wheel keys, then the boat's own keys.
#include <string>
#include <vector>

#include "tests/lib/Vehicles/carFixture.hpp"

namespace shipfixture {

// The ground vehicle keys of a class (the car's list up to its own keys).
inline std::string ShipClass(const std::string &name, const std::string &extra,
                             const std::string &skip = std::string()) {
  std::string keys;
  const std::vector<std::string> own = {
      "leftEngineEffect = \"EngineLeft\"", "rightEngineEffect = \"EngineRight\"", "pointPilot = \"pilotEye\"",
      "pointCommander = \"commanderEye\"", "memoryPointsLeftEngineEffect = \"engineL\"",
      "memoryPointsRightEngineEffect = \"engineR\""};
  for (size_t i = 0; i < cartest::CarKeys.size(); ++i) {
    const std::string &key = cartest::CarKeys[i];
    if (key.rfind("wheelCircumference", 0) == 0) break;
    keys += (key == "simulation = \"car\"" ? std::string("simulation = \"ship\"") : key) + ";\n";
  }
  for (const std::string &key : own)
    if (skip.empty() || key.rfind(skip + " ", 0) != 0) keys += key + ";\n";
  return "class " + name + "Keys {\n" + keys + "};\nclass " + name + " : " + name + "Keys {\n" + extra + "\n};\n";
}

} // namespace shipfixture
