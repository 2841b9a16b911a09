#include "lib/Buildings/fsmEntity.hpp"

#include "Es/Strings/crt.hpp"

Ref<FSMEntityType> FSMEntityTypeBank::New(const char *name) {
  Ref<FSMEntityType> found;
  // Entries whose type has gone are dropped on the way.
  for (int i = 0; i < _types.Size();) {
    FSMEntityType *type = _types[i].GetLink();
    if (!type) {
      _types.Delete(i);
      continue;
    }
    if (!found && stricmp(type->GetName().Data(), name) == 0) found = type;
    ++i;
  }
  if (found) return found;
  found = new FSMEntityType(name);
  _types.Add(LLink<FSMEntityType>(found.GetRef()));
  return found;
}

int FSMEntityTypeBank::NLive() const {
  int n = 0;
  for (int i = 0; i < _types.Size(); ++i)
    if (_types[i].NotNull()) ++n;
  return n;
}

FSMEntityTypeBank &FSMEntityTypes() {
  static FSMEntityTypeBank bank;
  return bank;
}
