#pragma once
// The script state the world saves with a game: the handlers that scripts
// set and the names of the camera types. The game's script layer defines
// them (lib/Commands/gameScriptCommands.cpp); the world's save reaches them
// here, without including that layer.
#include <span>

#include "El/Enum/enumNames.hpp"
#include "El/Evaluator/gameValue.hpp"

// A handler that the world saves, with its save key (default nil).
struct SavedScriptHandler {
  const char *key;
  GameValue *value;
};
// The eight saved handlers, in save order.
std::span<const SavedScriptHandler> SavedScriptHandlers();

// INTERNAL 0, GUNNER 1, EXTERNAL 2, GROUP 3, CARGO 0, then the end row: a
// name reads without regard to case, 0 writes as "INTERNAL".
extern const EnumNameEntry CameraTypeNames[6];
