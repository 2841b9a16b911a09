// The particle commands of scripts and the parsers of their arrays.
#include "lib/Commands/particleCommands.hpp"

#include <algorithm>
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Smokes/particleShape.hpp"
#include "lib/Smokes/particleSource.hpp"
#include "lib/Smokes/particles.hpp"
#include "lib/World/world.hpp"

namespace {

// The sizes of the arrays, and the error text of a shape of another type.
constexpr int ParticleArrayMinSize = 19;
// The two elements beyond the minimum are optional and positional: the surface flag at index 20
// can be given only together with the angle at index 19.
constexpr int ParticleArrayMaxSize = 21;
constexpr int ParticleAngleIndex = 19;
constexpr int ParticleOnSurfaceIndex = 20;
constexpr int ShapeArrayMinSize = 4;
constexpr int ShapeArrayMaxSize = 5;
constexpr int RandomArrayMinSize = 8;
constexpr int RandomArrayMaxSize = 9;
constexpr int CircleArraySize = 2;
constexpr const char *ShapeTypeText = "Parameter should be either string or array";

// What every particle command answers.
GameValue NoParticleResult() { return GameValue(); }

// Each reader answers false after raising the error of a value of another
// type (TYPE, naming the expected and the found type).
bool Expect(GameState *state, const GameValue &value, const GameType &type) {
  // The types must be equal; no conversion is tried, so a number written as a string is refused.
  if (value.GetType() == type) return true;
  state->TypeError(type, value.GetType());
  return false;
}

// On failure out keeps its old value, so callers must stop at the first false instead of reading
// on.
bool ReadNumber(GameState *state, const GameValue &value, float &out) {
  if (!Expect(state, value, GameScalar)) return false;
  out = value.GetScalar();
  return true;
}

bool ReadText(GameState *state, const GameValue &value, RString &out) {
  if (!Expect(state, value, GameString)) return false;
  out = value.GetString();
  return true;
}

// An array of exactly count numbers; an array of another length or with
// another element raises GEN.
bool ReadNumbersExactly(GameState *state, const GameValue &value, float *out, int count) {
  // A value that is no array raises TYPE, unlike the GEN raised for a wrong length or element.
  if (!Expect(state, value, GameArray)) return false;
  const GameArrayType &array = value.GetArray();
  if (array.Size() != count) {
    state->SetError(EvalGen);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (array[i].GetType() != GameScalar) {
      state->SetError(EvalGen);
      return false;
    }
    // Elements are stored as they pass, so out may be partly filled when a later one fails;
    // callers use it only after true.
    out[i] = array[i].GetScalar();
  }
  return true;
}

// A script vector [x, y, z] in engine order (x, z, y).
bool ReadEngineVector(GameState *state, const GameValue &value, Vector3P &out) {
  float xyz[3];
  if (!ReadNumbersExactly(state, value, xyz, 3)) return false;
  // The last two components change places: script [1, 2, 3] becomes engine (1, 3, 2).
  out = Vector3P(xyz[0], xyz[2], xyz[1]);
  return true;
}

// Needs all four components; a colour without alpha raises GEN.
bool ReadColor(GameState *state, const GameValue &value, Color &out) {
  float rgba[4];
  if (!ReadNumbersExactly(state, value, rgba, 4)) return false;
  out = Color(rgba[0], rgba[1], rgba[2], rgba[3]);
  return true;
}

// A value over the life: an array of numbers.
bool ReadNumberList(GameState *state, const GameValue &value, AutoArray<float> &out) {
  if (!Expect(state, value, GameArray)) return false;
  const GameArrayType &array = value.GetArray();
  // Earlier entries are dropped, so the list ends up as long as the script array. An empty array
  // is accepted and gives an empty list.
  out.Clear();
  for (int i = 0; i < array.Size(); ++i) {
    float number = 0;
    if (!ReadNumber(state, array[i], number)) return false;
    out.Add(number);
  }
  return true;
}

bool ReadColorList(GameState *state, const GameValue &value, AutoArray<Color> &out) {
  if (!Expect(state, value, GameArray)) return false;
  const GameArrayType &array = value.GetArray();
  out.Clear();
  for (int i = 0; i < array.Size(); ++i) {
    Color color;
    // An element that is no array raises TYPE, while one with the wrong number of components
    // raises GEN.
    if (!Expect(state, array[i], GameArray) || !ReadColor(state, array[i], color)) return false;
    out.Add(color);
  }
  return true;
}

// A number of the shape array rounded to the nearest integer; a number
// with no such integer (NaN, beyond the 32-bit range) is refused as a
// non-number is.
bool ReadShapeInteger(GameState *state, const GameValue &value, int32_t &out) {
  float number = 0;
  if (!ReadNumber(state, value, number)) return false;
  // Fractions are accepted here and rounded, so 7.9 is read as 8.
  if (RoundScriptIndex(number, out)) return true;
  state->TypeError(GameScalar, value.GetType());
  return false;
}

// The shape: a name, or [name, ntieth, index, frame count (, loop)]. An
// empty name fails without a message.
bool ReadShape(GameState *state, const GameValue &value, CParticleParams &params) {
  if (value.GetType() == GameString) {
    params._shapeName = value.GetString();
    if (params._shapeName.IsEmpty()) return false;
    // A plain name resets the frame source to its default, the counterpart of the numbers given in
    // the array form.
    params._frameSource = ParticleFrameSource();
    return true;
  }
  if (value.GetType() != GameArray) {
    state->SetError(EvalType);
    state->GetCurrentContext()->_errorText = ShapeTypeText;
    return false;
  }
  const GameArrayType &array = value.GetArray();
  const int size = array.Size();
  if (size < ShapeArrayMinSize || size > ShapeArrayMaxSize) {
    // The minimum is reported as the expected size for arrays that are too long as well: six
    // elements report 6 against 4.
    state->SetError(EvalDim, size, ShapeArrayMinSize);
    return false;
  }
  RString name;
  if (!ReadText(state, array[0], name)) return false;
  // The frame numbers are gathered in locals and stored in params only after each test has passed.
  ParticleFrameSource frames;
  // Looping is the default when the fifth element is left out.
  int32_t loop = 1;
  if (!ReadShapeInteger(state, array[1], frames.ntieth) || !ReadShapeInteger(state, array[2], frames.index) ||
      !ReadShapeInteger(state, array[3], frames.frameCount))
    return false;
  if (size == ShapeArrayMaxSize && !ReadShapeInteger(state, array[4], loop)) return false;
  // Tested after the numbers, so a wrong type among them is still reported even when the name is
  // empty.
  if (name.IsEmpty()) return false;
  // Keeps at least one frame: a count of 0 or -3 becomes 1.
  frames.frameCount = std::max(frames.frameCount, int32_t(1));
  frames.loop = loop != 0;
  params._shapeName = name;
  params._frameSource = frames;
  return true;
}

// A particle array into fresh parameters with a new type. In drop mode a
// position without an object is a script position on the surface; in
// source mode it is a model-space vector of the source.
bool ParseParticleArray(GameState *state, const GameValue &value, bool dropMode, CParticleParams &params) {
  // Elements are read mostly in array order, and the first bad one ends the parse with its error.
  // The position a[5] is the exception: its meaning depends on whether a[18] holds an object, so
  // it is read after that is known.
  const GameArrayType &a = value.GetArray();
  const int size = a.Size();
  if (size < ParticleArrayMinSize || size > ParticleArrayMaxSize) {
    state->SetError(EvalDim, size, ParticleArrayMinSize);
    return false;
  }
  // Each parse makes its own type, so changing one source's parameters cannot affect another
  // source or a particle already using an earlier type.
  Ref<CParticleType> type = new CParticleType();
  if (!ReadShape(state, a[0], params)) return false;
  RString kind;
  if (!ReadText(state, a[1], params._animationName) || !ReadText(state, a[2], kind)) return false;
  // The kind arrives as text and is looked up in the enum's names; an unknown name raises GEN.
  const int32_t kindValue = GetEnumValue(ParticleKindNames(), kind.Data() ? kind.Data() : "");
  if (kindValue == EnumValueNotFound) {
    state->SetError(EvalGen);
    return false;
  }
  type->_type = static_cast<ParticleKind>(kindValue);
  if (!ReadNumber(state, a[3], type->_timerPeriod) || !ReadNumber(state, a[4], type->_lifeTime)) return false;
  if (!ReadEngineVector(state, a[6], type->_moveVelocity)) return false;
  if (!ReadNumber(state, a[7], type->_rotationVelocity) || !ReadNumber(state, a[8], type->_weight) ||
      !ReadNumber(state, a[9], type->_volume) || !ReadNumber(state, a[10], type->_rubbing))
    return false;
  if (!ReadNumberList(state, a[11], type->_size) || !ReadColorList(state, a[12], type->_color) ||
      !ReadNumberList(state, a[13], type->_animationSpeed))
    return false;
  if (!ReadNumber(state, a[14], type->_randomDirectionPeriod) ||
      !ReadNumber(state, a[15], type->_randomDirectionIntensity))
    return false;
  if (!ReadText(state, a[16], type->_onTimerScript) || !ReadText(state, a[17], type->_beforeDestroyScript))
    return false;

  // A value of another type in a[18] means no object and raises no error. A null object, however,
  // ends the parse silently.
  if (a[18].GetType() == GameObject) {
    Object *object = GetValueObject(a[18]);
    if (!object) return false;
    const GameValue &position = a[5];
    if (position.GetType() == GameString) {
      const LODShapeWithShadow *model = object->GetShape();
      const RString point = position.GetString();
      // A named point needs a model to look it up in; without one the particle starts at the
      // object's model origin.
      type->_position = model && point.Data() ? model->MemoryPoint(point.Data()) : Vector3P(0, 0, 0);
    } else if (position.GetType() == GameArray) {
      if (!ReadEngineVector(state, position, type->_position)) return false;
    } else {
      state->TypeError(GameArray, position.GetType());
      return false;
    }
    type->_object = object;
    type->_isObject = true;
  } else {
    if (!Expect(state, a[5], GameArray)) return false;
    // In drop mode the result is already a world position and ParticleDrop uses it untransformed.
    // In source mode only the axis order changes.
    if (dropMode ? !GetValueWorldPosition(state, type->_position, a[5])
                 : !ReadEngineVector(state, a[5], type->_position))
      return false;
    type->_isObject = false;
  }

  // The angle is 0 and the surface flag false unless the array is long enough to hold them.
  type->_angle = 0;
  if (size > ParticleAngleIndex && !ReadNumber(state, a[ParticleAngleIndex], type->_angle)) return false;
  params._onSurface = false;
  if (size > ParticleOnSurfaceIndex) {
    if (!Expect(state, a[ParticleOnSurfaceIndex], GameBool)) return false;
    params._onSurface = a[ParticleOnSurfaceIndex].GetBool();
  }
  // Attached last, so params gets its type only from a parse that succeeded completely.
  params._type = type;
  return true;
}

// Asks for the parameters' shape without waiting (a sprite for
// billboards); true once it is loaded.
bool RequestShape(CParticleParams &params) {
  // The kind is read from the parsed type, so this must run after ParseParticleArray.
  const bool billboard = params._type && params._type->_type == ParticleKind::Billboard;
  const RString &name = params._shapeName;
  return LoadParticleShape(name.Data() ? name.Data() : "", 0, params._shape, billboard, false);
}

// Gives null both for a null object and for one that is not a particle source; the setters then
// return without reading their array, so its errors are not reported.
CParticleSource *SourceOf(const GameValue &value) { return dynamic_cast<CParticleSource *>(GetValueObject(value)); }

} // namespace

// Parses, waits for nothing and creates at most one particle. A script that gets none because the
// shape is still loading has to call again.
GameValue ParticleDrop(GameState *state, const GameValue &array) {
  CParticleParams params;
  if (!ParseParticleArray(state, array, true, params) || !RequestShape(params)) return NoParticleResult();
  CParticleType &type = *params._type;
  if (type._isObject) {
    // The type holds the object through a link, which is checked again before its transform is
    // used.
    const Object *object = type._object.GetLink();
    if (!object) return NoParticleResult();
    // Brings model-space values into the world before they are copied below. The position takes
    // the full transform; the velocity is only rotated, since adding the object's position to it
    // would be meaningless.
    type._position = object->Transform().FastTransform(type._position);
    type._moveVelocity = object->Transform().Rotate(type._moveVelocity);
  }
  // The record serves here as the particle's actual starting values, not as a random spread, so
  // the parsed values are copied as they are.
  CParticleVariance values;
  values._lifeTime = type._lifeTime;
  values._position = type._position;
  values._moveVelocity = type._moveVelocity;
  values._rotationVelocity = type._rotationVelocity;
  values._angle = type._angle;
  // Coefficients of 1 leave the parsed sizes and colours unscaled.
  values._sizeCoef = 1;
  values._colorCoef = Color(1, 1, 1, 1);
  values._randomDirectionPeriod = type._randomDirectionPeriod;
  values._randomDirectionIntensity = type._randomDirectionIntensity;
  // Compares squared lengths, which avoids a root. The negated form also refuses a NaN velocity,
  // for which a plain "greater or equal" test would be false.
  if (!(values._moveVelocity.SquareSize() < CParticleSourceBase::MaxStartSpeed2)) return NoParticleResult();
  Ref<CParticle> particle = new CParticle(params, values, 1.0f);
  if (GWorld) GWorld->AddCloudlet(particle);
  return NoParticleResult();
}

GameValue ParticleSetParams(GameState *state, const GameValue &source, const GameValue &array) {
  CParticleSource *target = SourceOf(source);
  if (!target) return NoParticleResult();
  CParticleParams params;
  if (!ParseParticleArray(state, array, false, params)) return NoParticleResult();
  // A shape still loading is asked for again by each emission step.
  (void)RequestShape(params);
  // Replaces the whole record at once, shape included, even if that shape is not loaded yet.
  target->_params = params;
  return NoParticleResult();
}

GameValue ParticleSetRandom(GameState *state, const GameValue &source, const GameValue &array) {
  CParticleSource *target = SourceOf(source);
  if (!target) return NoParticleResult();
  const GameArrayType &a = array.GetArray();
  const int size = a.Size();
  if (size < RandomArrayMinSize || size > RandomArrayMaxSize) {
    state->SetError(EvalDim, size, RandomArrayMinSize);
    return NoParticleResult();
  }
  // Filled completely before it reaches the source, so an error in a late element does not leave a
  // mixture of old and new spreads.
  CParticleVariance variance;
  if (!ReadNumber(state, a[0], variance._lifeTime) || !ReadEngineVector(state, a[1], variance._position) ||
      !ReadEngineVector(state, a[2], variance._moveVelocity) || !ReadNumber(state, a[3], variance._rotationVelocity) ||
      !ReadNumber(state, a[4], variance._sizeCoef) || !ReadColor(state, a[5], variance._colorCoef) ||
      !ReadNumber(state, a[6], variance._randomDirectionPeriod) ||
      !ReadNumber(state, a[7], variance._randomDirectionIntensity))
    return NoParticleResult();
  // Without a ninth element the angle keeps the value of a fresh record, not the one the source
  // had before.
  if (size == RandomArrayMaxSize && !ReadNumber(state, a[8], variance._angle)) return NoParticleResult();
  target->_variance = variance;
  return NoParticleResult();
}

GameValue ParticleSetCircle(GameState *state, const GameValue &source, const GameValue &array) {
  CParticleSource *target = SourceOf(source);
  if (!target) return NoParticleResult();
  const GameArrayType &a = array.GetArray();
  if (a.Size() != CircleArraySize) {
    state->SetError(EvalDim, a.Size(), CircleArraySize);
    return NoParticleResult();
  }
  // Both elements are read into locals first, so a bad velocity does not leave the new radius with
  // the old velocity.
  float radius = 0;
  Vector3P velocity;
  if (!ReadNumber(state, a[0], radius) || !ReadEngineVector(state, a[1], velocity)) return NoParticleResult();
  target->_circleRadius = radius;
  target->_circleVelocity = velocity;
  return NoParticleResult();
}

GameValue ParticleSetDropInterval(GameState *, const GameValue &source, const GameValue &interval) {
  CParticleSource *target = SourceOf(source);
  if (!target) return NoParticleResult();
  // A value of another type is taken as 0 without raising an error, unlike in the other setters.
  target->_interval = interval.GetType() == GameScalar ? interval.GetScalar() : 0.0f;
  return NoParticleResult();
}
