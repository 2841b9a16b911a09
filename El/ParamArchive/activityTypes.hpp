#pragma once
// Activities are what a soldier is busy with: getting into a vehicle, a
// user-interface action, handling gear, ... Each activity class has one static
// type object that carries the class's name and can make an instance. The
// registry maps those names back to the type objects, so an archive stores an
// activity, or a reference to one, by its type name only.
//
// Archive form of a reference: a subclass named after the member, holding the
// string "activityType" with the type name; nothing else of the activity.

#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"

class Activity;
class ActivityEvent;

// One static object per activity class.
class ActivityClassTypeInfo {
public:
  explicit ActivityClassTypeInfo(const char *name) : _name(name) {}
  ActivityClassTypeInfo(const ActivityClassTypeInfo &) = delete;
  ActivityClassTypeInfo &operator=(const ActivityClassTypeInfo &) = delete;
  virtual ~ActivityClassTypeInfo() = default;

  const RStringB &GetName() const { return _name; }
  // A new activity of the class in its default state; none for classes that
  // are never loaded.
  virtual Ref<Activity> CreateObject(ParamArchive &ar) const;
  // The existing activity a saved reference stands for; none here: a loaded
  // reference to an activity stays null.
  virtual Activity *ResolveRef(ParamArchive &ar) const;

private:
  RStringB _name;
};

// Counted, weakly linkable base of every activity.
class Activity : public RemoveLLinks, public SerializeClass {
public:
  // Reacts to an event its context sends; what the answer means is the
  // class's (0 here, where nothing reacts).
  virtual int OnEvent(const ActivityEvent &event) { return 0; }
  virtual const ActivityClassTypeInfo &GetTypeInfo() const = 0;
  // Saving transfers "activityType" with the type's name; loading does
  // nothing (LoadActivity has read it). Derived classes call this first and
  // then transfer their members.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// The registered types in registration order. It does not own them.
class ActivityTypeList : public AutoArray<const ActivityClassTypeInfo *> {
public:
  // Index of the first type of that name (same text, same case), or -1.
  int Find(const RStringB &name) const;
  // The type, or null after logging "Unknown type <name>" as an error line.
  const ActivityClassTypeInfo *Get(const RStringB &name) const;
};

// Filled by the start-up functions of the modules that own activities, read
// only afterwards (main thread).
extern ActivityTypeList GActivityTypes;

void RegisterActivityType(const ActivityClassTypeInfo *type);

// Reads "activityType" and makes a new activity of that registered type,
// which then loads its own members; none when the name is missing or unknown.
Ref<Activity> LoadActivity(ParamArchive &ar);

// An event inside an activity, referring to an activity by a weak link. A
// default event links to nothing.
class ActivityEvent : public SerializeClass {
public:
  ActivityEvent() = default;
  explicit ActivityEvent(Activity *activity) : _activity(activity) {}
  virtual ~ActivityEvent() = default;
  // Hands the event to the linked activity's OnEvent; nothing once the
  // activity is gone.
  void Send() const;
  // "activity", the link as a reference (resolved in the second pass).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  LLink<Activity> _activity;
};

// The moments of a move an animation context reports.
enum ActivityAnimationState : int32_t {
  SStarted = 0,  // the move started
  SCanceled = 1, // the move was cancelled
  SFinished = 2, // the move finished
};

// An event of an animation context: which moment of its move it reports.
class ActivityEventAnimation : public ActivityEvent {
public:
  ActivityEventAnimation() = default;
  ActivityEventAnimation(Activity *activity, ActivityAnimationState state) : ActivityEvent(activity), _state(state) {}
  // The link, then "State" (default SStarted). A saved state outside the
  // three loads as SStarted after a report line.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  ActivityAnimationState _state = SStarted;
};
