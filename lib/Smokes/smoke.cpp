/*
 * Runs short-lived effect objects through one shared fade: rising opacity, a full-view stage,
 * falling opacity, then deletion. The setters store durations with their reciprocal rates, and
 * each step turns the time left into a fade value that ends up in the alpha of the constant
 * colour. The plain smoke loops its animation phase, which picks the texture frame when drawn,
 * while the slop stops the phase at 1 and scales a stored frame. The cloudlet moves, scales and
 * colours itself first, then hands over to the smoke's step.
 */
#include "lib/Smokes/smoke.hpp"

#include <algorithm>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Smokes/cloudletType.hpp"
#include "lib/World/world.hpp"

// IsKindOf compares the addresses of these tokens, so a second token with the same text would not
// match.
const ObjectClassToken SmokeClassToken{"Smoke"};
const ObjectClassToken SlopClassToken{"Slop"};

namespace {

// The rate of a fade of t seconds; 0 when t is not positive.
float FadeRate(float seconds) { return seconds > 0 ? 1.0f / seconds : 0.0f; }

// The rate a loaded fade duration gives.
float LoadedFadeRate(float seconds) { return seconds > 0 ? 1.0f / seconds : Smoke::LoadedUnsetFadeRate; }

// The grow factor of a grow time still to run, moving the time on.
float GrowStep(float &growTime, float invGrowTime, float deltaT) {
  // The factor is taken before the time moves on, so growth starts at 0: with 0.5 s to grow and
  // steps of 0.2 s it gives 0, 0.4, 0.8 and then 1. A NaN time also counts as fully grown.
  if (!(growTime > 0)) return 1.0f;
  const float factor = 1.0f - growTime * invGrowTime;
  growTime -= deltaT;
  return factor;
}

} // namespace

// ---- smoke ---------------------------------------------------------------------------------

Smoke::Smoke(LODShapeWithShadow *shape, EntityType *type, float animationPeriod, float timeToLive)
    : Entity(shape, type, CreateObjectId{}),
      _animationSpeed(animationPeriod > 0 ? 1.0f / animationPeriod : InstantAnimationSpeed),
      _timeToLive(timeToLive) {
  SetObjectType(ObjectType(SmokeObjectKind));
  // SimulateFade writes this alpha at each step; until the first one the smoke must not show at
  // full opacity.
  _constantColor.a = 0;
  SetSimulationPrecision(SmokeStep);
  RandomizeSimulationTime();
}

Smoke::~Smoke() = default;

int Smoke::AnimationFrame(float phase, int frames) {
  if (frames <= 0 || !std::isfinite(phase)) return 0;
  // The phase is wrapped into one loop first, so the product stays finite
  // and the conversion below is always in range.
  float position = std::fmod(phase, 1.0f) * float(frames);
  // A negative phase counts back from the end of the loop: -0.25 with 8 frames gives -2, then
  // frame 6.
  if (position < 0) position += float(frames);
  const float frame = std::floor(position);
  // Adding the frame count to a tiny negative position can round up to the count itself, which
  // would be one past the last frame.
  return frame >= float(frames) ? frames - 1 : frame < 0 ? 0 : int(frame);
}

void Smoke::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  if (!_shape || level < 0 || level >= _shape->NLevels()) return;
  ShapeUsedLock lock(_shape, level);
  const Shape *shape = lock.GetShape();
  if (!shape || shape->NSections() == 0) return;
  context.CopySections(*shape);
  if (context.NSections() == 0) return;
  // The frame is swapped in the context's copy of the section, so the shape, which other objects
  // may use, keeps its own texture.
  SectionProperties &first = context.Section(0);
  if (!(first.Special() & AnimatedTextureFlag)) return;
  Texture *texture = first.GetTexture();
  if (!texture || !texture->GetAnimation()) return;
  const int frames = texture->AnimationLength();
  if (frames < 2) return;
  if (Texture *frame = texture->GetAnimationFrame(AnimationFrame(_animation, frames))) first.SetTexture(frame);
}

// Restarts the fade-in from its full length. A time that is not positive makes SimulateFade skip
// the stage.
void Smoke::SetFadeIn(float seconds) {
  _fadeIn = seconds;
  _fadeInTime = seconds;
  _invFadeIn = FadeRate(seconds);
}

void Smoke::SetFadeOut(float seconds) {
  _fadeOut = seconds;
  _fadeOutTime = seconds;
  _invFadeOut = FadeRate(seconds);
}

// Ends the full-view stage and shortens the running or coming fade without a jump in opacity. At
// most one of the two branches acts, because the first leaves the fade-out time equal to the
// limit. With zero seconds the rate is not finite, but SimulateFade does not use it once the time
// is 0.
void Smoke::FadeOutWithin(float seconds) {
  _timeToLive = 0;
  if (seconds < _fadeInTime) {
    // The fade-in is cut: the fade-out starts from the value reached.
    _firstLoop = false;
    // A 2 s fade-in with 1.5 s left has reached 0.25; given 1 s to vanish, the new rate is 0.25
    // per second, so the fade-out starts at 1 x 0.25.
    _fadeValue = 1.0f - _fadeInTime * _invFadeIn;
    _fadeInTime = 0;
    _fadeOutTime = seconds;
    _invFadeOut = _fadeValue / seconds;
  }
  if (seconds < _fadeOutTime) {
    _firstLoop = false;
    // The value is read with the old time and rate, so both must still be unchanged here. A full 2
    // s fade-out cut to 0.5 s keeps the value 1 and gets the rate 2.
    _fadeValue = _fadeOutTime * _invFadeOut;
    _fadeOutTime = seconds;
    _invFadeOut = _fadeValue / seconds;
  }
}

// One stage runs per step, and time left over is not carried into the next. The value is taken
// before the time moves on: a 0.4 s fade-in at 0.2 s steps shows 0, 0.5 and then 1.
void Smoke::SimulateFade(float deltaT) {
  if (_fadeInTime > 0) {
    _fadeValue = 1.0f - _fadeInTime * _invFadeIn;
    _fadeInTime -= deltaT;
  } else if (_timeToLive > 0) {
    _fadeValue = 1;
    _timeToLive -= deltaT;
  } else if (_fadeOutTime > 0) {
    _firstLoop = false;
    _fadeValue = _fadeOutTime * _invFadeOut;
    _fadeOutTime -= deltaT;
  } else if (_firstLoop) {
    // The first animation loop keeps the smoke fully visible.
    _fadeValue = 1;
  } else {
    _fadeValue = 0;
    // HasNoShape answers true from here on, so the object already counts as having no shape when
    // it is marked for deletion.
    _invisible = true;
    SetDelete();
  }
  _constantColor.a = std::clamp(_alpha * _fadeValue, 0.0f, 1.0f);
}

void Smoke::Simulate(float deltaT, SimulationImportance precision) {
  _animation += _animationSpeed * deltaT;
  if (_animation >= 1) {
    // A very fast animation would leave a phase too large to hold a useful fraction: a speed of
    // 100000 over 0.2 s gives 20000, which is cut to 1000 and then wraps to 0.
    _animation = std::min(_animation, MaxAnimation);
    _firstLoop = false;
    // The fraction against the nearest integer of value - 0.5, ties to
    // even under the default rounding: exactly 1 stays 1, exactly 2 gives 0.
    _animation -= std::rint(_animation - 0.5f);
  }
  // Runs after the phase, so a smoke kept alive only by its first loop is deleted in the very step
  // that ends the loop.
  SimulateFade(deltaT);
}

LSError Smoke::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Entity::Serialize(ar), SmokeModuleSource::BaseStatement);
  PAR_CHECK_AS(ar.Serialize("animation", _animation, 1), SmokeModuleSource::AnimationStatement);
  PAR_CHECK_AS(ar.Serialize("animationSpeed", _animationSpeed, 1), SmokeModuleSource::AnimationSpeedStatement);
  PAR_CHECK_AS(ar.Serialize("timeToLive", _timeToLive, 1), SmokeModuleSource::TimeToLiveStatement);
  PAR_CHECK_AS(ar.Serialize("firstLoop", _firstLoop, 1), SmokeModuleSource::FirstLoopStatement);
  PAR_CHECK_AS(ar.Serialize("invisible", _invisible, 1), SmokeModuleSource::InvisibleStatement);
  PAR_CHECK_AS(ar.Serialize("alpha", _alpha, 1), SmokeModuleSource::AlphaStatement);
  PAR_CHECK_AS(ar.Serialize("fadeValue", _fadeValue, 1), SmokeModuleSource::FadeValueStatement);
  PAR_CHECK_AS(ar.Serialize("fadeIn", _fadeIn, 1), SmokeModuleSource::FadeInStatement);
  PAR_CHECK_AS(ar.Serialize("fadeInTime", _fadeInTime, 1), SmokeModuleSource::FadeInTimeStatement);
  PAR_CHECK_AS(ar.Serialize("fadeOut", _fadeOut, 1), SmokeModuleSource::FadeOutStatement);
  PAR_CHECK_AS(ar.Serialize("fadeOutTime", _fadeOutTime, 1), SmokeModuleSource::FadeOutTimeStatement);
  // The rates are not among the saved keys. They come from the full durations, not the time left:
  // a 2 s fade-in with 1.5 s to run gets the rate 0.5 and shows 0.25.
  if (ar.IsLoading() && ar.GetPass() == 1) {
    _invFadeIn = LoadedFadeRate(_fadeIn);
    _invFadeOut = LoadedFadeRate(_fadeOut);
  }
  return LSOK;
}

// ---- slop ----------------------------------------------------------------------------------

Slop::Slop(LODShapeWithShadow *shape, EntityType *type, const Matrix4P &frame, float life, float size)
    : Smoke(shape, type, life, life), _frame(frame) {
  SetFadeOut(0.25f * life);
  // Replaces the time to live given to the base, since the last quarter of the life is now the
  // fade-out. The life also serves as animation period, so the animation plays once.
  _timeToLive = 0.75f * life;
  SetSize(0.11f * life, size);
}

Slop::~Slop() = default;

bool Slop::IsKindOf(const ObjectClassToken &token) const {
  return &token == &SlopClassToken || &token == &SmokeClassToken || Smoke::IsKindOf(token);
}

void Slop::SetSize(float growTime, float size) {
  _size = size;
  _growTime = growTime;
  _invGrowTime = FadeRate(growTime);
}

void Slop::Simulate(float deltaT, SimulationImportance precision) {
  // The phase stops at 1 instead of wrapping, which is why this step calls SimulateFade directly
  // and not Smoke::Simulate.
  _animation = std::min(_animation + _animationSpeed * deltaT, 1.0f);
  _growFactor = GrowStep(_growTime, _invGrowTime, deltaT);
  // The grow factor is 0 at the first step, and a zero scale would make the orientation singular.
  const float scale = std::max(MinScale, _size * _growFactor);
  // Scaling starts from the stored frame each time; scaling the current transform would compound
  // the factors step by step.
  Matrix3P orientation = _frame.Orientation();
  orientation *= scale;
  SetTransform(Matrix4P(orientation, _frame.Position()));
  SimulateFade(deltaT);
  Entity::Simulate(deltaT, precision);
}

// ---- cloudlet ------------------------------------------------------------------------------

Cloudlet::Cloudlet(LODShapeWithShadow *shape, float animationPeriod, float timeToLive)
    : Smoke(shape, GWorld ? GWorld->GetCloudletType() : nullptr, animationPeriod, timeToLive) {
  // The flags go on the model, so other objects that use the same shape get them too.
  if (_shape) _shape->AddFlags(CloudletShapeFlags);
}

Cloudlet::~Cloudlet() = default;

void Cloudlet::SetSize(float growTime, float size) {
  _size = size;
  _growTime = growTime;
  _invGrowTime = FadeRate(growTime);
}

void Cloudlet::SetTimeTable(float time, float rate, CloudletTTable *table) {
  _tableTime = time;
  _tableRate = rate;
  _table = table;
}

void Cloudlet::Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
                    float distance2, const Matrix4P &transform, SortObject *entry) {
  ObjectInstanceInfo instance;
  instance.transform = transform;
  instance.color = info.color;
  instance.shadowIntensity = info.shadowFactor;
  instance.object = this;
  instance.stateObject = this;
  LightList lights;
  DrawLevelPrimitives(cb, level, clipFlags, dp, &instance, 1, distance2, lights, entry, info.coveredArea);
}

void Cloudlet::PrepareLevelGeometry(int cb, int level) {
  if (!_shape || level < 0 || level >= _shape->NLevels() || !GEngine) return;
  ShapeUsedLock lock(_shape, level);
  const Shape *mesh = lock.GetShape();
  if (!mesh) return;
  if (mesh->GetVertexDeclaration() != SpriteVertexDeclaration)
    FailedAssertion(SmokeModuleSource::CloudletFile, SmokeModuleSource::SpriteLayoutLine, SmokeModuleSource::SpriteLayoutExpression);
  GEngine->PrepareSpriteMesh(cb, *mesh);
}

void Cloudlet::Simulate(float deltaT, SimulationImportance precision) {
  _growFactor = GrowStep(_growTime, _invGrowTime, deltaT);
  // The entity's speed vector; a cloudlet never reads its model-space copy.
  _speed[1] += _riseAcceleration * deltaT;
  Friction(_speed[0], _frictionX, 0, deltaT);
  Friction(_speed[2], _frictionZ, 0, deltaT);
  // The upper limit is applied last and wins if the two limits cross. With the default
  // acceleration of -0.8 and minimum of 0, a rising cloudlet slows down and then hovers instead of
  // sinking.
  _speed[1] = std::min(std::max(_speed[1], _minRiseSpeed), _maxRiseSpeed);
  SetScale(_size * _growFactor);
  // Uses the speed just updated and limited, so a change takes effect within the same step.
  SetPosition(Position() + _speed * deltaT);
  _tableTime += _tableRate * deltaT;
  const Color table = _table ? _table->GetColor(_tableTime) : Color(1, 1, 1, 1);
  // Must come before the base step, which replaces the alpha with the faded opacity; afterwards it
  // would overwrite that opacity.
  _constantColor = table * _color;
  Smoke::Simulate(deltaT, precision);
}

// ---- creators ------------------------------------------------------------------------------

Ref<Object> CreateSmoke(EntityType *type, bool) {
  // With no fades and no time to live, only the first loop keeps this smoke visible: at 0.2 s
  // steps the phase goes 0.4, 0.8, 1.2, and the third step deletes it.
  constexpr float Period = 0.5f, TimeToLive = 0;
  return Ref<Object>(new Smoke(type ? type->GetShape() : nullptr, type, Period, TimeToLive));
}

Ref<Object> CreateSlop(EntityType *type, bool) {
  // These give 135 s of full view, 45 s of fade-out and 19.8 s of growth, which runs during the
  // full view.
  constexpr float Life = 180, Size = 1;
  return Ref<Object>(new Slop(type ? type->GetShape() : nullptr, type, MIdentity, Life, Size));
}
