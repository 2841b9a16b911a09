#pragma once
// Action contexts: the counted objects that travel with a queued move and
// are told when their move starts, is cancelled, finishes or progresses.
// The base does nothing on any of them; kinds of contexts that drive an
// activity derive from it.
#include <cstdint>

#include "Es/Types/refCount.hpp"

// What the moves layer does when the move of a context finishes.
enum MoveFinishFunction : int32_t { MFNull = 0 };

class ActionContextBase : public RefCount {
public:
  explicit ActionContextBase(int32_t fn = MFNull) : function(fn) {}
  ~ActionContextBase() override = default;

  virtual void OnStarted() {}
  virtual void OnCanceled() {}
  virtual void OnFinished() {}
  virtual void OnProgress(float progress) {}

  int32_t function = MFNull;
};
