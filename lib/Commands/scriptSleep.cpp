/*
 * Makes a script wait by pushing a call-stack item that has no instructions of its own. VMSleep
 * fixes the wake-up time from the game clock when it pushes the item. Whenever the VM then asks
 * for the next instruction, the item answers "suspend" until the clock reaches that time and
 * "finished" from then on. The wake-up time is serialized with the item.
 */
#include "lib/Commands/scriptSleep.hpp"

#include <cmath>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Types/gameTime.hpp"
#include "lib/World/glob.hpp"

namespace {
constexpr const char *SleepScopeName = "Sleep command";
} // namespace

int32_t SleepWakeUpTime(int32_t now, float seconds) {
  // NaN counts as no wait. Times are in milliseconds: 1.5 seconds from 5000 gives 6500.
  if (std::isnan(seconds)) seconds = 0.0f;
  return Time(now).AddSeconds(seconds).Ms();
}

CallStackItemSleep::CallStackItemSleep(CallStackItem *parent, GameVarSpace *parentVars,
                                       int stackBottom, GameState *state, float seconds,
                                       bool serialization)
    : CallStackItem(parent, parentVars, stackBottom, state, RString(SleepScopeName), serialization),
      _waitUntil(SleepWakeUpTime(Glob().time, seconds)) {}

CallStackItemSleep::CallStackItemSleep(CallStackItem *parent, GameVarSpace *parentVars,
                                       int stackBottom, GameState *state, bool serialization)
    : CallStackItem(parent, parentVars, stackBottom, state, RString(SleepScopeName), serialization) {}

GameInstruction *CallStackItemSleep::NextInstruction(int &status, GameState &) {
  // With a wake-up time of 6500 the item still suspends at 6499 and finishes at 6500.
  status = Glob().time < _waitUntil ? NISuspend : NIFinished;
  return nullptr;
}

LSError CallStackItemSleep::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(CallStackItem::Serialize(ar), ScriptSleepSource::BaseStatement);
  // Measured against the game clock (the archive's clock is Glob().time).
  Glob();
  // The archive works on a Time, so the value passes through a local and is copied back, which is
  // what stores a loaded time.
  Time waitUntil(_waitUntil);
  PAR_CHECK_AS(ar.SerializeTime("waitUntil", waitUntil, 1), ScriptSleepSource::WaitUntilStatement);
  _waitUntil = waitUntil.Ms();
  return LSOK;
}

GameValue VMSleep(GameState *state, const GameValue &seconds) {
  VMContext *context = state ? state->_context : nullptr;
  if (!context) return GameValue();
  CallStackItem *parent = context->GetTopItem();
  // The current top item becomes the parent, so the script that called goes on once this item
  // finishes.
  context->PushItem(new CallStackItemSleep(parent, context->GetTopVariables(),
                                           context->StackSize() - 1, state,
                                           seconds.GetScalar(), context->IsSerializationEnabled()));
  return GameValue();
}

CallStackItem *CreateCallStackItemSleep(CallStackItem *parent, GameVarSpace *parentVars,
                                        GameState *state, bool serialization) {
  return new CallStackItemSleep(parent, parentVars, 0, state, serialization);
}
