#pragma once
// A line script as the world holds, starts and steps it. The line-script
// interpreter of the game's script layer (lib/Commands/lineScript.hpp)
// derives its scripts from it and defines NewWorldLineScript, so the world
// and the folders below that layer run line scripts without naming the
// interpreter.
#include "El/Common/debugScript.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "El/Math/math3dP.hpp"
#include "El/QStream/qstream.hpp"
#include "El/QStream/fileFunctions.hpp"

class GameDataNamespace;
class GameState;
class ParamArchive;
class RString;

class WorldLineScript : public RequestableObject, public IDebugScript {
public:
  // Reads the file, once, then announces the script to the debugger.
  virtual void Load() = 0;
  // One step at the game time now; true when the script has ended and no
  // script it started still runs.
  virtual bool Simulate() = 0;
  // Whether the script has run its last line and no script it started
  // still runs.
  virtual bool IsTerminated() const { return false; }
  // Exit on every running sub-script first, then on this one.
  virtual void ExitAll() = 0;
  // The script's saved state: its file, lines, position and variables.
  [[nodiscard]] virtual LSError Serialize(ParamArchive &ar) = 0;
};

// A line script of the named file (found with FindScript, loaded when its
// data is there) with its argument; ns is the namespace of global variables
// its lines use. maxLinesAtOnce 0 or less runs the interpreter's default
// number of lines per step (the game passes -1).
WorldLineScript *NewWorldLineScript(GameState &state, const RString &name, const GameValue &argument,
                                    GameDataNamespace *ns, int maxLinesAtOnce);

// A line script to be loaded from a save: loaded, without lines.
WorldLineScript *NewSavedWorldLineScript(GameState &state);

// An engine position as a script position [x, z, y - the height of the
// ground or the waves under it] (the height 0 without a landscape): the
// argument of scripts started at a place.
void SetValuePosition(const Vector3P &position, GameArrayType &array);
