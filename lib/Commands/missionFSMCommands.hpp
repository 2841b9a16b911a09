#pragma once
// The script commands of the mission's state machines: "execFSM" starts a
// machine of an FSM file in the world's list and gives its handle,
// "getFSMVariable" and "setFSMVariable" reach the variables of a running
// machine by that handle. A machine does not run inside the command: it
// takes its first step in the world's next script pass. Each is the
// callback of its row in the game's command tables (gameCommandTables.hpp).
#include "El/Evaluator/gameState.hpp"

// execFSM, unary: the file found by FindScript (which reports a name it does
// not find or refuses), its definition from GFSMScriptedTypeBank, a machine
// that runs its code in the evaluator's current namespace with variables of
// its own (no parent, saved with the game). The handle, or 0 when nothing
// was started.
GameValue FSMExecute(GameState *state, const GameValue &name);
// execFSM, binary: the same with the left operand (nil too) as the
// machine's local "_this".
GameValue FSMExecute(GameState *state, const GameValue &argument, const GameValue &name);
// getFSMVariable: the variable of that name (any case) of the machine with
// the handle (rounded to the nearest integer); nil when there is no such
// machine or variable, with no error.
GameValue FSMGetVariable(GameState *state, const GameValue &handle, const GameValue &name);
// setFSMVariable: [name, value] into the machine's variables (DIM error for
// another size, a type error for a name that is no STRING); an unknown
// handle does nothing. Gives nothing.
GameValue FSMSetVariable(GameState *state, const GameValue &handle, const GameValue &assignment);
