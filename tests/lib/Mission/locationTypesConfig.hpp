#pragma once
// The location types of the location tests and fuzz targets, as the text of
// "CfgLocationTypes": one of each draw style, and "Odd", whose style names
// none and whose colour has two numbers.

namespace locationtest {

inline const char LocationTypesConfig[] = R"(
class CfgLocationTypes {
  class Town { drawStyle = "Icon"; texture = "icons\town"; color[] = {1, 0, 0}; size = 24; shadow = 1;
               font = "TestFont"; textSize = 0.05; importance = 3; };
  class Zone { drawStyle = "AREA"; texture = ""; color[] = {0, 1, 0, 0.5}; size = 99; shadow = 0;
               font = "TestFont"; textSize = 0.04; };
  class Hill { drawStyle = "Mount"; texture = ""; color[] = {0, 0, 1}; size = 8; shadow = 0;
               font = "TestFont"; textSize = 0.03; };
  class Label { drawStyle = "Name"; texture = ""; color[] = {1, 1, 1}; size = 1; shadow = 0;
                font = "TestFont"; textSize = 0.02; };
  class Odd { drawStyle = "Bogus"; color[] = {1, 1}; };
};
)";

} // namespace locationtest
