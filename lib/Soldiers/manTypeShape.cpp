// The man type's model set-up: per model (memory points, selections,
// first-person levels, moves type and skeleton, head bone, hit points) and
// per level (weapon proxies, face, head-hide and wound bindings, the
// texture hint of the first-person levels).
#include <array>

#include "Es/Framework/appFrame.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/manType.hpp"

namespace {

// The source position of the skeleton check.
constexpr const char *ManTypeSource = "lib/soldierOld";
constexpr int LineSkeletonMatch = 1046;

const char *ManShapeText(const RString &text) { return text.Data() ? text.Data() : ""; }

// A selection key: a string (the name, no alternative) or an array {name,
// alternative name}. Items that are missing or are no strings read as
// empty names; so does anything else the key holds.
void ManSelectionNames(const ParamEntryPtr &cls, const char *key, RString &name, RString &alternative) {
  name = RString();
  alternative = RString();
  ParamEntryPtr entry = cls >> key;
  if (!entry || entry->IsError() || entry->IsClass()) return;
  if (!entry->IsArray()) {
    name = entry->GetValue();
    return;
  }
  const int size = entry->GetSize();
  if (size > 0 && (*entry)[0].IsTextValue()) name = RString((*entry)[0].GetValueRaw().Data());
  if (size > 1 && (*entry)[1].IsTextValue()) alternative = RString((*entry)[1].GetValueRaw().Data());
}

// The point of the named memory selection; -1 without a memory level.
int ManMemoryPoint(const LODShape *model, int memory, const ParamEntryPtr &cls, const char *key) {
  if (memory < 0) return -1;
  return model->PointIndex(memory, ManShapeText(MemberText(cls, key)));
}

// The model's memory level when it has one and it is loaded; -1 otherwise.
int ManMemoryLevel(const LODShape *model) {
  if (!model) return -1;
  const int memory = model->FindMemoryLevel();
  if (memory < 0 || memory >= model->NLevels()) return -1;
  ShapeRef *ref = model->LevelRef(memory);
  return ref && ref->IsLoaded() ? memory : -1;
}

void ManBindSection(AnimationSection &section, const LODShape *model, int level) {
  const RStringB *names = section.GetSelectionNames();
  section.InitLevel(model, level, names[0].Data() ? names[0].Data() : "", names[1].Data() ? names[1].Data() : "");
}

constexpr const char *WoundKeys[6] = {"selectionHeadWound", "selectionBodyWound", "selectionLArmWound",
                                      "selectionRArmWound", "selectionLLegWound", "selectionRLegWound"};

} // namespace

void ManType::InitShape() {
  EntityAIType::InitShape();
  LODShape *model = ModelInUse();
  const ParamEntryPtr &cls = GetParamEntry();
  if (!model || !cls) return;
  const int memory = ManMemoryLevel(model);
  const char *modelName = model->GetName();

  _pilotPoint = ManMemoryPoint(model, memory, cls, "memoryPointPilot");

  Ref<WoundInfo> wounds = new WoundInfo;
  if (ParamEntryPtr entry = cls >> "wounds"; entry && !entry->IsError()) wounds->Load(*entry);
  // An empty name (also that of an array without a name) gives the wound
  // selections of every section of a level, as for any type.
  for (int i = 0; i < 6; ++i) {
    RString name, alternative;
    ManSelectionNames(cls, WoundKeys[i], name, alternative);
    WoundSelections()[size_t(i)]->Init(model, wounds, name, alternative);
  }

  RString name, alternative;
  ManSelectionNames(cls, "selectionPersonality", name, alternative);
  _personality.SetSelection(ManShapeText(name), ManShapeText(alternative));
  ManSelectionNames(cls, "selectionHeadHide", name, alternative);
  _headHide.SetSelection(ManShapeText(name), ManShapeText(alternative));

  _level1100 = 0;
  _level1000 = 0;
  _stepLPoint = ManMemoryPoint(model, memory, cls, "memoryPointLStep");
  _stepRPoint = ManMemoryPoint(model, memory, cls, "memoryPointRStep");

  _aimPoint = _cameraTargetPoint = _aimingAxisPoint = _leaningAxisPoint = _headAxisPoint = _handGrenadePoint = -1;
  if (memory >= 0) {
    _aimPoint = ManMemoryPoint(model, memory, cls, "memoryPointAim");
    if (_aimPoint < 0) LogDebugLine("No aim point in %s", modelName);
    _cameraTargetPoint = ManMemoryPoint(model, memory, cls, "memoryPointCameraTarget");
    if (_cameraTargetPoint < 0) {
      LogDebugLine("Warning: No memoryPointCameraTarget specified for model %s, using memoryPointAim instead",
                   modelName);
      _cameraTargetPoint = _aimPoint;
    }
    _aimingAxisPoint = ManMemoryPoint(model, memory, cls, "memoryPointAimingAxis");
    _leaningAxisPoint = ManMemoryPoint(model, memory, cls, "memoryPointLeaningAxis");
    _headAxisPoint = ManMemoryPoint(model, memory, cls, "memoryPointHeadAxis");
    _handGrenadePoint = ManMemoryPoint(model, memory, cls, "memoryPointHandGrenade");
    if (_headAxisPoint < 0) _headAxisPoint = _aimingAxisPoint;
  }

  if (const int level = model->FindLevelByResolution(1100); level >= 0) _level1100 = level;
  if (const int level = model->FindLevelByResolution(1000); level >= 0) _level1000 = level;

  _moveType = MovesTypeManBank().New(ManShapeText(MemberText(cls, "moves")));
  _gestureType = _moveType->GetGestures();
  Skeleton *skeleton = _moveType->GetSkeleton();
  model->BindSkeleton(skeleton);

  _primaryWeaponProxy = _secondaryWeaponProxy = _handGunProxy = -1;

  _headBone = skeleton ? skeleton->FindBone(ManShapeText(_headType._boneHead)) : -1;
  if (_headBone < 0 && _isMan) LogErrorLine("Bone '%s' not found in %s", ManShapeText(_headType._boneHead), modelName);

  _headType.InitShape(cls);

  _hitHead = FindHitPoint("HitHead");
  _hitBody = FindHitPoint("HitBody");
  _hitHands = FindHitPoint("HitHands");
  _hitLegs = FindHitPoint("HitLegs");

  _commonDamagePoint = ManMemoryPoint(model, memory, cls, "memoryPointCommonDamage");

  InitCollisionMapping();

  // GetSkeleton binds the skeleton it answers once more.
  Skeleton *modelSkeleton = model->GetSkeleton();
  if (modelSkeleton) model->ReleaseSkeleton(modelSkeleton);
  if (modelSkeleton != skeleton)
    FailedAssertion(ManTypeSource, LineSkeletonMatch, "_shape->GetSkeleton() == _moveType->GetSkeleton()");

  _triggerAnim.Free();
  const RString trigger = MemberText(cls, "triggerAnim");
  if (trigger.GetLength() > 0) {
    AnimationRTName key;
    key.name = trigger;
    key.skeleton = skeleton;
    _triggerAnim = GAnimationRTBank().New(key);
  }
}

void ManType::InitShapeLevel(int level) {
  EntityAIType::InitShapeLevel(level);
  LODShape *model = ModelInUse();
  if (!model) return;
  if (level == ManMemoryLevel(model)) {
    const int proxies = GetProxyCount(level);
    for (int i = 0; i < proxies; ++i) {
      const Object *proxy = GetProxy(level, i);
      const EntityType *type = proxy ? proxy->GetType() : nullptr;
      switch (type ? type->GetWeaponProxyKind() : -1) {
      case 0: _primaryWeaponProxy = i; break;
      case 1: _secondaryWeaponProxy = i; break;
      case 2: _handGunProxy = i; break;
      default: break;
      }
    }
  }
  _headType.InitLevel(model, level);
  ManBindSection(_personality, model, level);
  if (!_personalityTexture) _personalityTexture = _personality.GetTexture(model);
  ManBindSection(_headHide, model, level);
  for (int i = 0; i < 6; ++i) WoundSelections()[size_t(i)]->InitLevel(model, level);
  // The first-person levels are found again here: a model without them
  // has no such level, whatever the members' fallback 0 says.
  if (level == model->FindLevelByResolution(1100) || level == model->FindLevelByResolution(1000)) {
    ShapeRef *ref = model->LevelRef(level);
    if (ref) {
      ref->Lock();
      if (Shape *shape = ref->GetShape()) shape->SetTexturesUsage();
      ref->Unlock();
    }
  }
}

void ManType::DeinitShapeLevel(int level) {
  LODShape *model = ModelInUse();
  if (model) {
    _headType.DeinitLevel(model, level);
    _personality.DeinitLevel(model, level);
    _headHide.DeinitLevel(model, level);
    for (int i = 0; i < 6; ++i) WoundSelections()[size_t(i)]->DeinitLevel(model, level);
  }
  EntityAIType::DeinitShapeLevel(level);
}

void ManType::DeinitShape() {
  _triggerAnim.Free();
  for (int i = 0; i < 6; ++i) WoundSelections()[size_t(i)]->ClearLevels();
  EntityAIType::DeinitShape();
  // Without a set-up before (a model that failed to load) there is no
  // skeleton user to remove.
  if (_moveType) {
    if (LODShape *model = ModelInUse()) model->ReleaseSkeleton(_moveType->GetSkeleton());
  }
  _moveType.Free();
}
