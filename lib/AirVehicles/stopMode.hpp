#pragma once
// Where and why an AI aircraft stops: the stop mode it flies (nothing, a
// landing, a pick-up, a drop-off) and the result of the search for a place
// to stop. Saved by name.
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/ParamArchive/paramArchive.hpp"

enum StopMode : int32_t { SMNone, SMLand, SMGetIn, SMGetOut };
enum StopResult : int32_t { SPFound, SPNotFound, SPNotReady };

// "None", "Land", "GetIn", "GetOut".
const EnumNameEntry *StopModeNames();
// "Found", "NotFound", "NotReady".
const EnumNameEntry *StopResultNames();

// Transfers by name with a default: the default is not written, and a
// missing entry, an older archive or a name the table does not know loads
// the default (the archive's error for an unknown name stays).
[[nodiscard]] LSError SerializeEnum(ParamArchive &ar, const char *name, StopMode &value, int32_t minVersion,
                                    StopMode def);
[[nodiscard]] LSError SerializeEnum(ParamArchive &ar, const char *name, StopResult &value, int32_t minVersion,
                                    StopResult def);
