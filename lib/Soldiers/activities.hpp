#pragma once
// The soldiers' activities in the least form the rest of the engine needs:
// the five activity types with their names, the three animated activities
// that can be made from an archive, and the start-up registration of the
// types that saved games load ("GetIn" and "UIAction"). "Gear", "GetOut" and
// "FadeIn" are not registered, so an archive naming them loads nothing.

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

// The static type objects, one per activity class.
const ActivityClassTypeInfo &ActivityTypeGetIn();
const ActivityClassTypeInfo &ActivityTypeUIAction();
const ActivityClassTypeInfo &ActivityTypeGear();
const ActivityClassTypeInfo &ActivityTypeGetOut();
const ActivityClassTypeInfo &ActivityTypeFadeIn();

// The start-up priority at which "GetIn" and "UIAction" are registered.
constexpr int32_t ActivityTypesStartUpPriority = 10;
