// The saved state of an entity: member by member under fixed keys, loaded
// in two passes (plain values first, references once every object exists).
#include <unordered_set>

#include "El/Enum/enumNames.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/World/world.hpp"

namespace {

// The statements a failed transfer reports.
constexpr const char *TransformStatement = "::Serialize(ar, RSB(Transform), trans, 1)";
constexpr const char *OidStatement = "_objId.Serialize(ar,RSB(oid), 1)";
constexpr const char *BaseStatement = "base::Serialize(ar)";
constexpr const char *HitStatement = "ar.SerializeArray(\"hit\", _hit, 1)";
constexpr const char *HitEffectsStatement = "ar.SerializeRefs(\"hitEffects\", _hitEffects, 1)";
constexpr const char *TypeStatement = "ar.Serialize(RSB(type), type, 1)";
constexpr const char *ShapeStatement = "ar.Serialize(RSB(shape), shape, 1)";
constexpr const char *SpeedStatement = "::Serialize(ar, RSB(speed), _speed, 1, VZero)";
constexpr const char *AngMomentumStatement = "::Serialize(ar, RSB(angMomentum), _angMomentum, 1, VZero)";
constexpr const char *HierParentStatement = "ar.SerializeRef(\"hierParent\", _hierParent, 1)";
constexpr const char *AmbientStatement = "ar.SerializeRef(\"ambient\", _ambient, 1)";
constexpr const char *TargetSideStatement = "ar.SerializeEnum(\"targetSide\", _targetSide, 1)";
constexpr const char *ActivitiesStatement = "ar.Serialize(\"activities\", _activities, 1)";
constexpr const char *AttachedToStatement = "ar.SerializeRef(RSB(attachedTo), _attachedTo, 1)";
constexpr const char *AttachedOffsetStatement = "::Serialize(ar, RSB(attachedOffset), _attachedOffset, 1, VZero)";
constexpr const char *AttachedTransStatement = "::Serialize(ar, RSB(attachedTrans), _attachedTrans, 1, M3Identity)";
constexpr const char *AttachedMemPointStatement =
    "ar.Serialize(RSB(attachedMemPointIndex), _attachedMemPointIndex, 1, -1)";
constexpr const char *AttachedObjectsStatement = "ar.SerializeRefs(RSB(attachedObjects), _attachedObjects, 1)";
constexpr const char *AnimationStatesStatement = "ar.Serialize(\"animationStates\", _animationStates, 1)";
constexpr const char *PhaseStatement = "ar.Serialize(\"phase\", _phase, 1, 0)";
constexpr const char *PhaseWantedStatement = "ar.Serialize(\"phaseWanted \", _phaseWanted, 1, 0)";
constexpr const char *ItemsStatement = "arCls.Serialize(\"items\", n, minVersion)";
constexpr const char *ItemStatement = "arCls.Serialize(buffer, value[i], minVersion)";
constexpr const char *ItemLoadStatement = "value->Serialize(arRef)";

bool IsReducedArchive(const ParamArchive &ar) { return (ar.GetArVersion() & 0xFFFF0000) == 0x10000; }

// The activities as an array of objects: "items" and one "Item%d" per
// activity, each made through its registered type in the first loading
// pass and then loaded by itself. Entries that made no entity activity
// stay null until the caller drops them after the second pass.
LSError SerializeActivities(ParamArchive &ar, const char *name, RefArray<EntityActivity> &value,
                            int32_t minVersion) {
  if (ar.GetArVersion() < minVersion) return LSOK;
  if (ar.IsSaving() && value.Size() == 0) return LSOK;
  ParamArchive arCls;
  if (!ar.OpenSubclass(name, arCls)) {
    if (ar.IsSaving()) {
      ar.OnError(ar.NoEntryError(), name);
      return ar.NoEntryError();
    }
    if (ar.GetPass() == 1) value.Clear();
    return LSOK;
  }
  int32_t n = value.Size();
  if (ar.IsSaving() || ar.GetPass() == 1) {
    PAR_CHECK_AS(arCls.Serialize("items", n, minVersion), ItemsStatement);
    if (ar.IsLoading()) {
      // Every activity is a subclass of this class: a count above its
      // entries cannot be right (and is not allocated).
      if (n < 0 || n > arCls.GetEntryCount()) {
        arCls.OnError(LSStructure, "items");
        ReportFailedStatement(ItemsStatement);
        return LSStructure;
      }
      value.Clear();
      value.Resize(n);
    }
  }
  char buffer[32];
  for (int i = 0; i < value.Size(); ++i) {
    if (ar.IsLoading() && ar.GetPass() != 1 && !value[i]) continue;
    paramarchive::ItemName(buffer, i);
    ParamArchive arRef;
    if (!arCls.OpenSubclass(buffer, arRef, ar.IsSaving())) {
      if (ar.IsSaving()) {
        arCls.OnError(ar.NoEntryError(), buffer);
        ReportFailedStatement(ItemStatement);
        return ar.NoEntryError();
      }
      // A missing activity loads as none.
      value[i] = nullptr;
      continue;
    }
    if (ar.IsLoading() && ar.GetPass() == 1) {
      Ref<Activity> made = LoadActivity(arRef);
      value[i] = dynamic_cast<EntityActivity *>(made.GetRef());
      if (!value[i]) continue;
    }
    if (!value[i]) continue;
    const LSError result = value[i]->Serialize(arRef);
    arCls.CloseSubclass(arRef);
    if (result != LSOK) {
      ReportFailedStatement(ItemLoadStatement);
      ReportFailedStatement(ItemStatement);
      return result;
    }
  }
  ar.CloseSubclass(arCls);
  return LSOK;
}

// Sizes a loaded per-type array to the type's count; new entries are
// default values.
template <class T> void SizeToType(AutoArray<T> &array, int count) {
  const int old = array.Size();
  array.Resize(count);
  for (int i = old; i < count; ++i) array[i] = T();
}

} // namespace

LSError EntityAnimationState::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.Serialize("phase", _phase, 1, 0.0f), PhaseStatement);
  // The text form of a configuration drops the key's trailing blank: a
  // save read back from text names it without.
  const char *wanted = "phaseWanted ";
  if (ar.IsLoading() && !ar.HasMember(wanted) && ar.HasMember("phaseWanted")) wanted = "phaseWanted";
  PAR_CHECK_AS(ar.Serialize(wanted, _phaseWanted, 1, 0.0f), PhaseWantedStatement);
  return LSOK;
}

LSError Entity::Serialize(ParamArchive &ar) {
  const bool reduced = IsReducedArchive(ar);
  const bool primary = _type == Primary || _type == Network;
  const bool firstPass = ar.IsLoading() && ar.GetPass() == 1;
  const bool secondPass = ar.IsLoading() && ar.GetPass() == 2;

  if (!reduced && !primary) {
    Matrix4P trans = Transform();
    PAR_CHECK_AS(::Serialize(ar, "Transform", trans, 1), TransformStatement);
    if (firstPass) SetTransform(trans);
    if (firstPass) {
      // A static object's id (negative) is no entity's: only a vehicle id
      // is taken.
      ObjectId oid = _objId;
      PAR_CHECK_AS(oid.Serialize(ar, "oid", 1), OidStatement);
      if (oid.Encode() >= 0)
        SetVehicleId(oid.GetVehId());
      else
        LogReportLine("%s: oid %d is no vehicle id", GetDebugName().Data(), oid.Encode());
    }
  }

  PAR_CHECK_AS(ObjectTyped::Serialize(ar), BaseStatement);

  PAR_CHECK_AS(ar.SerializeArray("hit", _hit, 1), HitStatement);
  PAR_CHECK_AS(ar.SerializeRefs("hitEffects", _hitEffects, 1), HitEffectsStatement);
  if (secondPass) {
    const int hitPoints = _heldType ? _heldType->GetHitPoints().Size() : 0;
    SizeToType(_hit, hitPoints);
    SizeToType(_hitEffects, hitPoints);
  }

  if (ar.IsSaving()) {
    RString type = _heldType ? _heldType->GetName() : RString();
    RString shape = _heldType ? _heldType->GetShapeName() : RString();
    PAR_CHECK_AS(ar.Serialize("type", type, 1), TypeStatement);
    PAR_CHECK_AS(ar.Serialize("shape", shape, 1), ShapeStatement);
  } else if (firstPass) {
    ProgressAdd(200000);
    ProgressRefresh();
  }

  if (!reduced) {
    if (!primary) {
      PAR_CHECK_AS(::Serialize(ar, "speed", _speed, 1, VZero), SpeedStatement);
      PAR_CHECK_AS(::Serialize(ar, "angMomentum", _angMomentum, 1, VZero), AngMomentumStatement);
      // The time gathered towards the next step and the next AI step: a
      // loaded entity steps in the same frames as it would have.
      PAR_CHECK(ar.Serialize("simulationSkipped", _simulationSkipped, 1, 0.0f));
      PAR_CHECK(ar.Serialize("simulationAISkipped", _simulationAISkipped, 1, 0.0f));
      if (ar.IsLoading()) {
        MarkInvTransformDirty();
        _readyFrame = GWorld ? GWorld->GetFrameNumber() - 1 : -1;
        UpdateModelSpeed();
        UpdateAngularInertia();
        _acceleration = VZero;
        _impulseForce = VZero;
        _impulseTorque = VZero;
      }
      PAR_CHECK_AS(ar.SerializeRef("hierParent", _hierParent, 1), HierParentStatement);
      // Only an object controller is a link of the save; an ambient area is
      // found again by its name.
      Object *const ambientNow = dynamic_cast<Object *>(_ambient.GetRef());
      Ref<Object> ambientObject(ambientNow);
      PAR_CHECK_AS(ar.SerializeRef("ambient", ambientObject, 1), AmbientStatement);
      if (ar.IsLoading() && ambientObject.GetRef() != ambientNow) _ambient = ambientObject.GetRef();
    }
    const int32_t side = _targetSide;
    PAR_CHECK_AS(ar.SerializeEnum("targetSide", _targetSide, 1, SideNames), TargetSideStatement);
    // An unknown side name (reported by the archive) keeps the side.
    if (_targetSide == EnumValueNotFound) _targetSide = side;
  }

  PAR_CHECK_AS(SerializeActivities(ar, "activities", _activities, 1), ActivitiesStatement);
  if (secondPass) {
    for (int i = _activities.Size() - 1; i >= 0; --i)
      if (!_activities[i]) _activities.Delete(i);
  }

  PAR_CHECK_AS(ar.SerializeRef("attachedTo", _attachedTo, 1), AttachedToStatement);
  PAR_CHECK_AS(::Serialize(ar, "attachedOffset", _attachedOffset, 1, VZero), AttachedOffsetStatement);
  PAR_CHECK_AS(::Serialize(ar, "attachedTrans", _attachedTrans, 1, M3Identity), AttachedTransStatement);
  PAR_CHECK_AS(ar.Serialize("attachedMemPointIndex", _attachedMemPointIndex, 1, -1), AttachedMemPointStatement);
  PAR_CHECK_AS(ar.SerializeRefs("attachedObjects", _attachedObjects, 1), AttachedObjectsStatement);
  if (secondPass) BreakLoadedAttachmentCycle();

  PAR_CHECK_AS(ar.SerializeArray("animationStates", _animationStates, 1), AnimationStatesStatement);
  // Sources index the states by the type's phase slots: a save written for
  // a type with fewer slots must not leave them short.
  if (secondPass) SizeToType(_animationStates, _heldType ? _heldType->GetPhaseSlotCount() : 0);
  return LSOK;
}

void Entity::BreakLoadedAttachmentCycle() {
  // A parent is never among its own ancestors; a saved game may say
  // otherwise. Each entity checks its chain once its own links are loaded,
  // so the last of a cycle to load sees the whole cycle.
  std::unordered_set<const Entity *> seen;
  for (const Entity *up = _attachedTo.GetLink(); up; up = up->_attachedTo.GetLink()) {
    if (up == this) {
      LogReportLine("%s: attached to itself through its parents, detached", GetDebugName().Data());
      _attachedTo = SoftLink<Entity>();
      break;
    }
    if (!seen.insert(up).second) break;
  }
  for (int i = _attachedObjects.Size() - 1; i >= 0; --i)
    if (_attachedObjects[i].GetLink() == this) _attachedObjects.Delete(i);
}
