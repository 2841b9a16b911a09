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
  virtual Activity *CreateRef(ParamArchive &ar) const;

private:
  RStringB _name;
};

// Counted, weakly linkable base of every activity.
class Activity : public RemoveLLinks, public SerializeClass {
public:
  virtual const ActivityClassTypeInfo &GetTypeInfo() const = 0;
};

// Base of the animated activities: saving writes the type name first.
class ActivityAnimation : public Activity {
public:
  // Saving transfers "activityType" with the type's name; loading does
  // nothing (LoadActivity has read it).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override = 0;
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

// An event inside an activity, referring to an activity by a weak link.
class ActivityEvent : public SerializeClass {
public:
  virtual ~ActivityEvent() = default;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  LLink<Activity> _activity;
};
