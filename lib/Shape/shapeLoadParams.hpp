#pragma once
// The settings of model loading that a program chooses.
#include <cstdint>

struct ShapeLoadParams {
  // The bones one section may use (the width of its bone window).
  int32_t bonesPerSection = 55;
};
