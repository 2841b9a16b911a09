#pragma once
// The sleeping script item and the command `sleep`: the item holds the game
// time (Glob().time, milliseconds) at which its script may go on, and asks
// the run loop to suspend the script until then. It saves the time left and
// resumes with it after a load.
#include <cstdint>

#include "El/Evaluator/callStack.hpp"

namespace ScriptSleepSource {
// The failed statements that a failed transfer reports.
constexpr const char *BaseStatement = "CallStackItem::Serialize(ar)";
constexpr const char *WaitUntilStatement = "::Serialize(ar, \"waitUntil\", _waitUntil, 1)";
} // namespace ScriptSleepSource

class CallStackItemSleep : public CallStackItem {
public:
  // Wakes at Glob().time + seconds x 1000 (see SleepWakeUpTime).
  CallStackItemSleep(CallStackItem *parent, GameVarSpace *parentVars, int stackBottom,
                     GameState *state, float seconds, bool serialization);
  // Wakes at 0 (the form the loader makes and fills).
  CallStackItemSleep(CallStackItem *parent, GameVarSpace *parentVars, int stackBottom,
                     GameState *state, bool serialization);

  // Suspends while Glob().time is before the wake-up time, else finishes.
  GameInstruction *NextInstruction(int &status, GameState &state) override;
  RString GetTypeName() const override { return RString("sleep"); }
  // The base members, then "waitUntil" (version 1) as seconds from the game clock.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  int32_t _waitUntil = 0;
};

// The wake-up time of a sleep from now: now + the nearest integer (halves
// to even) to seconds x 1000 formed in single precision. NaN counts as 0;
// the result is clamped to -2147483647 .. 2147483647, so long sleeps never
// wrap round to the past.
int32_t SleepWakeUpTime(int32_t now, float seconds);

// sleep SCALAR: pushes a sleeping item onto the running context's call stack
// and returns nothing. A value without data sleeps 0 s.
GameValue VMSleep(GameState *state, const GameValue &seconds);

// The creator of the call-stack item kind "sleep": an item waking at 0,
// stack level 0.
CallStackItem *CreateCallStackItemSleep(CallStackItem *parent, GameVarSpace *parentVars,
                                        GameState *state, bool serialization);
