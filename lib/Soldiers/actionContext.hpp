#pragma once
// Action contexts: the counted objects that travel with a queued move and
// are told when their move starts, is cancelled, finishes or progresses.
// The base does nothing on any of them; an animation context turns each
// moment into an event for its activity, which it reaches by weak links
// only (the entity's activity list owns the activity). Contexts save
// themselves with the motion state and are made again by their saved
// "type" on loading.
#include <cstdint>

#include "El/ParamArchive/activityTypes.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Ui/uiActions.hpp"

// What the moves layer does when the move of a context finishes. The other
// values belong to the code that makes such contexts (the reload uses 2).
enum MoveFinishFunction : int32_t {
  MFNull = 0,     // nothing
  MFGetIn = 1,    // the boarding animation of a vehicle
  MFFire = 3,     // a weapon's fire
  MFUIAction = 4, // a user action or the gear screen
};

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
  // "default" when absent); none when "type" cannot be read (after the
  // failed statement) or names no kind (after "Unknown action context
  // type: %s" on the error line). The caller loads its members.
  static Ref<ActionContextBase> CreateObject(ParamArchive &ar);

  int32_t function = MFNull;
};

// A context without an activity: the function and three parameters for
// the code that acts when the move ends.
class ActionContextDefault : public ActionContextBase {
public:
  ActionContextDefault() = default;
  explicit ActionContextDefault(int32_t fn) : ActionContextBase(fn) {}
  // "type" "default" (saving only), then "function", "param", "param2" and
  // "param3", each written only where it differs from its default.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  int32_t param = 0;
  int32_t param2 = 0;
  // Until set, the process-wide empty text every empty string shares.
  RString param3;
};

// A context that reports its move's start, cancellation and end to one
// activity as SStarted, SCanceled and SFinished events; progress is not
// reported.
class ActionContextAnimation : public ActionContextBase {
public:
  ActionContextAnimation() = default;
  ActionContextAnimation(Activity *activity, int32_t fn);

  void OnStarted() override { _anim.Send(); }
  void OnCanceled() override { _cancel.Send(); }
  void OnFinished() override { _getIn.Send(); }
  // "type" "animation" (saving only), then "function" and the three events
  // as the classes "anim", "getIn" and "cancel". A loaded event links to
  // no activity (no activity type resolves a saved reference).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  ActivityEventAnimation _anim;
  ActivityEventAnimation _getIn;
  ActivityEventAnimation _cancel;
};

// An animation context that carries out a user action of a type. The type
// is not saved: the context loads as an animation context without one.
class ActionContextUIAction : public ActionContextAnimation {
public:
  ActionContextUIAction(Activity *activity, int32_t fn, UIActionType actionType)
      : ActionContextAnimation(activity, fn), _actionType(actionType) {}
  UIActionType GetActionType() const { return _actionType; }

private:
  UIActionType _actionType;
};
