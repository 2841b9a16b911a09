// The animation sources of entity types: how a type turns the source name of
// an animation into a source, and the user, direct and hit sources.
#include "lib/Entities/entitySources.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/entity.hpp"

// ---- the sources ------------------------------------------------------------------

void AnimationSourceUserBase::SetPhase(Object *obj, float phase) {
  // Without an entity, or without a state for the slot, the call has no effect and the entity
  // isn't told of an animation.
  Entity *entity = AsEntity(obj);
  EntityAnimationState *state = entity ? entity->GetAnimationState(_slot) : nullptr;
  if (!state) return;
  // Only the wanted phase changes here. A user source closes the gap in its Simulate, while a
  // direct source reports the new value on the next read.
  state->_phaseWanted = phase;
  entity->OnAnimationStarted();
}

// Writing both phases leaves no difference between them, so the first Simulate returns false
// instead of moving towards an older wanted value.
void AnimationSourceUser::Init(Object *obj) {
  Entity *entity = AsEntity(obj);
  if (EntityAnimationState *state = entity ? entity->GetAnimationState(_slot) : nullptr) {
    state->_phase = _initPhase;
    state->_phaseWanted = _initPhase;
  }
}

float AnimationSourceUser::GetPhase(const Object *obj) const {
  const Entity *entity = AsEntity(obj);
  const EntityAnimationState *state = entity ? entity->GetAnimationState(_slot) : nullptr;
  return state ? state->_phase : 0.0f;
}

bool AnimationSourceUser::Simulate(Object *obj, float deltaT) {
  Entity *entity = AsEntity(obj);
  EntityAnimationState *state = entity ? entity->GetAnimationState(_slot) : nullptr;
  if (!state) return false;
  const float d = state->_phaseWanted - state->_phase;
  // The call that reaches the target still answers true; the false comes from the next call, when
  // the remaining difference is below the snap distance.
  if (std::fabs(d) < SnapDistance) {
    state->_phase = state->_phaseWanted;
    return false;
  }
  // A negative time counts as 0, since a negative step would move the phase away from the wanted
  // one. With speed 0.5 and 0.1 s the step is 0.05.
  const float step = _speed * std::max(deltaT, 0.0f);
  // The step is capped by the remaining distance, so the phase can't overshoot: at 0.98 with 1
  // wanted, a step of 0.05 adds just 0.02.
  if (d > 0) state->_phase += std::min(d, step);
  else state->_phase -= std::min(-d, step);
  return true;
}

float AnimationSourceDirect::GetPhase(const Object *obj) const {
  const Entity *entity = AsEntity(obj);
  const EntityAnimationState *state = entity ? entity->GetAnimationState(_slot) : nullptr;
  // Reads the wanted phase, because no Simulate of this class carries it over into _phase.
  return state ? state->_phaseWanted : 0.0f;
}

float AnimationSourceHit::GetPhase(const Object *obj) const {
  const Entity *entity = AsEntity(obj);
  const EntityType *type = entity ? entity->GetType() : nullptr;
  if (!type) return 0.0f;
  // FindHitPoint compares the name without a null check, hence the empty string. It also logs a
  // miss, so a wrong name is reported on each read.
  const int index = type->FindHitPoint(_hitPoint.Data() ? _hitPoint.Data() : "");
  if (index < 0) return 0.0f;
  if (!_raw) return entity->GetHitPartDamage(index);
  // The index is valid for the type's list, but the entity's own array is checked separately and
  // may be shorter.
  return index < entity->GetHit().Size() ? entity->GetHit()[index] : 0.0f;
}

// ---- creating sources -------------------------------------------------------------

namespace {

// Never answers null, so the result can go straight into comparisons and %s.
const char *SourceAnimationName(const AnimationType *animation) {
  const char *name = animation ? animation->GetName().Data() : nullptr;
  return name ? name : "";
}

} // namespace

Ref<AnimationSource> EntityType::CreateAnimationSource(const AnimationType *animation, const char *source) {
  const char *name = source ? source : "";
  const char *animationName = SourceAnimationName(animation);
  // "::" names the built-in source even where "AnimationSources" has one.
  const bool builtIn = name[0] == ':' && name[1] == ':';
  // "::user" goes on as "user", with the class lookup below skipped.
  if (builtIn) name += 2;
  if (!builtIn && HasParamEntry()) {
    ParamEntryPtr sources = _par->FindEntry("AnimationSources");
    if (sources && sources->IsClass()) {
      // A source already listed under the name is shared; building it again could take a second
      // phase slot.
      const int existing = _animSources.FindByName(name);
      if (existing >= 0) return _animSources[existing];
      // A member that is missing or not a class falls through to the built-in names.
      if (ParamEntryPtr member = sources->FindEntry(name); member && member->IsClass())
        return CreateAnimationSource(animation, member);
    }
  }
  if (stricmp(name, "damage") == 0) {
    using DamageFunction = MembFunc0<Object, float, Object, AnimatedMemberFunc0>;
    return AnimationSourceMemberFunc::Create(std::make_unique<DamageFunction>(&Object::GetDamage));
  }
  // Null from the base means that it doesn't know the name, and the search goes on.
  if (Ref<AnimationSource> base = AnimatedType::CreateAnimationSource(animation, name)) return base;
  if (stricmp(name, "user") == 0) {
    if (!HasParamEntry()) return GetDirectSource(nullptr);
    ParamEntryPtr sources = _par >> "AnimationSources";
    // The class is looked up under the animation's name, not the source name, which is just "user"
    // here.
    ParamEntryPtr member = sources && !sources->IsError() ? sources->FindEntry(animationName) : ParamEntryPtr();
    if (!member || !member->IsClass()) {
      ShowWarningMessage("Animation source %s not found in %s", animationName, _par->GetContext().Data());
      // The animation still gets a source that SetPhase can drive, but it jumps to the wanted
      // phase instead of moving.
      return GetDirectSource(nullptr);
    }
    return CreateUserSource(RStringB(animationName), member);
  }
  if (stricmp(name, "direct") == 0) {
    LogReportLine("%s: %s - Anonymous direct sources are no longer supported", _name.Data(), animationName);
    return GetDirectSource("");
  }
  if (HasParamEntry()) LogReportLine("%s: %s - unknown animation source %s", _name.Data(), animationName, name);
  return GetDirectSource(name);
}

Ref<AnimationSource> EntityType::CreateAnimationSource(const AnimationType *animation, const ParamEntryPtr &cls) {
  RString source = MemberText(cls, "source");
  const char *value = source.Data() ? source.Data() : "";
  if (stricmp(value, "hit") == 0) {
    // FindEntry is used because "raw" is optional; without it the source reads the effective
    // damage.
    ParamEntryPtr raw = cls->FindEntry("raw");
    return new AnimationSourceHit(cls->GetName(), MemberText(cls, "hitpoint"), raw && raw->GetInt() != 0);
  }
  LogErrorLine("%s: %s - unknown animation source %s (defined in AnimationSources::%s)", _name.Data(),
               SourceAnimationName(animation), value, cls->GetName().Data());
  // Even an unknown kind yields a source, so the error is logged and the caller still gets a
  // usable object.
  return GetDirectSource(value);
}

Ref<AnimationSource> EntityType::CreateUserSource(const RStringB &name, const ParamEntryPtr &cls) {
  // A period that is not above 0 counts as 1 s.
  ParamEntryPtr period = cls ? cls->FindEntry("animPeriod") : ParamEntryPtr();
  // The speed is the inverse of the period: 4 s gives 0.25 per second.
  const float seconds = period ? period->GetFloat() : 1.0f;
  ParamEntryPtr initPhase = cls ? cls->FindEntry("initPhase") : ParamEntryPtr();
  // Taking a slot raises the count that GetPhaseSlotCount reports.
  return new AnimationSourceUser(name, _nUserSources++, seconds > 0 ? 1.0f / seconds : 1.0f,
                                 initPhase ? initPhase->GetFloat() : 0.0f);
}

Ref<AnimationSource> EntityType::GetDirectSource(const char *name) {
  if (!name) {
    char anonymous[32];
    // The name uses the counter before it is raised: at 3 the source is "User3" on slot 3, and the
    // counter becomes 4.
    std::snprintf(anonymous, sizeof anonymous, "User%d", _nUserSources);
    return new AnimationSourceDirect(RStringB(anonymous), _nUserSources++);
  }
  // Only a source with a phase slot stands for a direct one.
  for (int i = 0; i < _animSources.Size(); ++i) {
    AnimationSource *source = _animSources[i];
    if (!source || source->GetStateIndex() < 0) continue;
    const char *own = source->GetName().Data();
    // User sources have slots too, so one of this name is returned here and keeps moving at its
    // own speed.
    if (stricmp(own ? own : "", name) == 0) return source;
  }
  return new AnimationSourceDirect(RStringB(name), _nUserSources++);
}
