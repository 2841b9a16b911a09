#pragma once
// The configuration of a boat class for tests: the ground vehicle keys (the
// car's list up to its wheel keys, as a boat), the engine effect names and
// the model points the boat reads.
#include <string>
#include <vector>

#include "tests/lib/GroundVehicles/carFixture.hpp"

namespace shiptest {

// A class of the keys (less the one named skip) and a class of the name on
// it with the extra text, which overrides them.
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

} // namespace shiptest
