/*
 * Gives the two stop enums their name tables and moves them through an archive by name. Both
 * public overloads pass their own table to one shared template, which does the transfer.
 */
#include "lib/AirVehicles/stopMode.hpp"

#include "lib/Entities/entityAITables.hpp"

// The row with -1 and an empty name closes the list, so new names go before it.
const EnumNameEntry *StopModeNames() {
  static const EnumNameEntry names[] = {
      {SMNone, "None"}, {SMLand, "Land"}, {SMGetIn, "GetIn"}, {SMGetOut, "GetOut"}, {-1, ""},
  };
  return names;
}

const EnumNameEntry *StopResultNames() {
  static const EnumNameEntry names[] = {
      {SPFound, "Found"}, {SPNotFound, "NotFound"}, {SPNotReady, "NotReady"}, {-1, ""},
  };
  return names;
}

namespace {
template <class E>
LSError SerializeStopEnum(ParamArchive &ar, const char *name, E &value, int32_t minVersion, E def,
                          const EnumNameEntry *names) {
  // The table transfer works on an int32_t, so the enum goes through a copy that is stored back
  // even when the result is an error.
  int32_t raw = value;
  const LSError result = SerializeEnumInTable(ar, name, raw, minVersion, names, def);
  value = static_cast<E>(raw);
  return result;
}
} // namespace

LSError SerializeEnum(ParamArchive &ar, const char *name, StopMode &value, int32_t minVersion, StopMode def) {
  return SerializeStopEnum(ar, name, value, minVersion, def, StopModeNames());
}

LSError SerializeEnum(ParamArchive &ar, const char *name, StopResult &value, int32_t minVersion, StopResult def) {
  return SerializeStopEnum(ar, name, value, minVersion, def, StopResultNames());
}
