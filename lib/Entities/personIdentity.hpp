#pragma once
// Who a person is: the name, face, glasses, voice and pitch that a side
// centre chooses for a new unit.
#include "Es/Strings/rString.hpp"

struct PersonIdentity {
  RString name;
  RString face;
  RString glasses;
  RString speaker;
  float pitch = 1.0f;
};
