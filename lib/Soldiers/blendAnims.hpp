#pragma once
// Bone weight lists: the bones one animation layer may move, each with
// the weight it moves it by.
#include <cstdint>

#include "Es/Containers/array.hpp"

// A bone of a weight list; bone -1 for a name the skeleton does not know.
struct BlendAnimInfo {
  int32_t bone = -1;
  float weight = 0;
};

class BlendAnimSelections : public AutoArray<BlendAnimInfo> {
public:
  virtual ~BlendAnimSelections() = default;
};
