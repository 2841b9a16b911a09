#pragma once
// Weather classes for tests: a "Weather" class of overcast entries, lighting
// tables and the two thunderbolt kinds, parsed into a file of its own inside
// a class "World", as a world's configuration class holds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/World/glob.hpp"

namespace weathertest {

struct OvercastRow {
  float overcast = 0;
  std::string sky, skyR, horizon;
  float alpha = 0.2f, bright = 0.3f, speed = 0.4f, through = 0.6f, cloudDiffuse = 0.7f, waves = 0.8f;
  float lightingOvercast = 0;
};

inline std::string Number(float v) { return std::to_string(v); }

inline std::string OvercastText(const std::vector<OvercastRow> &rows) {
  std::string text = "class Overcast {\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    const OvercastRow &r = rows[i];
    text += "class Entry" + std::to_string(i) + " { overcast = " + Number(r.overcast) + "; sky = \"" + r.sky +
            "\"; skyR = \"" + r.skyR + "\"; horizon = \"" + r.horizon + "\"; alpha = " + Number(r.alpha) +
            "; bright = " + Number(r.bright) + "; speed = " + Number(r.speed) + "; through = " + Number(r.through) +
            "; cloudDiffuse = " + Number(r.cloudDiffuse) + "; waves = " + Number(r.waves) +
            "; lightingOvercast = " + Number(r.lightingOvercast) + "; };\n";
  }
  return text + "};\n";
}

// A lighting table: its overcast and its entries as written (rows are
// "name[] = {...};" lines).
struct LightingClass {
  float overcast = 0;
  std::string body;
};

inline std::string LightingText(const std::vector<LightingClass> &tables) {
  std::string text = "class Lighting {\n";
  for (size_t i = 0; i < tables.size(); ++i)
    text += "class Table" + std::to_string(i) + " { overcast = " + Number(tables[i].overcast) + ";\n" +
            tables[i].body + "};\n";
  return text + "};\n";
}

// A lighting row of plain colours: sun elevation in degrees, total and
// ambient light at low and high brightness, colorA, colorB, lightValue.
inline std::string Row(const std::string &name, float degrees, const std::string &colors, float lightValue) {
  return name + "[] = {" + Number(degrees) + ", " + colors + ", " + Number(lightValue) + "};\n";
}

inline std::string BoltsText(const std::string &normModel = "", const std::string &heavyModel = "") {
  return "class ThunderboltNorm { model = \"" + normModel +
         "\"; soundFar[] = {\"sound\\norm_far\", 1, 1, 3000}; soundNear[] = {\"sound\\norm_near\", 2, 1, 1500}; };\n"
         "class ThunderboltHeavy { model = \"" +
         heavyModel +
         "\"; soundFar[] = {\"sound\\heavy_far\", 3, 1, 4000}; soundNear[] = {\"sound\\heavy_near\", 4, 1.5, 2000}; "
         "};\n";
}

// "class World { class Weather { ... }; };" parsed.
class WeatherFile {
public:
  explicit WeatherFile(const std::string &weatherBody) {
    const std::string text = "class World {\nclass Weather {\n" + weatherBody + "};\n};\n";
    EXPECT_EQ(file.ParseText(text.c_str(), text.size(), "weather.cpp"), LSOK);
  }
  const ParamEntry &World() const { return *(file >> "World"); }
  const ParamEntry &Weather() const { return *(file >> "World" >> "Weather"); }

  ParamFile file;
};

// The game time and the global random generator for the scope of a test:
// the time set and the generator seeded, both put back afterwards.
class TimeAndRandomScope {
public:
  explicit TimeAndRandomScope(int32_t time = 1000, int32_t seed = 12345)
      : _time(Glob().time), _random(GRandGen) {
    Glob().time = time;
    GRandGen = RandomGenerator(0, seed);
  }
  ~TimeAndRandomScope() {
    Glob().time = _time;
    GRandGen = _random;
  }
  TimeAndRandomScope(const TimeAndRandomScope &) = delete;
  TimeAndRandomScope &operator=(const TimeAndRandomScope &) = delete;

private:
  int32_t _time;
  RandomGenerator _random;
};

} // namespace weathertest
