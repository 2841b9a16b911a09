/*
 * Emits particles from a source, then moves, ages and draws each one until it marks itself for
 * deletion. In a step the source counts down to the next emission, and CreateParticle draws random
 * start values and adds a CParticle to the world. From then on the particle runs by its own
 * Simulate; it shares its CParticleType with the source for curves and scripts and keeps its drawn
 * values to itself. UpdateFrameAndColor turns age, spin and position into the entity's transform
 * and colour. The model is requested during emission, and until it is loaded the due particles are
 * skipped.
 */
#include "lib/Smokes/particles.hpp"

#include <cfloat>
#include <cmath>

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/scriptVM.hpp"
#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shape/vertexDeclarations.hpp"
#include "lib/Smokes/particleShape.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldLineScript.hpp"

const ObjectClassToken ParticleClassToken{"CParticle"};

namespace {

constexpr float ParticleTwoPi = 6.28318530718f;
// Gravity and the density of air the buoyancy uses.
constexpr float ParticleGravity = 9.8066f;
constexpr float ParticleAirDensity = 1.275f;
// The smallest size a particle is drawn with.
constexpr float ParticleMinSize = 1e-6f;

// A fraction 0..1 from the run-time's integer generator.
float ParticleRandomFraction() { return float(CrtRand()) / 32767.0f; }

// A draw of the global generator as 2r - 1.
float ParticleSignedDraw() { return 2.0f * GRandGen.NextFloat() - 1.0f; }

// The entry index of the lookup at x: the integer nearest to x - 0.5 (ties
// to even) kept within the array, so an unusual fraction never indexes
// outside it.
int ParticleLookUpIndex(float x, int n) {
  // At a whole x either neighbour gives the same result: for x = 1 the tie picks entry 0, and
  // interpolating from there by 1 lands on entry 1.
  const float nearest = std::nearbyint(x - 0.5f);
  // The negated test also sends a value that is not a number to entry 0.
  if (!(nearest >= 0.0f)) return 0;
  // Compared as floats before the cast, since a huge or infinite value does not fit an int.
  if (nearest >= float(n - 1)) return n - 1;
  return int(nearest);
}

// Writes an evaluated value, logging the failure with the member's name.
void ParticleEvaluate(const ExpressionCode &code, float &member, const float *values, int count, const char *name) {
  if (!code.Evaluate(member, values, count)) LogDebugLine("Error during evaluation of expression %s", name);
}

void ParticleEvaluate(const ExpressionCode (&code)[3], Vector3P &member, const float *values, int count,
                      const char *name) {
  bool ok = true;
  for (int i = 0; i < 3; ++i) {
    float part = 0;
    // Evaluate comes first, so every component is evaluated even after a failure, and one message
    // covers the whole vector.
    ok = code[i].Evaluate(part, values, count) && ok;
    member[i] = part;
  }
  if (!ok) LogDebugLine("Error during evaluation of expression %s", name);
}

void ParticleEvaluate(const ExpressionCode (&code)[4], Color &member, const float *values, int count,
                      const char *name) {
  float parts[4] = {0, 0, 0, 0};
  bool ok = true;
  for (int i = 0; i < 4; ++i) ok = code[i].Evaluate(parts[i], values, count) && ok;
  member = Color(parts[0], parts[1], parts[2], parts[3]);
  if (!ok) LogDebugLine("Error during evaluation of expression %s", name);
}

} // namespace

// Serves both the configuration and the saved state, so a changed name here affects both. The
// entry with the empty name closes the list.
const EnumNameEntry *ParticleKindNames() {
  static const EnumNameEntry names[] = {
      {int32_t(ParticleKind::Billboard), "Billboard"},
      {int32_t(ParticleKind::SpaceObject), "SpaceObject"},
      {-1, ""},
  };
  return names;
}

// ---- scripts -------------------------------------------------------------------------------

void StartParticleScript(const RString &name, const Vector3P &position) {
  // Starts a script with the position as its argument. A name that FindScript cannot resolve
  // starts nothing.
  if (name.IsEmpty() || !GWorld) return;
  const RString path = FindScript(name);
  if (path.IsEmpty()) return;
  GameArrayType where;
  SetValuePosition(position, where);
  const GameValue argument(where);
  GameDataNamespace *space = GWorld->GetMissionNamespace();
  // The extension, in any case of letters, picks the runner: ".zxf" goes to the script VM with the
  // path found, anything else to a line script with the name as given.
  if (stricmp(FileExtension(name.Data()), ".zxf") == 0) {
    QIFStreamB in;
    in.AutoOpen(path.Data());
    if (in.Failed() || in.DataSize() == 0) return;
    GWorld->AddScriptVM(new ScriptVM(GlobalGameState(), path.Data(), argument, space), false);
    return;
  }
  GWorld->AddScript(NewWorldLineScript(GlobalGameState(), name, argument, space, -1), false);
}

// ---- the source ----------------------------------------------------------------------------

CParticleSourceBase::CParticleSourceBase() = default;
CParticleSourceBase::~CParticleSourceBase() = default;

// Gives the place used for the range and distance checks: the attached object while its link
// holds, else the owner. Particles start from TransformPosition instead, which also takes in the
// type's local point.
Vector3P CParticleSourceBase::GetSourcePosition(const Entity *owner) const {
  const CParticleType *type = _params._type;
  if (type && type->_isObject) {
    if (const Object *object = type->_object.GetLink()) return object->GetWorldPosition();
  }
  if (owner) return owner->GetWorldPosition();
  LogErrorLine("No source?");
  return VZero;
}

// Takes a point from the space of the attached object or the owner into the world. With neither,
// the point counts as a world position already.
Vector3P CParticleSourceBase::TransformPosition(const Entity *owner, const Vector3P &point) const {
  const CParticleType *type = _params._type;
  if (type && type->_isObject) {
    if (const Object *object = type->_object.GetLink()) return object->GetTransform().FastTransform(point);
  }
  if (owner) return owner->GetTransform().FastTransform(point);
  return point;
}

// The attachment lives in the particle type and not in the source, so without a type the call does
// nothing. _isObject stays set when the object goes away, which is how Simulate tells a lost
// object from a source that never had one.
void CParticleSourceBase::AttachToObject(Object *object, const Vector3P &position) {
  CParticleType *type = _params._type;
  if (!type) return;
  type->_isObject = true;
  type->_object = object;
  type->_position = position;
}

// Thins out distant sources. The interval grows with the square of the factor and the particle's
// size with the factor itself, so the covered area stays about the same. With a lod factor of 1,
// Left() of 1 and a distance of 500 it is 0.01 * 500 * 0.3 = 1.5: particles 1.5 times as large,
// 2.25 times as far apart in time.
float CParticleSourceBase::DistanceFactor(const Vector3P &position) {
  if (!GScene) return 1.0f;
  const float lodFactor = GScene->GetLodFactor();
  const Camera *camera = GScene->GetCamera();
  const float fov = camera ? camera->Left() : 1.0f;
  const float distance = position.Distance(GScene->GetCameraPosition());
  const float factor = (0.01f / lodFactor) * fov * distance * 0.3f;
  // A factor that is not a number (a scene without detail) counts as near.
  if (!(factor >= 1.0f)) return 1.0f;
  return factor > 3.0f ? 3.0f : factor;
}

void CParticleSourceBase::Simulate(Entity *owner, float deltaT, SimulationImportance precision) {
  CParticleType *type = _params._type;
  // An interval of 0 would never lift _nextTime above 0 in the loop below. The negated test also
  // stops one that is not a number.
  if (!(_interval > 0) || !type) return;
  // An attached source whose object is gone emits nothing, instead of jumping to its owner.
  if (type->_isObject && !type->_object.GetLink()) return;
  const bool billboard = type->_type == ParticleKind::Billboard;
  // Asked for without waiting. While the model is not ready the shape stays null, the countdown
  // still runs and the particles due are skipped, not saved up.
  if (!_params._shape) {
    (void)LoadParticleShape(_params._shapeName.Data(), 0, _params._shape, billboard, false);
  }
  const Vector3P position = GetSourcePosition(owner);
  // Out of range the step ends before the countdown, so no backlog builds up while the camera is
  // away.
  if (!Entity::IsInRangeOfCamera(position, FLT_MAX)) return;
  const float factor = DistanceFactor(position);

  // _nextTime is the time left until the next particle. With 0.01 left, a step of 0.06, an
  // interval of 0.02 and factor 1 it falls to -0.05 and is raised three times to 0.01, so three
  // particles are due.
  _nextTime -= deltaT;
  int count = 0;
  if (_nextTime <= 0) {
    const float step = factor * factor * _interval;
    while (_nextTime <= 0 && count < MaxEmissionsPerStep) {
      _nextTime += step;
      ++count;
    }
    // When the limit per step was reached, the rest of the backlog is dropped; 0 makes the next
    // step emit at once.
    if (_nextTime < 0) _nextTime = 0;
  }

  // The first step has no earlier position to spread from, so factor 1 puts its particles at the
  // present one. The flag is set even when none was due, because _lastPosition is valid from the
  // end of this step.
  if (!_emitted) {
    for (int k = 0; k < count && _params._shape; ++k) CreateParticle(owner, factor, VZero, 1.0f);
    _emitted = true;
  } else {
    // Spreads the particles along the way since the last step: with three due, k / count is 1/3,
    // 2/3 and 1, so a fast source leaves an even trail and not clumps.
    for (int k = 1; k <= count && _params._shape; ++k)
      CreateParticle(owner, factor, _lastPosition, float(k) / float(count));
  }
  // Stored after the loops, which still need the position of the step before.
  _lastPosition = TransformPosition(owner, type->_position);
}

void CParticleSourceBase::SimulateWithExpressions(Entity *owner, float deltaT, SimulationImportance precision,
                                                  const float *values, int count) {
  // Tested first, so without an owner no expression is evaluated and nothing is logged.
  if (!owner) return;
  const ParticleSourceExpressions &e = _expressions;
  ParticleEvaluate(e.interval, _interval, values, count, "_interval");
  float radius = _circleRadius;
  Vector3P circleVelocity = _circleVelocity;
  ParticleEvaluate(e.circleRadius, radius, values, count, "_circleRadius");
  ParticleEvaluate(e.circleVelocity, circleVelocity, values, count, "_circleVelocity");
  _circleRadius = radius;
  _circleVelocity = circleVelocity;

  // Without a type the type's members are evaluated into a scratch record,
  // so the messages still come in the order of the step.
  CParticleType scratch;
  // The type is shared with particles already in flight. They copied their timer period, rubbing,
  // weight, volume and coefficients when they were made, so those new values apply to later
  // particles.
  CParticleType &type = _params._type ? *_params._type : scratch;
  ParticleEvaluate(e.timerPeriod, type._timerPeriod, values, count, "_timerPeriod");
  ParticleEvaluate(e.lifeTime, type._lifeTime, values, count, "_lifeTime");
  ParticleEvaluate(e.position, type._position, values, count, "_position");
  ParticleEvaluate(e.moveVelocity, type._moveVelocity, values, count, "_moveVelocity");
  ParticleEvaluate(e.rotationVelocity, type._rotationVelocity, values, count, "_rotationVelocity");
  ParticleEvaluate(e.weight, type._weight, values, count, "_weight");
  ParticleEvaluate(e.volume, type._volume, values, count, "_volume");
  ParticleEvaluate(e.rubbing, type._rubbing, values, count, "_rubbing");
  ParticleEvaluate(e.angle, type._angle, values, count, "_angle");
  ParticleEvaluate(e.randomDirectionPeriod, type._randomDirectionPeriod, values, count, "_randomDirectionPeriod");
  ParticleEvaluate(e.randomDirectionIntensity, type._randomDirectionIntensity, values, count,
                   "_randomDirectionIntensity");
  // These coefficients scale the curves of size, colour and animation speed, which themselves stay
  // as they were loaded.
  ParticleEvaluate(e.sizeCoef, type._sizeCoef, values, count, "_sizeCoef");
  ParticleEvaluate(e.colorCoef, type._colorCoef, values, count, "_colorCoef");
  ParticleEvaluate(e.animationSpeedCoef, type._animationSpeedCoef, values, count, "_animationSpeedCoef");

  CParticleVariance &v = _variance;
  ParticleEvaluate(e.lifeTimeVar, v._lifeTime, values, count, "_lifeTimeVar");
  ParticleEvaluate(e.positionVar, v._position, values, count, "_positionVar");
  ParticleEvaluate(e.moveVelocityVar, v._moveVelocity, values, count, "_moveVelocityVar");
  ParticleEvaluate(e.rotationVelocityVar, v._rotationVelocity, values, count, "_rotationVelocityVar");
  ParticleEvaluate(e.colorVar, v._colorCoef, values, count, "_colorVar");
  ParticleEvaluate(e.randomDirectionPeriodVar, v._randomDirectionPeriod, values, count, "_randomDirectionPeriodVar");
  ParticleEvaluate(e.randomDirectionIntensityVar, v._randomDirectionIntensity, values, count,
                   "_randomDirectionIntensityVar");

  // Comes last, so this step already emits with the values just evaluated.
  Simulate(owner, deltaT, precision);
}

// Draws the start values of one particle and adds it to the world. previous and factor give its
// place on the source's way: factor 0 is previous, 1 is the present position. The answer is null
// without a type or when the start speed is too high.
CParticle *CParticleSourceBase::CreateParticle(Entity *owner, float distanceFactor, const Vector3P &previous,
                                               float factor) {
  const CParticleType *type = _params._type;
  if (!type) return nullptr;
  const CParticleVariance &var = _variance;
  CParticleVariance values;
  // The draws in their fixed order.
  values._lifeTime = type->_lifeTime + ParticleSignedDraw() * var._lifeTime;
  for (int i = 0; i < 3; ++i) values._moveVelocity[i] = type->_moveVelocity[i] + ParticleSignedDraw() * var._moveVelocity[i];
  values._rotationVelocity = type->_rotationVelocity + ParticleSignedDraw() * var._rotationVelocity;
  values._randomDirectionPeriod = type->_randomDirectionPeriod + ParticleSignedDraw() * var._randomDirectionPeriod;
  values._randomDirectionIntensity =
      type->_randomDirectionIntensity + ParticleSignedDraw() * var._randomDirectionIntensity;
  values._angle = type->_angle + ParticleSignedDraw() * var._angle;
  // Size and colour vary by a factor and not by a sum. A spread of 0.7 gives factors from about
  // 0.5 to 2, never a negative one, and a spread of 0 gives exactly 1.
  values._sizeCoef = std::exp(ParticleSignedDraw() * var._sizeCoef);
  values._colorCoef.r = std::exp(ParticleSignedDraw() * var._colorCoef.r);
  values._colorCoef.g = std::exp(ParticleSignedDraw() * var._colorCoef.g);
  values._colorCoef.b = std::exp(ParticleSignedDraw() * var._colorCoef.b);
  values._colorCoef.a = std::exp(ParticleSignedDraw() * var._colorCoef.a);

  Vector3P world = previous * (1.0f - factor) + TransformPosition(owner, type->_position) * factor;
  // Added after the transform, so the scatter runs along the world's axes however the source is
  // turned.
  for (int i = 0; i < 3; ++i) world[i] += ParticleSignedDraw() * var._position[i];

  // Moves the start onto a ring: the angle's sine and cosine are the x and z offsets, so a quarter
  // turn starts the particle at +x. The draw for the angle happens only with a radius; it comes
  // last and leaves the order of the others alone.
  if (_circleRadius > 0) {
    const float angle = ParticleTwoPi * GRandGen.NextFloat();
    const float s = std::sin(angle), c = std::cos(angle);
    world[0] += s * _circleRadius;
    world[2] += c * _circleRadius;
    float slopeX = 0, slopeZ = 0;
    // Without a landscape the surface is level at height 0.
    const float surface = GLandscape ? GLandscape->SurfaceYAboveWaterExt(world[0], world[2], &slopeX, &slopeZ) : 0.0f;
    // With _onSurface the particle is put on the surface; without it, only a start below the
    // surface is lifted. With no radius the height is not adjusted at all.
    if (_params._onSurface || surface > world[1]) world[1] = surface;
    Matrix3P frame;
    // The frame's up is the surface normal made from the slopes, and its direction points outward
    // from the ring's centre. _circleVelocity is therefore relative to the slope and to the
    // particle's place on the ring.
    frame.SetUpAndDirection(Vector3P(-slopeX, 1, -slopeZ), Vector3P(s, 0, c));
    values._moveVelocity += frame * _circleVelocity;
  }
  values._position = world;

  // Written as a negated less-than, so a speed that is not a number is refused too. The random
  // draws are spent either way.
  if (!(values._moveVelocity.SquareSize() < MaxStartSpeed2)) return nullptr;
  Ref<CParticle> particle = new CParticle(_params, values, distanceFactor);
  if (GWorld) GWorld->AddCloudlet(particle);
  return particle;
}

// ---- the saved state -----------------------------------------------------------------------

namespace {

namespace ParticleSourceStatement {
// These texts only name the transfer in a failure report. The keys of the saved state are the
// literals in Serialize, so editing a text here does not change the format.
constexpr const char *Interval = "ar.Serialize(\"interval\", _interval, 1)";
constexpr const char *NextTime = "ar.Serialize(\"nextTime\", _nextTime, 1)";
constexpr const char *CircleRadius = "ar.Serialize(\"circleRadius\", _circleRadius, 1)";
constexpr const char *CircleVelocity = "ar.Serialize(\"circleVelocity\", _circleVelocity, 1)";
constexpr const char *HasType = "ar.Serialize(\"hasType\", hasType, 1, true)";
constexpr const char *ParticleType = "ar.SerializeEnum(\"particleType\", _params._type->_type, 1)";
constexpr const char *TimerPeriod = "ar.Serialize(\"timerPeriod\", _params._type->_timerPeriod, 1)";
constexpr const char *LifeTime = "ar.Serialize(\"lifeTime\", _params._type->_lifeTime, 1)";
constexpr const char *Position = "ar.Serialize(\"position\", _params._type->_position, 1)";
constexpr const char *MoveVelocity = "ar.Serialize(\"moveVelocity\", _params._type->_moveVelocity, 1)";
constexpr const char *RotationVelocity = "ar.Serialize(\"rotationVelocity\", _params._type->_rotationVelocity, 1)";
constexpr const char *Weight = "ar.Serialize(\"weight\", _params._type->_weight, 1)";
constexpr const char *Volume = "ar.Serialize(\"volume\", _params._type->_volume, 1)";
constexpr const char *Rubbing = "ar.Serialize(\"rubbing\", _params._type->_rubbing, 1)";
constexpr const char *Angle = "ar.Serialize(\"angle\", _params._type->_angle, 1)";
constexpr const char *Size = "ar.Serialize(\"size\", _params._type->_size, 1)";
constexpr const char *ColorArray = "ar.Serialize(\"color\", _params._type->_color, 1)";
constexpr const char *AnimationSpeed = "ar.Serialize(\"animationSpeed\", _params._type->_animationSpeed, 1)";
constexpr const char *RandomDirectionPeriod =
    "ar.Serialize(\"randomDirectionPeriod\", _params._type->_randomDirectionPeriod, 1)";
constexpr const char *RandomDirectionIntensity =
    "ar.Serialize(\"randomDirectionIntensity\", _params._type->_randomDirectionIntensity, 1)";
constexpr const char *OnTimerScript = "ar.Serialize(\"onTimerScript\", _params._type->_onTimerScript, 1)";
constexpr const char *BeforeDestroyScript =
    "ar.Serialize(\"beforeDestroyScript\", _params._type->_beforeDestroyScript, 1)";
constexpr const char *IsObject = "ar.Serialize(\"isObject\", _params._type->_isObject, 1)";
constexpr const char *ObjectRef = "ar.SerializeRef(\"object\", _params._type->_object, 1)";
constexpr const char *Shape = "ar.Serialize(\"particleShape\", _params._shapeName, 1)";
constexpr const char *Ntieth = "ar.Serialize(\"particleFSNtieth\", _params._frameSource._ntieth, 1, 1)";
constexpr const char *Index = "ar.Serialize(\"particleFSIndex\", _params._frameSource._index, 1, 0)";
constexpr const char *FrameCount = "ar.Serialize(\"particleFSFrameCount\", _params._frameSource._frameCount, 1, 1)";
constexpr const char *Loop = "ar.Serialize(\"particleFSLoop\", _params._frameSource._loop, 1, true)";
constexpr const char *AnimationName = "ar.Serialize(\"animationName\", _params._animationName, 1)";
constexpr const char *LifeTimeVar = "ar.Serialize(\"lifeTimeVar\", _variance._lifeTime, 1)";
constexpr const char *PositionVar = "ar.Serialize(\"positionVar\", _variance._position, 1)";
constexpr const char *MoveVelocityVar = "ar.Serialize(\"moveVelocityVar\", _variance._moveVelocity, 1)";
constexpr const char *RotationVelocityVar = "ar.Serialize(\"rotationVelocityVar\", _variance._rotationVelocity, 1)";
constexpr const char *AngleVar = "ar.Serialize(\"angleVar\", _variance._angle, 1, 0)";
constexpr const char *SizeCoef = "ar.Serialize(\"sizeCoef\", _variance._sizeCoef, 1, 0)";
constexpr const char *ColorCoef = "ar.Serialize(\"colorCoef\", _variance._colorCoef, 1, Color(0, 0, 0, 0))";
constexpr const char *RandomDirectionPeriodVar =
    "ar.Serialize(\"randomDirectionPeriodVar\", _variance._randomDirectionPeriod, 1)";
constexpr const char *RandomDirectionIntensityVar =
    "ar.Serialize(\"randomDirectionIntensityVar\", _variance._randomDirectionIntensity, 1)";
} // namespace ParticleSourceStatement

// The kind by its name; a loaded name outside the table fails the transfer
// instead of leaving a kind that no drawing or query knows.
LSError SerializeParticleKind(ParamArchive &ar, ParticleKind &kind) {
  // The kind travels as a number through a local and is written back only once it has proved to be
  // one of the two.
  int32_t value = int32_t(kind);
  const LSError result = ar.SerializeEnum("particleType", value, 1, ParticleKindNames());
  if (result != LSOK) return result;
  if (ar.IsLoading() && ar.GetPass() == 1) {
    if (value != int32_t(ParticleKind::Billboard) && value != int32_t(ParticleKind::SpaceObject)) {
      // LSStructure steps in when the archive's code for a missing entry is LSOK, since returning
      // that would pass for success.
      const LSError code = ar.NoEntryError() != LSOK ? ar.NoEntryError() : LSStructure;
      ar.OnError(code, "particleType");
      return code;
    }
    kind = ParticleKind(value);
  }
  return LSOK;
}

} // namespace

// One sequence of statements both saves and loads. Loading runs in passes: the type is created and
// the emission state reset only in pass 1, so a later pass works on the same type. The key names
// are the saved format, and a renamed key no longer matches older states.
LSError CParticleSourceBase::Serialize(ParamArchive &ar) {
  namespace S = ParticleSourceStatement;
  PAR_CHECK_AS(ar.Serialize("interval", _interval, 1), S::Interval);
  PAR_CHECK_AS(ar.Serialize("nextTime", _nextTime, 1), S::NextTime);
  PAR_CHECK_AS(ar.Serialize("circleRadius", _circleRadius, 1), S::CircleRadius);
  PAR_CHECK_AS(::Serialize(ar, "circleVelocity", _circleVelocity, 1), S::CircleVelocity);
  bool hasType = _params._type != nullptr;
  // Loading passes true as the default, so a state without this key is read as one that has a
  // type.
  if (ar.IsSaving()) PAR_CHECK_AS(ar.Serialize("hasType", hasType, 1), S::HasType);
  else PAR_CHECK_AS(ar.Serialize("hasType", hasType, 1, true), S::HasType);
  // A new type in a later pass would throw away the members read in the first. The old type is
  // replaced and not refilled, because living particles may still share it.
  if (ar.IsLoading() && ar.GetPass() == 1) _params._type = hasType ? new CParticleType() : nullptr;
  if (CParticleType *type = _params._type) {
    PAR_CHECK_AS(SerializeParticleKind(ar, type->_type), S::ParticleType);
    PAR_CHECK_AS(ar.Serialize("timerPeriod", type->_timerPeriod, 1), S::TimerPeriod);
    PAR_CHECK_AS(ar.Serialize("lifeTime", type->_lifeTime, 1), S::LifeTime);
    PAR_CHECK_AS(::Serialize(ar, "position", type->_position, 1), S::Position);
    PAR_CHECK_AS(::Serialize(ar, "moveVelocity", type->_moveVelocity, 1), S::MoveVelocity);
    PAR_CHECK_AS(ar.Serialize("rotationVelocity", type->_rotationVelocity, 1), S::RotationVelocity);
    PAR_CHECK_AS(ar.Serialize("weight", type->_weight, 1), S::Weight);
    PAR_CHECK_AS(ar.Serialize("volume", type->_volume, 1), S::Volume);
    PAR_CHECK_AS(ar.Serialize("rubbing", type->_rubbing, 1), S::Rubbing);
    PAR_CHECK_AS(ar.Serialize("angle", type->_angle, 1), S::Angle);
    PAR_CHECK_AS(ar.SerializeArray("size", type->_size, 1), S::Size);
    PAR_CHECK_AS(::Serialize(ar, "color", type->_color, 1), S::ColorArray);
    PAR_CHECK_AS(ar.SerializeArray("animationSpeed", type->_animationSpeed, 1), S::AnimationSpeed);
    PAR_CHECK_AS(ar.Serialize("randomDirectionPeriod", type->_randomDirectionPeriod, 1), S::RandomDirectionPeriod);
    PAR_CHECK_AS(ar.Serialize("randomDirectionIntensity", type->_randomDirectionIntensity, 1),
                 S::RandomDirectionIntensity);
    PAR_CHECK_AS(ar.Serialize("onTimerScript", type->_onTimerScript, 1), S::OnTimerScript);
    PAR_CHECK_AS(ar.Serialize("beforeDestroyScript", type->_beforeDestroyScript, 1), S::BeforeDestroyScript);
    PAR_CHECK_AS(ar.Serialize("isObject", type->_isObject, 1), S::IsObject);
    PAR_CHECK_AS(ar.SerializeRef("object", type->_object, 1), S::ObjectRef);
  }
  PAR_CHECK_AS(ar.Serialize("particleShape", _params._shapeName, 1), S::Shape);
  ParticleFrameSource &frames = _params._frameSource;
  // States without these keys load as ntieth 1, index 0, one frame and looped, the same defaults
  // the source type uses for its configuration.
  PAR_CHECK_AS(ar.Serialize("particleFSNtieth", frames.ntieth, 1, 1), S::Ntieth);
  PAR_CHECK_AS(ar.Serialize("particleFSIndex", frames.index, 1, 0), S::Index);
  PAR_CHECK_AS(ar.Serialize("particleFSFrameCount", frames.frameCount, 1, 1), S::FrameCount);
  PAR_CHECK_AS(ar.Serialize("particleFSLoop", frames.loop, 1, true), S::Loop);
  PAR_CHECK_AS(ar.Serialize("animationName", _params._animationName, 1), S::AnimationName);
  PAR_CHECK_AS(ar.Serialize("lifeTimeVar", _variance._lifeTime, 1), S::LifeTimeVar);
  PAR_CHECK_AS(::Serialize(ar, "positionVar", _variance._position, 1), S::PositionVar);
  PAR_CHECK_AS(::Serialize(ar, "moveVelocityVar", _variance._moveVelocity, 1), S::MoveVelocityVar);
  PAR_CHECK_AS(ar.Serialize("rotationVelocityVar", _variance._rotationVelocity, 1), S::RotationVelocityVar);
  // The variance's angle has a key of its own: the type's angle holds
  // "angle".
  PAR_CHECK_AS(ar.Serialize("angleVar", _variance._angle, 1, 0.0f), S::AngleVar);
  // The keys "sizeCoef" and "colorCoef" hold the spreads of the variance, not the members of the
  // same names in the particle type.
  PAR_CHECK_AS(ar.Serialize("sizeCoef", _variance._sizeCoef, 1, 0.0f), S::SizeCoef);
  PAR_CHECK_AS(::Serialize(ar, "colorCoef", _variance._colorCoef, 1, Color(0, 0, 0, 0)), S::ColorCoef);
  PAR_CHECK_AS(ar.Serialize("randomDirectionPeriodVar", _variance._randomDirectionPeriod, 1),
               S::RandomDirectionPeriodVar);
  PAR_CHECK_AS(ar.Serialize("randomDirectionIntensityVar", _variance._randomDirectionIntensity, 1),
               S::RandomDirectionIntensityVar);
  if (ar.IsLoading() && ar.GetPass() == 1) {
    // The shape is loaded again by the next emission step.
    _params._shape = nullptr;
    // _lastPosition is not among the keys, so the first step after loading must start at the
    // source and not spread from an old place.
    _emitted = false;
  }
  return LSOK;
}

// ---- the particle --------------------------------------------------------------------------

CParticle::CParticle(const CParticleParams &params, const CParticleVariance &values, float distanceFactor)
    : Entity(params._shape, GWorld ? GWorld->GetCloudletType() : nullptr, CreateObjectId{}), _type(params._type),
      _values(values), _distanceFactor(distanceFactor), _frameSource(params._frameSource) {
  // Random start orientation. It draws from the run-time generator, so the sequence of GRandGen is
  // left alone.
  Matrix3P rx, ry, rz;
  rx.SetRotationX(ParticleTwoPi * ParticleRandomFraction());
  ry.SetRotationY(ParticleTwoPi * ParticleRandomFraction());
  rz.SetRotationZ(ParticleTwoPi * ParticleRandomFraction());
  _baseOrientation = rz * ry * rx;

  Vector3P axis;
  // The fractions run from 0 to 1, so the spin axis has no negative component. All three can be 0,
  // and then the else branch supplies a fixed axis.
  for (int i = 0; i < 3; ++i) axis[i] = ParticleRandomFraction();
  Vector3P up;
  if (axis.SquareSize() > 0) {
    // An up vector needs a direction that is not parallel to the axis. For an axis along x this
    // product is 0, so y is tried next.
    up = axis.CrossProduct(Vector3P(1, 0, 0));
    if (up.SquareSize() == 0) up = axis.CrossProduct(Vector3P(0, 1, 0));
  } else {
    axis = Vector3P(1, 0, 0);
    up = Vector3P(0, 1, 0);
  }
  Matrix3P frame;
  frame.SetDirectionAndUp(axis, up);
  // Transposing a rotation inverts it. The spin is set between these two products, one leading
  // into the axis frame and one out of it; both stay constant for the particle's life, so a step
  // has to build only the spin.
  _axisTransposed = frame.Transposed();
  _axisBase = frame * _baseOrientation;

  const CParticleType *type = _type;
  // Copied at birth, so expressions evaluated later into the type do not bend particles in flight.
  // Without a type the forces are 0 and the coefficients 1.
  _timerPeriod = type ? type->_timerPeriod : 0;
  _rubbing = type ? type->_rubbing : 0;
  _weight = type ? type->_weight : 0;
  _volume = type ? type->_volume : 0;
  _sizeCoef = type ? type->_sizeCoef : 1;
  _colorCoef = type ? type->_colorCoef : Color(1, 1, 1, 1);
  _animationSpeedCoef = type ? type->_animationSpeedCoef : 1;

  if (!params._animationName.IsEmpty()) LogErrorLine("Skeletal animation not supported for particles");
  const bool billboard = !type || type->_type == ParticleKind::Billboard;
  // The flags go onto the shape itself, which is shared by the particles made from the same
  // parameters.
  if (billboard && _shape) _shape->AddFlags(BillboardShapeFlags);
  // The phase grows by the speed per second, so at 1000 an animation that does not loop would be
  // over in a thousandth of a second; it starts at its end instead.
  if (type && type->_animationSpeed.Size() > 0 && type->_animationSpeed[0] >= 1000 && !_frameSource.loop)
    _phase = 1;
  // The position must be set first, because UpdateTransformAndColor keeps the current one.
  // Fraction 0 gives the particle its look at birth before its first step.
  SetPosition(values._position);
  UpdateTransformAndColor(0);
}

CParticle::~CParticle() = default;

bool CParticle::IsKindOf(const ObjectClassToken &token) const {
  return &token == &ParticleClassToken || Entity::IsKindOf(token);
}

namespace {
bool IsSpaceObject(const CParticleType *type) { return type && type->_type == ParticleKind::SpaceObject; }
} // namespace

// A billboard skips the entity's animation. Deanimate makes the same test, so the two calls stay
// paired for either kind.
void CParticle::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  if (IsSpaceObject(_type)) Entity::Animate(context, level, skinned, parent, distance2);
}

void CParticle::Deanimate(int level, bool skinned) {
  if (IsSpaceObject(_type)) Entity::Deanimate(level, skinned);
}

int CParticle::IsAnimated(int level) const { return IsSpaceObject(_type) ? Entity::IsAnimated(level) : 2; }

// Billboards can be instanced at any level and distance; for a space object the entity decides.
bool CParticle::CanBeInstanced(int level, float distance2, const DrawParameters &pars) const {
  return IsSpaceObject(_type) ? Entity::CanBeInstanced(level, distance2, pars) : true;
}

bool CParticle::CanBeInstancedShadow(int level) const {
  return IsSpaceObject(_type) ? Entity::CanBeInstancedShadow(level) : true;
}

void CParticle::Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
                     float distance2, const Matrix4P &transform, SortObject *entry) {
  if (!_shape || level < 0 || level >= _shape->NLevels()) return;
  namespace S = ParticleModuleSource;
  int layout = SpriteVertexDeclaration;
  {
    // The block limits the lock to reading the layout; the drawing below happens after the lock
    // object is gone.
    ShapeUsedLock lock(_shape, level);
    const Shape *shape = lock.GetShape();
    if (!shape) return;
    layout = shape->GetVertexDeclaration();
  }
  if (IsSpaceObject(_type)) {
    // A space object must not have the sprite layout and a billboard must have it. A mismatch is
    // reported here and in PrepareLevelGeometry.
    if (layout == SpriteVertexDeclaration) FailedAssertion(S::File, S::DrawSpaceObjectLine, S::ShapeOtherLayout);
    Entity::Draw(cb, level, clipFlags, dp, info, distance2, transform, entry);
    return;
  }
  if (layout != SpriteVertexDeclaration) FailedAssertion(S::File, S::DrawBillboardLine, S::ShapeSpriteLayout);
  // A billboard is drawn as a single instance with an empty light list, with this particle as both
  // its object and its state object.
  ObjectInstanceInfo instance;
  instance.transform = transform;
  instance.color = info.color;
  instance.shadowIntensity = info.shadowFactor;
  instance.object = this;
  instance.stateObject = this;
  LightList lights;
  DrawLevelPrimitives(cb, level, clipFlags, dp, &instance, 1, distance2, lights, entry, info.coveredArea);
}

void CParticle::PrepareLevelGeometry(int cb, int level) {
  if (!_shape || level < 0 || level >= _shape->NLevels() || !GEngine) return;
  namespace S = ParticleModuleSource;
  // Unlike in Draw, the lock lasts until the engine call is done, since that call works on the
  // locked mesh.
  ShapeUsedLock lock(_shape, level);
  const Shape *mesh = lock.GetShape();
  if (!mesh) return;
  if (IsSpaceObject(_type)) {
    if (mesh->GetVertexDeclaration() == SpriteVertexDeclaration)
      FailedAssertion(S::File, S::PrepareSpaceObjectLine, S::MeshOtherLayout);
    GEngine->PrepareMesh(cb, *mesh);
    return;
  }
  if (mesh->GetVertexDeclaration() != SpriteVertexDeclaration)
    FailedAssertion(S::File, S::PrepareBillboardLine, S::MeshSpriteLayout);
  GEngine->PrepareSpriteMesh(cb, *mesh);
}

// The type's life time decides here, not the one drawn for this particle: with 0.8 in the type the
// radius is 0 even for a particle that lives 1.1.
float CParticle::GetRadius() const {
  if (IsSpaceObject(_type)) return 0.0f;
  if (_type && _type->_lifeTime < 1) return 0.0f;
  return 0.5f * _scale;
}

// Age 1 of life time 4 gives 0.25. A life time of 0, a negative one or one that is not finite
// gives 0.5, the middle of the curves.
float CParticle::AgeFraction(float age, float lifeTime) {
  if (!(lifeTime > 0) || !std::isfinite(lifeTime)) return 0.5f;
  return age / lifeTime;
}

// Reads a curve whose entries are spread evenly over t from 0 to 1, with straight lines between
// them. For {1, 3, 2} and t = 0.75, x is 1.5 and the index 1, so the result is 3 + (2 - 3) * 0.5 =
// 2.5.
float CParticle::LookUp(const AutoArray<float> &values, float t, float empty) {
  const int n = values.Size();
  if (n == 0) return empty;
  const float x = float(n - 1) * t;
  const int i = ParticleLookUpIndex(x, n);
  // The last entry has no successor to interpolate to, so its value also holds for a t beyond 1.
  if (i < n - 1) return values[i] + (values[i + 1] - values[i]) * (x - float(i));
  return values[i];
}

Color CParticle::LookUp(const AutoArray<Color> &values, float t, const Color &empty) {
  const int n = values.Size();
  if (n == 0) return empty;
  const float x = float(n - 1) * t;
  const int i = ParticleLookUpIndex(x, n);
  if (i < n - 1) return values[i] + (values[i + 1] - values[i]) * (x - float(i));
  return values[i];
}

void CParticle::StartScript(const RString &name) const { StartParticleScript(name, Position()); }

void CParticle::Simulate(float deltaT, SimulationImportance precision) {
  const float lifeTime = _values._lifeTime;
  // Taken before the age grows, so the curves are read for the start of the step. A particle past
  // its life time was already marked for deletion, which keeps the fraction from exceeding 1.
  const float t = AgeFraction(_age, lifeTime);
  _age += deltaT;
  // A life time that is not finite ends like one of 0: the age would never
  // pass it.
  if (_age > lifeTime || !std::isfinite(lifeTime)) {
    // The script starts from the last position, since the step ends here without moving the
    // particle.
    if (_type && !_type->_beforeDestroyScript.IsEmpty()) StartScript(_type->_beforeDestroyScript);
    SetDelete();
    return;
  }

  // A period that is not positive and finite gives no events.
  if (_timerPeriod > 0 && std::isfinite(_timerPeriod)) {
    int events = 0;
    // _nextTimer holds the time up to which events were given. From 0, with a period of 0.5 and an
    // age of 1.2, the test 0.7 > 0 and then 0.7 > 0.5 gives two events and leaves it at 1.
    while (_age - _timerPeriod > _nextTimer) {
      if (events == MaxTimerEventsPerStep) {
        // The rest of this step's events are skipped.
        _nextTimer = _age - _timerPeriod;
        // With _nextTimer set this way the condition is false now and true again as soon as the
        // age grows.
        break;
      }
      if (_type && !_type->_onTimerScript.IsEmpty()) StartScript(_type->_onTimerScript);
      _nextTimer += _timerPeriod;
      ++events;
    }
  }

  const Vector3P wind = GWorld ? GWorld->GetWind(Position()) : GLandscape ? GLandscape->GetWind() : VZero;
  // Gravity, drag and lift work on the velocity relative to the air, so drag pulls the particle
  // towards the wind's speed and not to rest. The wind is added back below.
  Vector3P v = _values._moveVelocity - wind;
  v[1] -= ParticleGravity * deltaT;
  // The 1 keeps the quotient finite for a weight of 0. The drag grows with the square of the
  // speed: rubbing 0.1 and weight 1 give k = 0.05, and at speed 10 a drag of 0.05 * 10 * 10 = 5.
  const float k = _rubbing / (_weight + 1);
  const float speed2 = v.SquareSize();
  const float speed = speed2 > FLT_MIN ? std::sqrt(speed2) : 0.0f;
  const Vector3P drag = v * (k * speed);
  for (int i = 0; i < 3; ++i) Friction(v[i], drag[i], 0, deltaT);
  // Lift by the displaced air. With volume 1 and weight 1.275 it equals the gravity taken off
  // above; a lighter particle of that volume rises.
  v[1] += _volume / _weight * ParticleAirDensity * deltaT * ParticleGravity;

  // The limit applies to the speed relative to the wind. Scaling the whole vector keeps its
  // direction.
  if (v.SquareSize() > MaxSpeed * MaxSpeed) {
    const RString name = GetDebugName();
    LogDebugLine("Fast moving particle %s: %g,%g,%g", name.Data() ? name.Data() : "", double(v[0]), double(v[1]),
                 double(v[2]));
    v = v * (MaxSpeed / v.Size());
  }

  Vector3P velocity = v + wind;
  // A random kick with the chance deltaT / period: a step of 0.05 and a period of 0.5 give 10
  // percent, on average one kick per period whatever the step length. Each axis changes by at most
  // the intensity.
  if (_values._randomDirectionPeriod > 0 && ParticleRandomFraction() < deltaT / _values._randomDirectionPeriod) {
    for (int i = 0; i < 3; ++i)
      velocity[i] += (2.0f * ParticleRandomFraction() - 1.0f) * _values._randomDirectionIntensity;
  }
  const Vector3P position = Position() + velocity * deltaT;
  // The stored velocity includes wind and kick: the kick lasts, and the next step subtracts the
  // wind it finds then. The new position is only passed on, so it is set together with the
  // orientation.
  _values._moveVelocity = velocity;

  // The spin slows by the fraction k per second: k = 0.5 and a step of 0.1 take off 5 percent.
  // _turns counts full turns, so 0.25 is 90 degrees.
  _values._rotationVelocity -= deltaT * _values._rotationVelocity * k;
  _turns += deltaT * _values._rotationVelocity;

  const float animationSpeed = _type ? LookUp(_type->_animationSpeed, t, 0.0f) : 0.0f;
  _phase += deltaT * animationSpeed * _animationSpeedCoef;
  // Looping keeps the fraction of the phase: 2.3 less the nearest integer to 1.8, which is 2,
  // leaves 0.3. Without a loop the phase stops at 1.
  if (_frameSource.loop) {
    // Ties to even under the default rounding: exactly 1 stays 1.
    _phase -= std::nearbyint(_phase - 0.5f);
  } else if (_phase > 1) {
    _phase = 1;
  }
  UpdateFrameAndColor(t, position);
}

void CParticle::UpdateTransformAndColor(float ageFraction) { UpdateFrameAndColor(ageFraction, Position()); }

// Sets transform and colour from the curves at the given fraction. The size is the product of the
// curve, the coefficient copied at birth and the random factor of this particle.
void CParticle::UpdateFrameAndColor(float ageFraction, const Vector3P &position) {
  const CParticleType *type = _type;
  float size = type ? LookUp(type->_size, ageFraction, 1.0f) : 1.0f;
  size = size * _sizeCoef * _values._sizeCoef;
  // The negated test also catches a negative size and one that is not a number, so the orientation
  // is never scaled by 0.
  if (!(size > ParticleMinSize)) size = ParticleMinSize;

  Matrix3P spin;
  spin.SetRotationZ(ParticleTwoPi * _turns);
  Matrix3P orientation = _axisBase * spin * _axisTransposed;
  orientation *= size;
  // The counterpart of the rarer emission far away: factor 1.5 draws the particle 1.5 times as
  // large. It comes after the minimum size, so that is enlarged too.
  orientation *= _distanceFactor;
  SetTransform(Matrix4P(orientation, position));

  Color color = type ? LookUp(type->_color, ageFraction, Color(0, 0, 0, 0)) : Color(0, 0, 0, 0);
  // Coefficients can carry a part beyond 1, as in 0.8 * 1 * 1.5 = 1.2, which is cut to 1 below.
  // The limits apply to red, green and blue; alpha passes through unchanged.
  color = color * _colorCoef * _values._colorCoef;
  color.r = color.r < 0 ? 0 : color.r > 1 ? 1 : color.r;
  color.g = color.g < 0 ? 0 : color.g > 1 ? 1 : color.g;
  color.b = color.b < 0 ? 0 : color.b > 1 ? 1 : color.b;
  SetConstantColor(color);
}
