#pragma once
// Particle source types: a "CfgCloudlets" class read once per effect
// values kind, its plain values kept and its expression entries compiled
// against the kind's names. Starting an effect evaluates a type into a
// particle source (CParticleSourceBase::InitFromType); the bank shares the
// types between every source of that class and kind. Nothing a source does
// writes back into its type.
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Smokes/particles.hpp"

// The four compiled parts of a colour.
struct ExpressionColor {
  ExpressionCode parts[4];
};

class ParticleSourceType : public RefCount {
public:
  // Reads "CfgCloudlets" >> name against the names of the kind. Missing
  // required entries are reported by the configuration lookup; failed
  // compilations report "Error during compilation of %s" (an array element
  // "Error during compilation of element %d of %s") with the entry's path.
  ParticleSourceType(const RString &name, int kind);

  const RString &GetName() const { return _name; }
  int GetKind() const { return _kind; }

  // Plain values.
  RString _shapeName;
  ParticleFrameSource _frameSource;
  RString _animationName;
  ParticleKind _particleType = ParticleKind::Billboard;
  RString _onTimerScript;
  RString _beforeDestroyScript;
  bool _onSurface = true;
  float _angleVar = 0;
  float _sizeVar = 0;

  // Compiled expressions, in the order they are read.
  ExpressionCode _interval;
  ExpressionCode _circleRadius;
  ExpressionCode _circleVelocity[3];
  ExpressionCode _timerPeriod;
  ExpressionCode _lifeTime;
  ExpressionCode _moveVelocity[3];
  ExpressionCode _rotationVelocity;
  ExpressionCode _weight;
  ExpressionCode _volume;
  ExpressionCode _rubbing;
  ExpressionCode _angle;
  AutoArray<ExpressionCode> _size;
  AutoArray<ExpressionColor> _color;
  AutoArray<ExpressionCode> _animationSpeed;
  ExpressionCode _randomDirectionPeriod;
  ExpressionCode _randomDirectionIntensity;
  ExpressionCode _lifeTimeVar;
  ExpressionCode _positionVar[3];
  ExpressionCode _moveVelocityVar[3];
  ExpressionCode _rotationVelocityVar;
  ExpressionCode _colorVar[4];
  ExpressionCode _randomDirectionPeriodVar;
  ExpressionCode _randomDirectionIntensityVar;

private:
  RString _name;
  int _kind;
};

// The particle source types by (class name, kind), each loaded on its first
// request and kept until the bank is cleared.
class ParticleSourceTypeBank {
public:
  Ref<ParticleSourceType> New(const RString &name, int kind);
  int Size() const { return _types.Size(); }
  void Clear() { _types.Clear(); }

private:
  AutoArray<Ref<ParticleSourceType>> _types;
};
ParticleSourceTypeBank &ParticleSourceTypes();
