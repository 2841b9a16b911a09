#pragma once
// The lock of a vehicle or of one of its seats, as vehicles hold it and as
// the mission template stores it for a unit ("UNLOCKED", "DEFAULT",
// "LOCKED"). Kept at this layer so that the template and the vehicles share
// one table.
#include <cstdint>

#include "El/Enum/enumNames.hpp"

enum LockState : int32_t { LSUnlocked = 0, LSDefault = 1, LSLocked = 2 };
// "UNLOCKED", "DEFAULT", "LOCKED", then the end row.
const EnumNameEntry *LockStateNames();
inline const EnumNameEntry *EnumNamesOf(LockState) { return LockStateNames(); }
// A lock loaded by name may hold the archive's no-match value.
constexpr bool IsValidLockState(int32_t v) { return v >= LSUnlocked && v <= LSLocked; }
