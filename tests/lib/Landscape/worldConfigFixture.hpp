#pragma once
// The world configuration of landscape tests: world classes with every key
// the world set-up reads (empty or small values), plus the keys a test adds,
// and the water surface of "CfgSurfaces".
#include <map>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"

namespace worldtest {

// Key = value lines of a world class, in the class's text form (values
// written as they stand: quote strings yourself).
using WorldKeys = std::map<std::string, std::string>;

// The "Weather" class every world has: one clear overcast entry without
// textures, one lighting table without rows, and thunderbolt kinds without
// models or sounds.
inline std::string WeatherClassText() {
  const std::string bolt = "{ model = \"\"; soundFar[] = {\"\", 1, 1}; soundNear[] = {\"\", 1, 1}; };\n";
  return "  class Weather {\n"
         "    class ThunderboltNorm " + bolt +
         "    class ThunderboltHeavy " + bolt +
         "    class Overcast { class Clear { overcast = 0; sky = \"\"; skyR = \"\"; horizon = \"\"; alpha = 0; "
         "bright = 1; speed = 0; through = 1; cloudDiffuse = 0; waves = 0; lightingOvercast = 0; }; };\n"
         "    class Lighting { class Day { overcast = 0; }; };\n"
         "  };\n";
}

// One world class: the keys every world has, where the test's own keys
// replace or add to them.
inline std::string WorldClassText(const std::string &name, const WorldKeys &keys = {}) {
  WorldKeys all = {{"midDetailTexture", "\"\""}, {"seaTexture", "\"\""},        {"seaMaterial", "\"\""},
                   {"shoreMaterial", "\"\""},    {"shoreFoamMaterial", "\"\""}, {"shoreWetMaterial", "\"\""},
                   {"clouds[]", "{\"\", \"\", \"\", \"\"}"},
                   {"clutterGrid", "1"},        {"clutterDist", "50"},        {"noDetailDist", "40"},
                   {"fullDetailDist", "10"}};
  for (const auto &[key, value] : keys) all[key] = value;
  std::string text = "class " + name + " {\n  class Rain { texture = \"\"; };\n" + WeatherClassText();
  for (const auto &[key, value] : all) text += "  " + key + " = " + value + ";\n";
  return text + "};\n";
}

// "CfgSurfaces" with its water surface (the surface files given), and "CfgWorlds" with the classes
// given (name -> the test's own keys).
inline std::string WorldConfigText(const std::map<std::string, WorldKeys> &worlds,
                                   const std::string &waterFiles = "water") {
  std::string text = "class CfgSurfaces {\n  class Water { files = \"" + waterFiles +
                     "\"; rough = 0; dust = 0; soundEnviron = \"water\"; };\n};\n"
                     "class CfgWorlds {\n";
  for (const auto &[name, keys] : worlds) text += WorldClassText(name, keys);
  return text + "};\n";
}

// Replaces the global configuration with that text; false when it does not parse.
inline bool SetWorldConfig(const std::map<std::string, WorldKeys> &worlds, const std::string &waterFiles = "water") {
  const std::string text = WorldConfigText(worlds, waterFiles);
  Pars().Clear();
  return Pars().ParseText(text.c_str(), text.size(), "config.cpp") == LSOK;
}

} // namespace worldtest
