#include "lib/Soldiers/activities.hpp"

#include "Es/Framework/appInit.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/world.hpp"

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

ActivityGetOut::ActivityGetOut() = default;
ActivityGetOut::ActivityGetOut(AIBrain *unit) : _unit(unit) {}
ActivityGetOut::~ActivityGetOut() { ReleaseLevel(); }

AIBrain *ActivityGetOut::GetUnit() const { return _unit.GetLink(); }

LSError ActivityGetOut::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Activity::Serialize(ar), "base::Serialize(ar)");
  PAR_CHECK_AS(ar.Serialize("eject", _eject, 0, false), "ar.Serialize(\"eject\", _eject, 0, false)");
  return LSOK;
}

void ActivityGetOut::ReleaseLevel() {
  if (_heldLevel) _heldLevel->Unlock();
  _heldLevel.Free();
}

bool ActivityGetOut::Simulate(Entity *entity, float deltaT, int32_t precision) {
  auto *vehicle = dynamic_cast<Transport *>(entity);
  AIBrain *unit = GetUnit();
  if (unit && vehicle && !vehicle->PrepareGetOut(unit)) return true;
  if (unit && GWorld && GWorld->GetCameraOnBrain() == unit) {
    _fade += 3.0f * deltaT;
    if (Person *person = CastToPerson(unit->GetPerson()))
      person->SwitchCameraType(NonGunnerCameraType(GWorld->GetCameraType()));
    LODShapeWithShadow *model = vehicle ? vehicle->GetShape() : nullptr;
    if (!_heldLevel && model && model->NLevels() > 0 && model->LevelRef(0)) {
      _heldLevel = model->LevelRef(0);
      _heldLevel->Lock();
    }
  } else {
    _fade = 1.0f;
  }
  if (_fade < 1.0f) return true;
  ReleaseLevel();
  if (unit) {
    Ref<AIBrain> held = unit;
    unit->LeaveVehicle(_eject, false, VZero);
    if (vehicle) vehicle->GetOutFinished(unit);
  }
  return false;
}

void ActivityGetOut::Draw(Entity *entity) {
  AIBrain *unit = GetUnit();
  if (!unit || !GWorld || GWorld->GetCameraOnBrain() != unit || !GEngine) return;
  GEngine->FadeScreen(PackedColor(0xFF000000u), _fade);
}
