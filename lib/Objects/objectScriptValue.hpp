#pragma once
// The script value of an object and the object of a script value, for the
// engine code that hands objects to scripts and reads them back (event
// handlers, trigger lists, state machines, selections). The game's script
// layer defines both beside its value types (lib/Commands), so the folders
// below that layer name no script type of the game.
#include "El/Evaluator/gameValue.hpp"

class AIGroup;
class Object;

// OBJECT; a null object gives objNull.
GameValue ObjectScriptValue(Object *object);
// GROUP; a null group gives grpNull.
GameValue GroupScriptValue(AIGroup *group);

// OBJECT: its object; GROUP: the person of its leader unit; null for nil,
// other types, gone objects and groups without a leader.
Object *GetValueObject(const GameValue &value);
