/*
 * Loads a model's collapse variants from its configuration class and poses the bones from one of
 * them. The time and the pose both go through SelectVariant, so equal random values give the same
 * variant. An empty list is a normal state, left by a missing model, skeleton or array. Animation
 * data stays locked from construction to destruction.
 */
#include "lib/Objects/objectDestroyAnim.hpp"

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// Item i of an array value as a float; 0 when the array is shorter.
float DestroyAnimItemFloat(const IParamArrayValue &element, int i) {
  const IParamArrayValue *item = element[i];
  return item ? item->GetFloat() : 0.0f;
}

} // namespace

ObjectDestroyAnim::ObjectDestroyAnim(LODShape *model, const ParamEntry &cls) {
  if (!model) return;
  // Done before the skeleton check, so the model is switched even when no variant can be loaded.
  if (model->_animationType != 2) model->_animationType = 2;
  Skeleton *skeleton = model->GetSkeleton();
  if (!skeleton) {
    LogReportLine("No skeleton given for %s destruction", model->GetName());
    return;
  }
  // Messages of the animation loader name the model while it loads; the
  // item leaves the chain on every way out of this scope.
  {
    ReportStackItem context(RString(model->GetName()));
    ParamEntryPtr animations = cls.FindEntry("animations");
    if (animations && animations->IsArray()) {
      const int n = animations->GetSize();
      _variants.Reserve(n, n);
      for (int i = 0; i < n; ++i) {
        const IParamArrayValue &element = (*animations)[i];
        if (!element.IsArrayValue()) {
          LogReportLine("Bad animation in %s", element.GetValueRaw().Data());
          // A bad element is skipped, so variant indices can differ from positions in the array.
          continue;
        }
        const IParamArrayValue *nameItem = element[0];
        AnimationRTName name;
        name.name = nameItem ? RString(nameItem->GetValueRaw().Data()) : RString("");
        name.skeleton = skeleton;
        Variant variant;
        variant.animation = new AnimationRT(name);
        // Paired with the UnlockData in the destructor.
        variant.animation->LockData();
        variant.probability = DestroyAnimItemFloat(element, 1);
        variant.time = DestroyAnimItemFloat(element, 2);
        _variants.Add(variant);
      }
    }
    _variants.Realloc(_variants.Size());
  }
  // The binding stays: skinning the model's vertices reads its skeleton.
}

ObjectDestroyAnim::~ObjectDestroyAnim() {
  for (int i = 0; i < _variants.Size(); ++i)
    if (_variants[i].animation) _variants[i].animation->UnlockData();
}

int ObjectDestroyAnim::SelectVariant(float random) const {
  const int n = _variants.Size();
  if (n == 0) return -1;
  for (int i = 0; i < n - 1; ++i) {
    // With probabilities 0.5, 0.3 and 0.2, a value of 0.6 leaves 0.1 after the first and falls
    // below 0 at the second, so index 1 is returned. The last probability is never read.
    random -= _variants[i].probability;
    if (random <= 0) return i;
  }
  return n - 1;
}

float ObjectDestroyAnim::GetTime(float random) const {
  const int i = SelectVariant(random);
  return i < 0 ? DefaultTime : _variants[i].time;
}

void ObjectDestroyAnim::Apply(SkinMatrices &matrices, int level, float phase, float random,
                              const LODShape *shape) const {
  const int i = SelectVariant(random);
  if (i < 0 || !shape || level < 0 || level >= shape->NLevels()) return;
  // The level must stay locked while the animation reads its shape; without a lock the matrices
  // are left untouched.
  ShapeUsedLock lock(shape, level);
  if (!lock) return;
  _variants[i].animation->Apply(matrices, phase, 1.0f, *lock.GetShape());
}
