#pragma once
// The script commands that reach the content machinery: the check of a data
// file's signature against the keys the installation accepts
// ("verifySignature") and the activation of addons for the mission
// ("activateAddons"). Each is the callback of its row in the game's command
// tables (gameCommandTables.hpp); both act locally and send nothing.
#include "El/Evaluator/gameState.hpp"

// verifySignature STRING: whether the data file carries a signature made by
// one of the accepted keys that confirms its present content. The keys are
// the "*.zqkey" files of "Keys\" and then of the user folder's "Keys\",
// gathered anew on every call; an unreadable key file counts as an entry
// that matches nothing. Every step goes to the debug log; every failure
// answers false and sets no evaluator error. The name must be a relative
// data name (no "..", no ':', no leading separator): any other is refused
// as "signature not found" without opening anything.
//
// The signatures are RSA over SHA-1, as the signature files fix them. This
// is an integrity check of data files (damage, files from another set), not
// a security boundary: the accepted keys are themselves plain data files.
GameValue SignatureVerify(GameState *state, const GameValue &fileName);

// activateAddons ARRAY: the names, with the current world's name ("" without
// one), handed to the world's addon activation, which adds the preload
// lists, the world's own addons and every required addon. An element that
// is no STRING reports the type error and activates nothing.
GameValue AddonsActivate(GameState *state, const GameValue &addons);
