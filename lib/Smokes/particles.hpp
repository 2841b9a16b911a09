#pragma once
// Particles and the sources that emit them. A particle (CParticle) is a
// short-lived entity that flies under gravity, wind, drag, buoyancy and
// random kicks, turns, animates, changes size and colour over its life, may
// run a script on a timer and before it dies, and deletes itself at the end
// of its life. What it does comes from the particle parameters: a shared
// CParticleType with the physical and visual values, the shape and its
// animation frame source, and a variance record that randomises each new
// particle. A CParticleSourceBase emits them; it lives in the particle
// source entity (particleSource.hpp) and inside the effect entities.
// Particles join the world's cloudlet list and are never saved.
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Entities/entity.hpp"

namespace ParticleModuleSource {
// Where the drawing asserts the level's vertex layout.
constexpr const char *File = "Lib/particle";
constexpr int DrawBillboardLine = 478;
constexpr int DrawSpaceObjectLine = 484;
constexpr int PrepareBillboardLine = 517;
constexpr int PrepareSpaceObjectLine = 522;
constexpr const char *ShapeSpriteLayout = "sShape->GetVertexDeclaration() == VD_Tex0";
constexpr const char *ShapeOtherLayout = "sShape->GetVertexDeclaration() != VD_Tex0";
constexpr const char *MeshSpriteLayout = "sMesh.GetVertexDeclaration() == VD_Tex0";
constexpr const char *MeshOtherLayout = "sMesh.GetVertexDeclaration() != VD_Tex0";
} // namespace ParticleModuleSource

// How a particle is drawn: a camera-facing sprite (its model a one-section,
// four-vertex sprite) or a model drawn and animated like any object.
enum class ParticleKind : int32_t { Billboard = 0, SpaceObject = 1 };
// "Billboard" and "SpaceObject"; a name outside the table reads as
// EnumValueNotFound.
const EnumNameEntry *ParticleKindNames();

// The physical and visual values shared by a source and all its
// particles. The members without a default here are always written by
// whoever fills a new type.
class CParticleType : public RefCount {
public:
  ParticleKind _type = ParticleKind::Billboard;
  float _timerPeriod = 0;
  float _lifeTime = 0;
  Vector3P _position{0, 0, 0};
  Vector3P _moveVelocity{0, 0, 0};
  float _rotationVelocity = 0;
  float _weight = 0;
  float _volume = 0;
  float _rubbing = 0;
  float _angle = 0;
  AutoArray<float> _size;
  AutoArray<Color> _color;
  AutoArray<float> _animationSpeed;
  float _sizeCoef = 1;
  Color _colorCoef{1, 1, 1, 1};
  float _animationSpeedCoef = 1;
  float _randomDirectionPeriod = 0;
  float _randomDirectionIntensity = 0;
  RString _onTimerScript;
  RString _beforeDestroyScript;
  SoftLink<Object> _object;
  bool _isObject = false;
};

// The shape, its frame source and the type of a source's particles.
// Copies share the shape and the type.
struct CParticleParams {
  RString _shapeName;
  ParticleFrameSource _frameSource;
  Ref<LODShapeWithShadow> _shape;
  // Must stay empty: particles have no skeletal animation.
  RString _animationName;
  Ref<CParticleType> _type;
  bool _onSurface = false;
};

// What randomises each new particle (all zeros: nothing). Filled with a
// particle's actual start values, the same record is the particle's own
// values; then _sizeCoef and _colorCoef are its multipliers.
struct CParticleVariance {
  float _lifeTime = 0;
  Vector3P _position{0, 0, 0};
  Vector3P _moveVelocity{0, 0, 0};
  float _rotationVelocity = 0;
  float _angle = 0;
  float _sizeCoef = 0;
  Color _colorCoef{0, 0, 0, 0};
  float _randomDirectionPeriod = 0;
  float _randomDirectionIntensity = 0;
};

// The compiled per-step expressions of a source of the entity effects:
// one program per scalar, three per vector and four per colour. The
// particle source types compile them; a step only evaluates them.
struct ParticleSourceExpressions {
  ExpressionCode interval;
  ExpressionCode circleRadius;
  ExpressionCode circleVelocity[3];
  ExpressionCode timerPeriod;
  ExpressionCode lifeTime;
  ExpressionCode position[3];
  ExpressionCode moveVelocity[3];
  ExpressionCode rotationVelocity;
  ExpressionCode weight;
  ExpressionCode volume;
  ExpressionCode rubbing;
  ExpressionCode angle;
  ExpressionCode randomDirectionPeriod;
  ExpressionCode randomDirectionIntensity;
  ExpressionCode sizeCoef;
  ExpressionCode colorCoef[4];
  ExpressionCode animationSpeedCoef;
  ExpressionCode lifeTimeVar;
  ExpressionCode positionVar[3];
  ExpressionCode moveVelocityVar[3];
  ExpressionCode rotationVelocityVar;
  ExpressionCode colorVar[4];
  ExpressionCode randomDirectionPeriodVar;
  ExpressionCode randomDirectionIntensityVar;
};

class CParticle;
class EffectValueContext;

// An emitter of particles: parameters, variance, the emission interval and
// the time to the next emission, the circle the particles may start on,
// and where the last emission was.
class CParticleSourceBase {
public:
  // At most this many emissions are counted per step; the rest are
  // forgiven.
  static constexpr int MaxEmissionsPerStep = 1000;
  // Emissions starting this fast (squared speed) are dropped.
  static constexpr float MaxStartSpeed2 = 1e8f;

  CParticleSourceBase();
  ~CParticleSourceBase();
  CParticleSourceBase(const CParticleSourceBase &) = default;
  CParticleSourceBase &operator=(const CParticleSourceBase &) = default;

  // One step of emission: nothing without an interval above 0, without a
  // type, or when the object emitted from has gone; the shape is asked for
  // while missing; a source beyond the visible distance pauses. Far sources
  // emit less often and bigger particles (distance factor 1..3).
  void Simulate(Entity *owner, float deltaT, SimulationImportance precision);
  // Evaluates the per-step expressions on the input values into their
  // members, then Simulate; nothing without an owner. A failed evaluation
  // logs "Error during evaluation of expression %s" and the member keeps
  // what the evaluation left.
  void SimulateWithExpressions(Entity *owner, float deltaT, SimulationImportance precision, const float *values,
                               int count);
  // One particle from the type and the variance at (1 - factor) x previous
  // + factor x the transformed emission position, made with the distance
  // factor and added to the world's cloudlet list; null when it would
  // start too fast.
  CParticle *CreateParticle(Entity *owner, float distanceFactor, const Vector3P &previous, float factor);
  // The object's position when emitting from an object, else the owner's;
  // without either "No source?" is reported and the zero vector used.
  Vector3P GetSourcePosition(const Entity *owner) const;
  // A model-space point through the object's transform when emitting from
  // an object, else the owner's; unchanged without either.
  Vector3P TransformPosition(const Entity *owner, const Vector3P &point) const;
  // Emits from the object at the model-space position; nothing without a
  // type.
  void AttachToObject(Object *object, const Vector3P &position);
  // The source's keys; the type's keys only while it has one.
  [[nodiscard]] LSError Serialize(ParamArchive &ar);

  // Fills the source from the particle source type of the name and the
  // context's kind (particleSourceTypes.hpp), evaluated on the context's
  // values: the plain values, a new particle type with the kind and the
  // scripts, and every expression's result. Only the results are kept.
  void InitFromType(const RString &name, const EffectValueContext &values);
  // For the entity effects: InitFromType with every value of the kind 0,
  // then the source's own per-step expressions, compiled from the class.
  void LoadWithExpressions(const RString &name, int kind);
  // The name of the type the source was last filled from.
  const RString &GetTypeName() const { return _typeName; }

  const Vector3P &GetLastEmissionPosition() const { return _lastPosition; }
  bool HasEmitted() const { return _emitted; }

  CParticleParams _params;
  CParticleVariance _variance;
  // Seconds between emissions (0: none) and to the next one.
  float _interval = 0;
  float _nextTime = 0;
  float _circleRadius = 0;
  Vector3P _circleVelocity{0, 0, 0};
  ParticleSourceExpressions _expressions;

private:
  // The distance factor at a source position: 1 near the camera, up to 3.
  static float DistanceFactor(const Vector3P &position);

  Vector3P _lastPosition{0, 0, 0};
  bool _emitted = false;
  RString _typeName;
};

extern const ObjectClassToken ParticleClassToken;

class CParticle final : public Entity {
public:
  // The special flags a billboard particle's model gets.
  static constexpr uint32_t BillboardShapeFlags = 0x28C130;
  // Particles moving faster than this relative to the wind are limited.
  static constexpr float MaxSpeed = 10000.0f;
  // At most this many timer events run in one step.
  static constexpr int MaxTimerEventsPerStep = 1000;

  // Made with the parameters' shape, the world's cloudlet type and no id;
  // the orientation is random. An animation name is reported ("Skeletal
  // animation not supported for particles") and ignored.
  CParticle(const CParticleParams &params, const CParticleVariance &values, float distanceFactor);
  ~CParticle() override;

  bool IsKindOf(const ObjectClassToken &token) const override;
  // Billboards animate no level and count every level as animated.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  void Deanimate(int level, bool skinned) override;
  int IsAnimated(int level) const override;
  bool CanBeInstanced(int level, float distance2, const DrawParameters &pars) const override;
  bool CanBeInstancedShadow(int level) const override;
  bool IsParticle() const override { return true; }
  bool GetParticleFrameSource(ParticleFrameSource &out) const override {
    out = _frameSource;
    return true;
  }
  float GetParticlePhase() const override { return _phase; }
  float GetParticleAngle() const override { return _values._angle; }
  // A billboard through the object's primitive drawing, a space object by
  // the full object draw; each asserts its level's vertex layout.
  void Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
            float distance2, const Matrix4P &transform, SortObject *entry) override;
  // 0 for space objects and for types living less than 1 s, else half the
  // scale.
  float GetRadius() const override;
  bool PreparesLevelGeometry() const override { return true; }
  void PrepareLevelGeometry(int cb, int level) override;
  // Particles are not saved.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return LSOK; }
  void Simulate(float deltaT, SimulationImportance precision) override;
  bool PrepareSimulation() override { return true; }

  // Size, frame and colour at the age fraction.
  void UpdateTransformAndColor(float ageFraction);

  // age / lifeTime; 0.5 for a life time that is not positive or not finite.
  static float AgeFraction(float age, float lifeTime);
  // The value of an array over the life at the fraction t: linear between
  // neighbouring entries; the value for an empty array is given.
  static float LookUp(const AutoArray<float> &values, float t, float empty);
  static Color LookUp(const AutoArray<Color> &values, float t, const Color &empty);

  CParticleType *GetParticleType() const { return _type; }
  const CParticleVariance &GetValues() const { return _values; }
  const Vector3P &GetMoveVelocity() const { return _values._moveVelocity; }
  void SetMoveVelocity(const Vector3P &velocity) { _values._moveVelocity = velocity; }
  float GetRotationVelocity() const { return _values._rotationVelocity; }
  float GetAge() const { return _age; }
  float GetTurns() const { return _turns; }
  float GetNextTimer() const { return _nextTimer; }
  float GetDistanceFactor() const { return _distanceFactor; }
  float GetTimerPeriod() const { return _timerPeriod; }
  float GetSizeCoef() const { return _sizeCoef; }
  const Color &GetColorCoef() const { return _colorCoef; }
  float GetAnimationSpeedCoef() const { return _animationSpeedCoef; }
  // The orientation of the particle's axis frame times its base
  // orientation.
  const Matrix3P &GetAxisOrientation() const { return _axisBase; }

private:
  // Starts a timer or before-destroy script at the particle's position.
  void StartScript(const RString &name) const;
  // UpdateTransformAndColor with the particle at the position.
  void UpdateFrameAndColor(float ageFraction, const Vector3P &position);

  // The fields of the step start on a cache line and lie together:
  // thousands of particles step in turn.
  alignas(64) Matrix3P _axisTransposed;
  Matrix3P _axisBase;
  Ref<CParticleType> _type;
  CParticleVariance _values;
  float _timerPeriod;
  float _rubbing;
  float _weight;
  float _volume;
  float _sizeCoef;
  Color _colorCoef;
  float _animationSpeedCoef;
  float _distanceFactor;
  float _nextTimer = 0;
  float _age = 0;
  float _turns = 0;
  float _phase = 0;
  ParticleFrameSource _frameSource;
  // Used only at construction.
  Matrix3P _baseOrientation;
};

// Starts a particle script with the argument _this = the script position
// of the point: a ".zxf" file (any case) whose text is not empty as a
// script VM, any other name as a line script, both in the world's
// namespace and not run at once. A name that FindScript refuses or cannot
// find starts nothing.
void StartParticleScript(const RString &name, const Vector3P &position);
