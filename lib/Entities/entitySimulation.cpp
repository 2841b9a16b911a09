// The entity's simulation step: the drivers that turn frame time into steps
// of the entity's own step lengths, the base simulation and AI steps, the
// advance of the animation sources and the named animation phases.
#include <algorithm>
#include <cmath>

#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/world.hpp"

namespace {

int32_t CurrentFrameNumber() { return GWorld ? GWorld->GetFrameNumber() : 0; }

// The animations whose sources the type keeps, index for index: the model's
// own when it has them, else the type's.
const AnimationHolder *PhaseAnimations(const LODShape *shape, const EntityType *type) {
  if (shape)
    if (const AnimationHolder *own = shape->GetAnimationHolder()) return own;
  return type ? &type->GetAnimations() : nullptr;
}

bool SourceNameIs(const AnimationType *animation, const char *name) {
  if (!animation) return false;
  const char *own = animation->GetSource().Data();
  return stricmp(own ? own : "", name ? name : "") == 0;
}

} // namespace

bool Entity::LogAdaptiveSteps = false;

// ---- readiness ----

bool Entity::IsReadyForSimulation() {
  const int32_t frame = CurrentFrameNumber();
  if (_readyFrame < frame) {
    // The base PrepareSimulation answers true without a landscape and does
    // nothing else there: an entity whose slot is the base one then needs
    // no call.
    _readyResult = (!GLandscape && HasBasePrepareSimulation()) || PrepareSimulation();
    _readyFrame = frame;
  }
  return _readyResult;
}

bool Entity::HasBasePrepareSimulation() {
#if defined(__GNUC__) && !defined(__clang__)
  // g++ resolves a slot of an object to the function it calls, as the
  // entity lists do for the step slots.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
  using Slot = bool (*)(Entity *);
  return Slot(this->*(&Entity::PrepareSimulation)) == Slot(&Entity::PrepareSimulation);
#pragma GCC diagnostic pop
#else
  return false;
#endif
}

void Entity::ForgetReadiness() { _readyFrame = CurrentFrameNumber() - 1; }

// ---- the step drivers ----

void Entity::SimulateDueAIStep(SimulationImportance precision) {
  if (IsReadyForSimulation()) {
    SimulateAI(_simulationAIPrecision, precision);
    _simulationAISkipped -= _simulationAIPrecision;
  }
}

void Entity::SimulateAIRest(float deltaT, SimulationImportance precision) {
  _simulationAISkipped += deltaT;
  if (_simulationAISkipped > 0 && IsReadyForSimulation()) {
    SimulateAI(_simulationAISkipped, precision);
    _simulationAISkipped = 0;
  }
}

void Entity::SimulateDueStep(SimulationImportance precision, float step) {
  if (IsReadyForSimulation()) {
    ForgetReadiness();
    Simulate(step, precision);
    _simulationSkipped -= step;
  }
}

void Entity::SimulateDueSteps(SimulationImportance precision) {
  if (!(_simulationPrecision > 0)) {
    // The time is already added: what SimulateRest does after adding it.
    if (_simulationSkipped > MinRestStep && IsReadyForSimulation()) {
      ForgetReadiness();
      Simulate(_simulationSkipped, precision);
      _simulationSkipped = 0;
    }
    return;
  }
  while (_simulationSkipped >= _simulationPrecision && !_delete && IsReadyForSimulation()) {
    ForgetReadiness();
    Simulate(_simulationPrecision, precision);
    _simulationSkipped -= _simulationPrecision;
  }
}

void Entity::SimulateRest(float deltaT, SimulationImportance precision) {
  SimulateRestHeld(deltaT, precision, NoStepHold);
}

void Entity::SimulateDueRest(SimulationImportance precision) {
  if (IsReadyForSimulation()) {
    ForgetReadiness();
    Simulate(_simulationSkipped, precision);
    _simulationSkipped = 0;
  }
}

void Entity::SimulateRestSteps(float deltaT, SimulationImportance precision) {
  // As SimulateSteps: a step length of 0 would take steps of nothing for
  // ever.
  if (!(_simulationPrecision > 0)) {
    SimulateRest(deltaT, precision);
    return;
  }
  _simulationSkipped += deltaT;
  while (_simulationSkipped > MinRestStep && !_delete && IsReadyForSimulation()) {
    const float step = std::min(_simulationPrecision, _simulationSkipped);
    ForgetReadiness();
    Simulate(step, precision);
    _simulationSkipped -= step;
  }
  _simulationSkipped = 0;
}

void Entity::SimulateAdaptive(float deltaT, SimulationImportance precision) {
  const SortObject *record = GetSortObject();
  if (!record) {
    SimulateStep(deltaT, precision);
    return;
  }
  float area = record->coveredArea;
  // A fast entity covers more of the screen while it steps.
  const float radius = _shape ? _shape->_boundingSphere * _scale : 0.0f;
  const float travel = _speed.Size() * (deltaT + _simulationSkipped);
  if (travel > 0.2f * radius && radius > 0) {
    const float grown = (travel + radius) / radius;
    area *= grown * grown;
  }
  if (area > 100) {
    SimulateRest(deltaT, precision);
  } else if (area < 16) {
    SimulateStep(deltaT, precision);
  } else {
    const float step = _simulationPrecision - (_simulationPrecision - 0.05f) * (area - 16) / 84;
    SimulateStepFixed(deltaT, precision, step);
    if (LogAdaptiveSteps)
      LogDebugLine("%s: area %g, step %.4f, dist %.1f", GetDebugName().Data(), double(area), double(step),
                   double(std::sqrt(record->distance2)));
  }
}

void Entity::RandomizeSimulationTime() {
  const float r1 = GRandGen.NextFloat();
  const float r2 = GRandGen.NextFloat();
  _simulationSkipped = -r1 * _simulationPrecision;
  _simulationAISkipped = -r2 * _simulationAIPrecision;
}

// ---- the base steps ----

void Entity::Simulate(float deltaT, SimulationImportance precision) {
  if (const EntityType *type = GetType()) {
    const RefArray<EntityAnimatedTexture> &textures = type->GetAnimatedTextures();
    for (int i = 0; i < textures.Size() && i < _textureAnimationPhases.Size(); ++i) {
      if (!textures[i]) continue;
      float &phase = _textureAnimationPhases[i];
      phase += deltaT * textures[i]->speed;
      // The whole turns at once: subtracting 1 at a time gives the same
      // result but never ends once the phase is too large to change.
      if (phase >= 1) phase -= std::floor(phase);
    }
  }
  AnimateSources(deltaT);
  if (_ambient && !_delete && GScene) {
    auto *controller = dynamic_cast<AmbientController *>(_ambient.GetRef());
    if (controller && !controller->KeepAlive(this, GScene->GetCameraPosition())) SetDelete();
  }
}

void Entity::SimulateAI(float deltaT, SimulationImportance precision) {
  // By index: an activity may change the list while it steps.
  for (int i = 0; i < _activities.Size();) {
    Ref<EntityActivity> activity = _activities[i];
    if (activity && activity->Simulate(this, deltaT, precision)) {
      ++i;
      continue;
    }
    const int at = _activities.Find(activity.GetRef());
    if (at >= 0) _activities.Delete(at);
    else ++i;
  }
}

bool Entity::AnimateSources(float deltaT) {
  bool moving = false;
  if (const EntityType *type = GetType()) {
    const AnimationSourceArray &sources = type->GetAnimationSources();
    for (int i = 0; i < sources.Size(); ++i)
      if (sources[i] && sources[i]->Simulate(this, deltaT)) moving = true;
  }
  RecalculateAnimatedBounds();
  return moving;
}

// ---- named animation phases ----

float Entity::GetAnimationPhase(const char *name) const {
  const EntityType *type = GetType();
  const AnimationHolder *animations = PhaseAnimations(_shape, type);
  if (!type || !animations) return 0;
  const AnimationSourceArray &sources = type->GetAnimationSources();
  for (int i = 0; i < animations->Size(); ++i) {
    if (!SourceNameIs((*animations)[i], name)) continue;
    const AnimationSource *source = i < sources.Size() ? sources[i].GetRef() : nullptr;
    return source ? source->GetPhase(this) : 0;
  }
  return 0;
}

void Entity::SetAnimationPhase(const char *name, float phase) {
  const EntityType *type = GetType();
  const AnimationHolder *animations = PhaseAnimations(_shape, type);
  if (!type || !animations) return;
  const AnimationSourceArray &sources = type->GetAnimationSources();
  for (int i = 0; i < animations->Size() && i < sources.Size(); ++i)
    if (sources[i] && SourceNameIs((*animations)[i], name)) sources[i]->SetPhase(this, phase);
}

// ---- activities ----

void Entity::DrawActivities() {
  for (int i = 0; i < _activities.Size(); ++i)
    if (_activities[i]) _activities[i]->Draw(this);
}

bool Entity::ActivitiesBlock() const {
  for (int i = 0; i < _activities.Size(); ++i)
    if (_activities[i] && _activities[i]->LocksMovement(this)) return true;
  return false;
}

bool Entity::HasActivityOfType(const char *typeName) const {
  for (int i = 0; i < _activities.Size(); ++i)
    if (_activities[i] && _activities[i]->GetTypeInfo().GetName() == typeName) return true;
  return false;
}
