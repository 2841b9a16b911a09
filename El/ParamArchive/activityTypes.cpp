// The registry of activity types and the archive form of activities and of
// references to them.
#include "El/ParamArchive/activityTypes.hpp"

#include "Es/Framework/appFrame.hpp"

namespace {

// Transfers the type name; a failure is reported with its statement.
LSError TransferTypeName(ParamArchive &ar, RString &typeName) {
  LSError result = ar.Serialize("activityType", typeName, 0);
  if (result != LSOK) ReportFailedStatement("ar.Serialize(\"activityType\",typeName,0)");
  return result;
}

} // namespace

// The base type makes nothing, so a registered type that does not override this loads as null
// although its name is known.
Ref<Activity> ActivityClassTypeInfo::CreateObject(ParamArchive &) const { return nullptr; }

Activity *ActivityClassTypeInfo::ResolveRef(ParamArchive &) const { return nullptr; }

ActivityTypeList GActivityTypes;

int ActivityTypeList::Find(const RStringB &name) const {
  for (int i = 0; i < Size(); ++i) {
    if ((*this)[i]->GetName() == name) return i;
  }
  return -1;
}

const ActivityClassTypeInfo *ActivityTypeList::Get(const RStringB &name) const {
  int index = Find(name);
  if (index < 0) {
    LogErrorLine("Unknown type %s", name.Data());
    return nullptr;
  }
  return (*this)[index];
}

// Duplicates are not checked: with two types of one name, Find stops at the earlier one and the
// later one is never found by name.
void RegisterActivityType(const ActivityClassTypeInfo *type) { GActivityTypes.Add(type); }

LSError Activity::Serialize(ParamArchive &ar) {
  if (!ar.IsSaving()) return LSOK;
  RString typeName = GetTypeInfo().GetName();
  return TransferTypeName(ar, typeName);
}

Ref<Activity> LoadActivity(ParamArchive &ar) {
  RString typeName;
  // Calls ar.Serialize directly, so a failed transfer gives null without the failed-statement
  // report TransferTypeName makes.
  if (ar.Serialize("activityType", typeName, 0) != LSOK) return nullptr;
  const ActivityClassTypeInfo *type = GActivityTypes.Get(RStringB(typeName));
  return type ? type->CreateObject(ar) : nullptr;
}

LSError ParamArchive::SerializeActivityRef(const char *name, LLink<Activity> &link, int32_t minVersion) {
  // An archive older than minVersion leaves the link untouched and still counts as success.
  if (_version < minVersion) return LSOK;
  if (_saving) {
    Activity *activity = link.GetLink();
    // A null link writes no subclass at all; on loading, the subclass that cannot be opened sets
    // the link to null, so null survives the round trip.
    if (!activity) return LSOK;
    ParamArchive sub;
    if (!OpenSubclass(name, sub)) {
      OnError(NoEntryError(), name);
      return NoEntryError();
    }
    RString typeName = activity->GetTypeInfo().GetName();
    if (LSError result = TransferTypeName(sub, typeName); result != LSOK) {
      ReportFailedStatement("SaveRefT(value,arRef)");
      return result;
    }
    CloseSubclass(sub);
    return LSOK;
  }
  // References are resolved once every object exists.
  if (_pass != 2) return LSOK;
  ParamArchive sub;
  if (!OpenSubclass(name, sub)) {
    link = nullptr;
    return LSOK;
  }
  // The type name is a plain string, so it is transferred as in pass 1, although the reference
  // around it waits for pass 2.
  sub.SetPass(1);
  RString typeName;
  if (LSError result = TransferTypeName(sub, typeName); result != LSOK) {
    ReportFailedStatement("LoadRefT(value, arRef)");
    return result;
  }
  // An empty name means null and skips the lookup, which could log it as unknown.
  if (typeName.GetLength() == 0) {
    link = nullptr;
  } else {
    const ActivityClassTypeInfo *type = GActivityTypes.Get(RStringB(typeName));
    // An unknown type is logged by Get and gives a null link, but the load goes on with LSOK.
    link = type ? type->ResolveRef(sub) : nullptr;
  }
  CloseSubclass(sub);
  return LSOK;
}

LSError ActivityEvent::Serialize(ParamArchive &ar) {
  LSError result = ar.SerializeActivityRef("activity", _activity, 0);
  if (result != LSOK) ReportFailedStatement("ar.SerializeRef(\"activity\",_activity,0)");
  return result;
}

void ActivityEvent::Send() const {
  // Held while it reacts, so an activity that lets itself go stays valid.
  Ref<Activity> activity = _activity.GetLink();
  if (activity) activity->OnEvent(*this);
}

LSError ActivityEventAnimation::Serialize(ParamArchive &ar) {
  if (LSError result = ActivityEvent::Serialize(ar); result != LSOK) return result;
  // Goes through a plain integer so that a loaded number is checked before it becomes the enum: 2
  // is kept as SFinished, while 3 or -1 is logged and replaced by SStarted.
  int32_t state = _state;
  PAR_CHECK_AS(ar.Serialize("State", state, 1, int32_t(SStarted)), "ar.Serialize(\"State\", (int &)_state, 1, SStarted)");
  if (ar.IsLoading()) {
    if (state < SStarted || state > SFinished) {
      LogReportLine("Event state %d out of range in \"State\"", state);
      state = SStarted;
    }
    _state = static_cast<ActivityAnimationState>(state);
  }
  return LSOK;
}
