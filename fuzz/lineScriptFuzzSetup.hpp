#pragma once
// What both line-script fuzz targets run in: quiet frame functions, a world
// as GWorld, and an evaluator with the core commands, the game's types and
// the line-script commands "goto" and "exit".
#include "El/Evaluator/coreCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/lineScript.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

inline GameState &LineScriptFuzzState() {
  static GameState *state = [] {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    auto *s = new GameState;
    RegisterGameStateExtTypes(*s);
    UnaryCommandRow go;
    go._name = "goto";
    go._lowerName = "goto";
    go._operator = new UnaryOperator(ScriptGoto, GameNothing, GameString);
    s->NewFunction(go);
    NularCommandRow exit;
    exit._name = "exit";
    exit._lowerName = "exit";
    exit._operator = new NularOperator(ScriptExit, GameNothing);
    s->NewNularOp(exit);
    return s;
  }();
  return *state;
}

// Installs the quiet frame and a world for one input.
class LineScriptFuzzScope {
public:
  LineScriptFuzzScope() : _previousFrame(GFrameFunctions), _previousWorld(GWorld) {
    GFrameFunctions = &_frame;
    GWorld = &_world;
  }
  ~LineScriptFuzzScope() {
    GWorld = _previousWorld;
    GFrameFunctions = _previousFrame;
  }
  LineScriptFuzzScope(const LineScriptFuzzScope &) = delete;
  LineScriptFuzzScope &operator=(const LineScriptFuzzScope &) = delete;
  World &GetWorld() { return _world; }

private:
  QuietFrame _frame;
  AppFrameFunctions *_previousFrame;
  World *_previousWorld;
  World _world;
};
