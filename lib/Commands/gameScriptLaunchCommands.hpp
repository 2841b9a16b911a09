#pragma once
// The script commands that start scripts or register script code to be run
// later: "execVM" starts a compiled script file on a script VM and gives
// its handle, "exec" starts a line script, "addPublicVariableEventHandler"
// hands code to the multiplayer client. Both kinds of script run in the
// evaluator's current namespace at the moment the command runs, and both
// join the world's lists without running: they run from the world's next
// script step on. Each is the callback of its row in the game's command
// tables (gameCommandTables.hpp).
#include "El/Evaluator/gameState.hpp"

// execVM, unary: the file found by FindScript, without argument ("_this"
// undefined). A SCRIPT value linking to the new VM, or nil when no file was
// found (nothing is made then).
GameValue VMExecute(GameState *state, const GameValue &name);
// execVM, binary: the same with the left operand as the script's "_this".
GameValue VMExecute(GameState *state, const GameValue &argument, const GameValue &name);
// exec: a line script of the name as it stands (the line script finds its
// file itself), with the argument as "_this" and the default line limit;
// started from inside a line script's step, that script waits at its end
// for this one. Gives nothing.
GameValue ScriptExecute(GameState *state, const GameValue &argument, const GameValue &name);
// addPublicVariableEventHandler: the code for the named variable, through
// the network manager to the client; nothing without a client. Gives
// nothing.
GameValue AddPublicVariableEventHandler(GameState *state, const GameValue &name, const GameValue &code);
