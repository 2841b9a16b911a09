#pragma once
// The soldiers' activities in the least form the rest of the engine needs:
// the five activity types with their names, the four animated activities
// that can be made from an archive, and the start-up registration of the
// types that saved games load ("GetIn", "UIAction", "FadeIn" and "GetOut").
// "Gear" is not registered, so an archive naming it loads nothing.

#include "El/ParamArchive/activityTypes.hpp"

// Getting into a vehicle.
class ActivityGetIn : public ActivityAnimation {
public:
  const ActivityClassTypeInfo &GetTypeInfo() const override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// A user-interface action.
class ActivityUIAction : public ActivityAnimation {
public:
  const ActivityClassTypeInfo &GetTypeInfo() const override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// Handling gear.
class ActivityGear : public ActivityAnimation {
public:
  const ActivityClassTypeInfo &GetTypeInfo() const override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// Getting out of a crewed vehicle; eject when the person bails out instead
// of leaving through the door.
class ActivityGetOut : public ActivityAnimation {
public:
  const ActivityClassTypeInfo &GetTypeInfo() const override;
  // The animated activity's keys, then "eject" (default false).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  bool IsEject() const { return _eject; }
  void SetEject(bool eject) { _eject = eject; }

private:
  bool _eject = false;
};

// The static type objects, one per activity class.
const ActivityClassTypeInfo &ActivityTypeGetIn();
const ActivityClassTypeInfo &ActivityTypeUIAction();
const ActivityClassTypeInfo &ActivityTypeGear();
const ActivityClassTypeInfo &ActivityTypeGetOut();
// (ActivityTypeFadeIn, the fade-in's, comes with the entities: lib/Entities/entityActivity.hpp.)
const ActivityClassTypeInfo &ActivityTypeFadeIn();

// The start-up priority at which the saved activity types are registered.
constexpr int32_t ActivityTypesStartUpPriority = 10;
