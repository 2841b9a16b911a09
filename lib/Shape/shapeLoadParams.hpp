#pragma once
// The settings of model loading that a program chooses.
#include <cstdint>

// The widest bone window of a section: sub-skeleton indices stay below 255,
// the "no bone" index.
constexpr int32_t MaxBonesPerSection = 128;

struct ShapeLoadParams {
  // The bones one section may use (the width of its bone window), 1..128.
  int32_t bonesPerSection = 55;
  // A model read from the binary form keeps the selections its convex
  // components were made from (a converter writes them again); otherwise
  // they are dropped once the components are built.
  bool keepComponentSelections = false;
};
