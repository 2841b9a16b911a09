#pragma once
// Entity state-machine types from configuration, by name. This least form
// keeps the names only; the state machines themselves (their states, links
// and the functions they bind) come with the entity state machines.
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"

class FSMEntityType : public RemoveLLinks {
public:
  explicit FSMEntityType(const char *name) : _name(name) {}
  const RString &GetName() const { return _name; }

private:
  RString _name;
};

// The shared types by name (without case); a type lives while someone holds it.
class FSMEntityTypeBank {
public:
  Ref<FSMEntityType> New(const char *name);
  // The number of live types.
  int NLive() const;

private:
  AutoArray<LLink<FSMEntityType>> _types;
};

FSMEntityTypeBank &FSMEntityTypes();
