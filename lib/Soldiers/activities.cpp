#include "lib/Soldiers/activities.hpp"

#include "Es/Framework/appInit.hpp"

namespace {

// A type whose archive makes a new T in its default state.
template <class T> class CreatableActivityType : public ActivityClassTypeInfo {
public:
  using ActivityClassTypeInfo::ActivityClassTypeInfo;
  Ref<Activity> CreateObject(ParamArchive &) const override { return new T(); }
};

// Constructed before the main function, in this order.
const CreatableActivityType<ActivityGetIn> GetInType("GetIn");
const CreatableActivityType<ActivityUIAction> UIActionActivityType("UIAction");
const CreatableActivityType<ActivityGear> GearType("Gear");
const CreatableActivityType<ActivityGetOut> GetOutType("GetOut");

// The animated activities' own transfers start with the base's.
LSError SerializeAnimation(ActivityAnimation &activity, ParamArchive &ar) {
  LSError result = activity.ActivityAnimation::Serialize(ar);
  if (result != LSOK) ReportFailedStatement("base::Serialize(ar)");
  return result;
}

void RegisterSavedActivityTypes() {
  RegisterActivityType(&GetInType);
  RegisterActivityType(&UIActionActivityType);
  RegisterActivityType(&ActivityTypeFadeIn());
  RegisterActivityType(&GetOutType);
}

AppInitRegistration RegisterActivityTypesAtStartUp(ActivityTypesStartUpPriority, &RegisterSavedActivityTypes);

} // namespace

const ActivityClassTypeInfo &ActivityTypeGetIn() { return GetInType; }
const ActivityClassTypeInfo &ActivityTypeUIAction() { return UIActionActivityType; }
const ActivityClassTypeInfo &ActivityTypeGear() { return GearType; }
const ActivityClassTypeInfo &ActivityTypeGetOut() { return GetOutType; }

const ActivityClassTypeInfo &ActivityGetIn::GetTypeInfo() const { return GetInType; }
LSError ActivityGetIn::Serialize(ParamArchive &ar) { return SerializeAnimation(*this, ar); }

const ActivityClassTypeInfo &ActivityUIAction::GetTypeInfo() const { return UIActionActivityType; }
LSError ActivityUIAction::Serialize(ParamArchive &ar) { return SerializeAnimation(*this, ar); }

const ActivityClassTypeInfo &ActivityGear::GetTypeInfo() const { return GearType; }
LSError ActivityGear::Serialize(ParamArchive &ar) { return SerializeAnimation(*this, ar); }

const ActivityClassTypeInfo &ActivityGetOut::GetTypeInfo() const { return GetOutType; }
LSError ActivityGetOut::Serialize(ParamArchive &ar) {
  if (const LSError result = SerializeAnimation(*this, ar); result != LSOK) return result;
  PAR_CHECK_AS(ar.Serialize("eject", _eject, 0, false), "ar.Serialize(\"eject\", _eject, 0, false)");
  return LSOK;
}
