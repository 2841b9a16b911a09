#pragma once
// Action contexts: the counted objects that travel with a queued move and
// are told when their move starts, is cancelled, finishes or progresses.
// The base does nothing on any of them; kinds of contexts that drive an
// activity derive from it. Contexts save themselves with the motion state
// and are made again by their saved "type" on loading.
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Strings/rString.hpp"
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
  // Saving writes the kind as "type" first; both directions transfer the
  // members.
  [[nodiscard]] virtual LSError Serialize(ParamArchive &ar) = 0;

  // The context a saved class describes, by its "type" (without case;
  // "default" when absent); none for a type without a kind, after
  // "Unknown action context type: %s" on the error line.
  static Ref<ActionContextBase> CreateObject(ParamArchive &ar);

  int32_t function = MFNull;
};

// A context without an activity: the function and three parameters for
// the code that acts when the move ends.
class ActionContextDefault : public ActionContextBase {
public:
  ActionContextDefault() = default;
  explicit ActionContextDefault(int32_t fn) : ActionContextBase(fn) {}
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  int32_t param = 0;
  int32_t param2 = 0;
  RString param3;
};
