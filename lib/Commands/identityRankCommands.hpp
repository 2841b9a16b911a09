#pragma once
// Script commands that read a unit's name, faction, owner, player id and
// rank; set ranks and skills; name vehicles for scripts and peers; set a
// vehicle's armour, ammunition, init statements and respawn; publish
// variables to the other machines; and create mines. Each is the callback
// of its row in the game's command tables (gameCommandTables.hpp). A null
// or unsuitable object gives the neutral result silently; a setter's
// number that is not finite changes nothing.
#include "El/Evaluator/gameState.hpp"

// ---- identity and rank ----
// The rank of a script's name; every name outside the ranks 0..6 (also
// "UNDEFINED" and names the table does not hold) gives 0 (PRIVATE).
int RankOfScriptName(const RString &name);
GameValue ObjName(GameState *state, const GameValue &object);
GameValue GetFaction(GameState *state, const GameValue &object);
GameValue ObjGetOwner(GameState *state, const GameValue &object);
GameValue GetPlayerUID(GameState *state, const GameValue &object);
GameValue UnitGetRank(GameState *state, const GameValue &object);
GameValue UnitGetRankId(GameState *state, const GameValue &object);
GameValue UnitSetRank(GameState *state, const GameValue &object, const GameValue &rank);
GameValue UnitSetAbility(GameState *state, const GameValue &object, const GameValue &ability);

// ---- vehicle set-up ----
GameValue VehGetVarName(GameState *state, const GameValue &object);
GameValue VehSetVarName(GameState *state, const GameValue &object, const GameValue &name);
GameValue VehSetArmor(GameState *state, const GameValue &object, const GameValue &armor);
GameValue VehSetAmmo(GameState *state, const GameValue &object, const GameValue &fraction);
GameValue VehSetInit(GameState *state, const GameValue &object, const GameValue &statement);
GameValue VehClearInit(GameState *state, const GameValue &object);
// vehicle respawnVehicle [delay, count]
GameValue VehSetRespawn(GameState *state, const GameValue &object, const GameValue &operand);

// ---- network and creation ----
GameValue PublicVariable(GameState *state, const GameValue &name);
// createMine [type, position, markers, radius]
GameValue MineCreate(GameState *state, const GameValue &operand);
GameValue AgentCreate(GameState *state, const GameValue &operand);
