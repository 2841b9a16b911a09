/*
 * Edits the handler lists of one entity for one event. The commands check the operand array first,
 * then resolve the object to an EntityAI and the name to an event number, and touch a list only
 * when both are usable. An event number of EntityEventCount or more counts as no event.
 */
#include "lib/Commands/objectEventCommands.hpp"

#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAITables.hpp"

namespace {

// Lies below the first index, 0, so a script can tell a refusal from the first handler added.
constexpr float HandlerNotAdded = -1.0f;

} // namespace

GameValue VehAddEventHandler(GameState *state, const GameValue &object, const GameValue &operand) {
  const GameArrayType &array = operand.GetArray();
  // The size check has to come before array[0] and array[1] are read.
  if (!CheckArraySize(state, array, 2)) return GameValue(HandlerNotAdded);
  if (!CheckType(state, array[0], GameString)) return GameValue(HandlerNotAdded);
  // CODE is taken as well; the report names STRING.
  if (array[1].GetType() != GameCode && !CheckType(state, array[1], GameString)) return GameValue(HandlerNotAdded);
  auto *entity = dynamic_cast<EntityAI *>(GetValueObject(object));
  const int event = GetEventTypeFromValue(array[0]);
  // A CODE value's text is its source.
  const RString text = array[1].GetString();
  if (!entity || event >= EntityEventCount) return GameValue(HandlerNotAdded);
  return GameValue(float(entity->AddEventHandler(event, text)));
}

GameValue VehRemoveEventHandler(GameState *state, const GameValue &object, const GameValue &operand) {
  const GameArrayType &array = operand.GetArray();
  if (!CheckArraySize(state, array, 2)) return GameValue();
  if (!CheckType(state, array[0], GameString) || !CheckType(state, array[1], GameScalar)) return GameValue();
  auto *entity = dynamic_cast<EntityAI *>(GetValueObject(object));
  const int event = GetEventTypeFromValue(array[0]);
  // A number that names no integer (NaN, beyond 32 bits) names no handler
  // either: -1 is outside every list, so the list reports it.
  int32_t index = -1;
  if (!RoundScriptIndex(array[1].GetScalar(), index)) index = -1;
  // Later handlers move down, so a script that removes handlers 0 and 1 by index must remove 1
  // first.
  if (entity && event < EntityEventCount) entity->RemoveEventHandler(event, index);
  return GameValue();
}

GameValue VehRemoveAllEventHandlers(GameState *, const GameValue &object, const GameValue &eventName) {
  auto *entity = dynamic_cast<EntityAI *>(GetValueObject(object));
  const int event = GetEventTypeFromValue(eventName);
  // Indices handed out for this event before the clearing no longer name their handlers.
  if (entity && event < EntityEventCount) entity->GetEventHandlers(event).Clear();
  return GameValue();
}
