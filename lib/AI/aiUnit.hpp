#pragma once
// The AI unit of a person, in its least form: a brain bound to its person
// from the start.
#include "lib/AI/aiBrain.hpp"

class AIUnit : public AIBrain {
public:
  explicit AIUnit(Object *person) { SetPerson(person); }
};
