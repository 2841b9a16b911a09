#pragma once
// Script commands that edit an AI entity's own event handlers: one list of
// handler texts per entity event, indexed by place (removing a handler
// moves the later ones down). They act on this machine's copy only.
#include "El/Evaluator/gameState.hpp"

// OBJECT addEventHandler [event name, STRING or CODE]: the new handler's
// index, or -1 when nothing was added (no AI entity, no such event, or a
// malformed array, which is reported).
GameValue VehAddEventHandler(GameState *state, const GameValue &object, const GameValue &operand);
// OBJECT removeEventHandler [event name, index]: removes the handler at
// the index (rounded); an index outside the list removes nothing and is
// reported as the list's range error.
GameValue VehRemoveEventHandler(GameState *state, const GameValue &object, const GameValue &operand);
// OBJECT removeAllEventHandlers event name: empties the entity's own list
// of the event; the handler its type configures stays. Nothing for an
// object that is no AI entity or a name that is no event.
GameValue VehRemoveAllEventHandlers(GameState *state, const GameValue &object, const GameValue &event);
