/*
 * Computes where a scripted camera stands and looks, for kinds chosen by the type number in a
 * configuration class. CreateCameraEffect finds the class, builds the matching kind and runs one
 * step of zero length, so that the effect has a frame at once. From then on Simulate moves the
 * time and refreshes the transform, mostly from the object's frame and a preset direction or a key
 * path. A chained effect creates its parts through the same function, which therefore counts its
 * own nesting. Loading is in two stages: CreateCameraEffectFromArchive reads what the constructors
 * need, and the Serialize methods read the state that changes.
 */
#include "lib/CamEffects/cameraEffects.hpp"

#include <algorithm>
#include <cmath>

#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/world.hpp"

namespace {

const Vector3P CamEffectUp(0, 1, 0);
// What a camera effect without an object takes for the camera distance:
// what plain objects answer.
constexpr float CamEffectDefaultDistance = 20.0f;
// The lives of the kinds.
constexpr float CamEffectFixedLife = 10.0f, CamEffectStaticLife = 10.0f, CamEffectInternalLife = 2.0f,
                CamEffectInterpolatedLife = 2.0f;

// How deep CreateCameraEffect runs inside itself (chains starting chains).
int GCameraEffectCreations = 0;

// The object's camera distance (its distance query; 20 for plain objects).
float CamEffectDistance(const Object *object) {
  return object ? object->CameraFigureA() : CamEffectDefaultDistance;
}

// An orientation looking along the direction with the world's up; the
// identity for a direction of no length.
Matrix3P CamEffectLookAlong(const Vector3P &direction) {
  Matrix3P orientation = M3Identity;
  // The guard keeps a zero vector, such as a camera standing exactly on its target, from being
  // turned into a direction.
  if (direction.SquareSize() > 0) orientation.SetDirectionAndUp(direction, CamEffectUp);
  return orientation;
}

// The height raised to at least the surface under it.
Vector3P CamEffectAboveSurface(Vector3P position) {
  if (GLandscape) {
    // With a surface height of 12, a position at height 9 is raised to 12 and one at 15 stays.
    // Without a landscape nothing changes.
    const float surface = GLandscape->SurfaceYAboveWaterExt(position.X(), position.Z());
    if (position.Y() < surface) position[1] = surface;
  }
  return position;
}

// Anything outside the table, such as -1 from a script, becomes position 0, so callers can index
// the presets with the result.
int CamEffectCheckedPosition(int position) { return position >= 0 && position < CamEffectPositionCount ? position : 0; }

// An entry of the class, read directly ("No entry '%s'." when missing; 0
// from an empty class).
float CamEffectReadFloat(const ParamEntryPtr &cls, const char *key) { return (cls >> key)->GetFloat(); }
int32_t CamEffectReadInt(const ParamEntryPtr &cls, const char *key) { return (cls >> key)->GetInt(); }

} // namespace

// ---- positions ---------------------------------------------------------------------------

const EnumNameEntry *CamEffectPositionNames() {
  // These names are what archives hold for a position. The entry with -1 and an empty name has to
  // stay last.
  static const EnumNameEntry names[] = {{CamEffectTop, "TOP"},
                                        {CamEffectLeft, "LEFT"},
                                        {CamEffectRight, "RIGHT"},
                                        {CamEffectFront, "FRONT"},
                                        {CamEffectBack, "BACK"},
                                        {CamEffectLeftFront, "LEFT FRONT"},
                                        {CamEffectRightFront, "RIGHT FRONT"},
                                        {CamEffectLeftBack, "LEFT BACK"},
                                        {CamEffectRightBack, "RIGHT BACK"},
                                        {CamEffectLeftTop, "LEFT TOP"},
                                        {CamEffectRightTop, "RIGHT TOP"},
                                        {CamEffectFrontTop, "FRONT TOP"},
                                        {CamEffectBackTop, "BACK TOP"},
                                        {CamEffectBottom, "BOTTOM"},
                                        {-1, ""}};
  return names;
}

Vector3P CamEffectPreset(int position) {
  // Unit vectors from the object towards the camera, in the object's own space, in the order of
  // the position numbers. Callers multiply them by the camera distance: preset 0 at 20 m is about
  // (0, 19.9, -1.99). Its small Z part keeps the view back to the object from running exactly
  // along the object's up axis.
  static const Vector3P presets[CamEffectPositionCount] = {
      Vector3P(0, 1, -0.1f).Normalized(),  Vector3P(1, 0.1f, 0).Normalized(),   Vector3P(-1, 0.1f, 0).Normalized(),
      Vector3P(0, 0.1f, 1).Normalized(),   Vector3P(0, 0.1f, -1).Normalized(),  Vector3P(1, 0.1f, 1).Normalized(),
      Vector3P(-1, 0.1f, 1).Normalized(),  Vector3P(1, 0.1f, -1).Normalized(),  Vector3P(-1, 0.1f, -1).Normalized(),
      Vector3P(1, 1, 0).Normalized(),      Vector3P(-1, 1, 0).Normalized(),     Vector3P(0, 1, 1).Normalized(),
      Vector3P(0, 1, -1).Normalized(),     Vector3P(0, -1, 1).Normalized()};
  return presets[CamEffectCheckedPosition(position)];
}

// ---- timed and fixed ---------------------------------------------------------------------

CameraEffectTimed::CameraEffectTimed(Object *object, float timeToLive, bool infinite)
    : CameraEffect(object), _timeToLive(timeToLive), _infinite(infinite) {
  _transform = MIdentity;
}

// The time runs down for infinite effects as well and may go below zero.
void CameraEffectTimed::Simulate(float deltaT) { _timeToLive -= deltaT; }

LSError CameraEffectTimed::Serialize(ParamArchive &ar) {
  PAR_CHECK(CameraEffect::Serialize(ar));
  // Written only: when loading, CreateCameraEffectFromArchive has already read this entry and
  // passed it to the constructor.
  if (ar.IsSaving()) PAR_CHECK(ar.Serialize("infinite", _infinite, 1, false));
  PAR_CHECK(ar.Serialize("timeToLive", _timeToLive, 1));
  return LSOK;
}

CameraEffectFixed::CameraEffectFixed(Object *object, const Vector3P &position, const Vector3P &direction,
                                     bool infinite)
    : CameraEffectTimed(object, CamEffectFixedLife, infinite), _position(position), _direction(direction) {}

void CameraEffectFixed::Simulate(float deltaT) {
  CameraEffectTimed::Simulate(deltaT);
  const Object *object = GetObject();
  // When the object has gone the camera keeps its last frame, while the time above goes on
  // running.
  if (!object) return;
  const Matrix4P &frame = object->Transform();
  // The direction is turned by the orientation alone, whereas the position below takes the whole
  // frame, including the object's place in the world. The look is rebuilt with the world's up, so
  // the camera does not roll with the object.
  _transform.SetOrientation(CamEffectLookAlong(frame.Orientation() * _direction));
  _transform.SetPosition(frame * _position);
}

LSError CameraEffectFixed::Serialize(ParamArchive &ar) {
  PAR_CHECK(CameraEffectTimed::Serialize(ar));
  PAR_CHECK(::Serialize(ar, "position", _position, 1));
  PAR_CHECK(::Serialize(ar, "direction", _direction, 1));
  return LSOK;
}

// Stands at the preset and looks back along it, towards the object's origin. Both vectors are in
// the object's space, so the camera turns with the object.
CameraEffectExternal::CameraEffectExternal(Object *object, int position, bool infinite)
    : CameraEffectFixed(object, CamEffectPreset(position) * CamEffectDistance(object), -CamEffectPreset(position),
                        infinite) {}

// Same place as the external kind, but the view runs along the object's own Z axis, whichever side
// the camera is on.
CameraEffectAligned::CameraEffectAligned(Object *object, int position, bool infinite)
    : CameraEffectFixed(object, CamEffectPreset(position) * CamEffectDistance(object), Vector3P(0, 0, 1),
                        infinite) {}

// ---- static and tracking -----------------------------------------------------------------

CameraEffectStatic::CameraEffectStatic(Object *object, int position, bool infinite)
    : CameraEffectTimed(object, CamEffectStaticLife, infinite) {
  if (!object) return;
  // The place is worked out once, here; Simulate changes only the orientation. The object can
  // therefore drive away from the camera, or past it.
  _transform.SetPosition(CamEffectAboveSurface(object->Transform() * (CamEffectPreset(position) * CamEffectDistance(object))));
}

void CameraEffectStatic::Simulate(float deltaT) {
  CameraEffectTimed::Simulate(deltaT);
  // Uses the object's present position and the fixed camera position, so the camera turns to
  // follow. Without an object the last orientation stays.
  if (const Object *object = GetObject())
    _transform.SetOrientation(CamEffectLookAlong(object->Position() - _transform.Position()));
}

float CameraEffectTracking::GetFOV() const {
  const Object *object = GetObject();
  if (!object) return 0.5f;
  const float distance = object->Position().Distance(_transform.Position());
  // Narrows the view as the object gets farther away, so that its size in the picture changes
  // less. With a camera distance of 20, an object at 20 m gives 0.7, at 40 m 0.35, and at 200 m
  // the 0.07 is raised to 0.1. Nearer than 20 m the value stays at 0.7.
  return std::clamp(0.7f * CamEffectDistance(object) / distance, 0.1f, 0.7f);
}

// ---- internal ----------------------------------------------------------------------------

CameraEffectInternal::CameraEffectInternal(Object *object, int, bool infinite)
    : CameraEffectTimed(object, CamEffectInternalLife, infinite) {}

void CameraEffectInternal::Simulate(float deltaT) {
  if (const Object *object = GetObject()) {
    // Asked at every step while the object exists, because it can no longer be asked once it has
    // gone: IsTerminated then relies on the last answer. The frame is copied for the same reason.
    _autoTerminate = object->InternalViewEndsWithObject();
    _transform = object->Transform();
  }
  CameraEffectTimed::Simulate(deltaT);
}

Matrix4P CameraEffectInternal::GetTransform() const {
  const Object *object = GetObject();
  // Reads the object's frame at the moment of the call rather than the copy from the last step, so
  // the view does not lag behind an object that has moved since.
  return object ? object->Transform() : _transform;
}

void CameraEffectInternal::Prepare() {
  CameraEffect::Prepare();
  if (Object *object = GetObject()) object->PrepareInternalView();
}

bool CameraEffectInternal::IsTerminated() const {
  // The loss of the object ends the effect whatever time is left, but only if the object's last
  // answer asked for that; otherwise the timed rule decides alone.
  return (_autoTerminate && !GetObject()) || CameraEffectTimed::IsTerminated();
}

LSError CameraEffectInternal::Serialize(ParamArchive &ar) {
  PAR_CHECK(CameraEffectTimed::Serialize(ar));
  PAR_CHECK(ar.Serialize("autoTerminate", _autoTerminate, 1, false));
  return LSOK;
}

// ---- interpolated ------------------------------------------------------------------------

CameraEffectInterpolated::CameraEffectInterpolated(Object *object, bool infinite, int position, const RString &name)
    : CameraEffectTimed(object, CamEffectInterpolatedLife, infinite), _name(name) {
  ParamEntryPtr cls = FindCameraEffect(name.Data());
  if (!cls) FailedAssertion(CameraEffectSource::File, CameraEffectSource::LineNoEntry, CameraEffectSource::NoEntry);
  // When no path can be loaded the effect still gets two keys, so both interpolators exist after
  // construction. "duration" is needed in either case.
  if (!LoadPath(cls, position)) SetStillPath(CamEffectReadFloat(cls, "duration"));
}

bool CameraEffectInterpolated::LoadPath(const ParamEntryPtr &cls, int position) {
  ParamEntryPtr fileEntry = cls ? cls->FindEntry("file") : ParamEntryPtr();
  const RString file = fileEntry ? fileEntry->GetValue() : RString();
  // A class without a file is a normal case and is not reported; the failures below are.
  if (file.GetLength() == 0) return false;
  Ref<LODShapeWithShadow> model = GShapes().New(file.Data());
  if (!model || model->NLevels() == 0) {
    LogReportLine("Camera shape %s not found", file.Data());
    return false;
  }
  const int memory = model->FindMemoryLevel();
  // The lock covers the whole reading of the level's points. Without a memory level, level 0 is
  // locked but the level pointer stays null; the lookup below then gives -1 and loading stops at
  // the missing camera.
  ShapeUsedLock lock(model, memory >= 0 && memory < model->NLevels() ? memory : 0);
  const Shape *level = memory >= 0 ? lock.GetShape() : nullptr;
  // The first point of a named selection of the level; -1 without one.
  auto firstPoint = [level](const char *name) {
    const int sel = level ? level->FindNamedSel(name) : -1;
    if (sel < 0) return -1;
    const WeightedSelection &points = level->NamedSel(sel).Vertices();
    return points.Size() > 0 ? int(points[0]) : -1;
  };
  const int cameraPoint = firstPoint("camera");
  if (cameraPoint < 0) {
    LogReportLine("No camera in %s", file.Data());
    return false;
  }
  const int targetPoint = firstPoint("target");
  if (targetPoint < 0) {
    LogReportLine("No target in %s", file.Data());
    return false;
  }
  const int phases = level->NPhases();
  // A path needs a start and an end. Up to here, and through the check of the phases below, no
  // member has been changed, so a false return leaves the effect as it was.
  if (phases < 2) {
    LogReportLine("No animation in %s", file.Data());
    return false;
  }
  // Every phase must hold both points: a phase of another model's size
  // gives no path rather than a read past its points.
  for (const AnimationPhase &phase : level->Phases())
    if (cameraPoint >= phase.positions.Size() || targetPoint >= phase.positions.Size()) {
      LogReportLine("No camera in %s", file.Data());
      return false;
    }

  const float duration = CamEffectReadFloat(cls, "duration");
  const float scale = CamEffectReadFloat(cls, "scale");
  const bool spline = CamEffectReadInt(cls, "spline") >= 1;
  // The sign of the scale picks the mode and its absolute value the size. A negative scale adds
  // the model's bounding centre back to the points and keeps them in metres; a positive one makes
  // the path relative to the preset side and the object's camera distance.
  const Vector3P origin = scale < 0 ? model->BoundingCenter() : Vector3P(0, 0, 0);
  const float size = std::fabs(scale);
  _relative = scale > 0;
  // Turns a relative path so that its forward axis runs from the preset side towards the object;
  // other paths keep the model's axes.
  const Matrix3P base = _relative ? CamEffectLookAlong(-CamEffectPreset(position)) : M3Identity;
  // Half the camera distance is the unit of a relative path: with distance 20 the factor is 10, so
  // a point at 2 with scale 0.5 ends up 10 m out.
  const float factor = _relative ? 0.5f * CamEffectDistance(GetObject()) : 1.0f;
  _times.clear();
  _cameraKeys.clear();
  _targetKeys.clear();
  for (const AnimationPhase &phase : level->Phases()) {
    const Vector3P camera = (base * ((phase.positions[cameraPoint] + origin) * size)) * factor;
    const Vector3P target = (base * ((phase.positions[targetPoint] + origin) * size)) * factor;
    // Phase times are multiplied by the duration: phase time 0.25 with duration 8 puts the key at
    // 2 seconds.
    _times.push_back(duration * phase.time);
    // The camera key already looks at the target of its phase, which is the view used without hard
    // tracking. The target key carries only a position.
    _cameraKeys.push_back(Matrix4P(CamEffectLookAlong(target - camera), camera));
    _targetKeys.push_back(Matrix4P(M3Identity, target));
  }
  // With only two keys the linear path is used, even if the class asks for a spline.
  InstallInterpolators(spline && _times.size() > 2);
  // The life follows the last key, not the duration: a last phase at 0.9 with duration 10 gives 9
  // seconds.
  _timeToLive = _cameraInterpolator->LastTime();
  return true;
}

void CameraEffectInterpolated::SetStillPath(float duration) {
  _timeToLive = duration;
  _relative = false;
  // Two equal keys at different times hold the camera at the origin, looking at a point 1 m ahead
  // on Z, for the whole duration.
  _times = {0.0f, duration};
  _cameraKeys.assign(2, Matrix4P(M3Identity, Vector3P(0, 0, 0)));
  _targetKeys.assign(2, Matrix4P(M3Identity, Vector3P(0, 0, 1)));
  InstallInterpolators(false);
}

void CameraEffectInterpolated::InstallInterpolators(bool spline) {
  _spline = spline;
  const int n = int(_times.size());
  if (spline) {
    // The interpolators receive raw pointers into the member arrays. Fill the three arrays
    // completely, with equal lengths, before calling this, and call it again after changing them.
    _cameraInterpolator = std::make_unique<InterpolatorSpline>(_cameraKeys.data(), _times.data(), n);
    _targetInterpolator = std::make_unique<InterpolatorSpline>(_targetKeys.data(), _times.data(), n);
  } else {
    _cameraInterpolator = std::make_unique<InterpolatorLinear>(_cameraKeys.data(), _times.data(), n);
    _targetInterpolator = std::make_unique<InterpolatorLinear>(_targetKeys.data(), _times.data(), n);
  }
}

void CameraEffectInterpolated::Simulate(float deltaT) {
  CameraEffectTimed::Simulate(deltaT);
  const Object *object = GetObject();
  if (object && _cameraInterpolator && _targetInterpolator) {
    // The path is sampled before _time moves on at the end of the step, so a step of length zero
    // places the camera without advancing along the path.
    const Matrix4P camera = _cameraInterpolator->Evaluate(_time);
    const Matrix4P target = _targetInterpolator->Evaluate(_time);
    const Matrix4P &frame = object->Transform();
    if (_hardTrack) {
      const LODShape *shape = object->GetShape();
      const Vector3P centre = shape ? shape->BoundingCenter() : Vector3P(0, 0, 0);
      // The keys are taken relative to the model's centre and moved into the world before the look
      // is built. The camera is raised above the surface first, so the view still points at the
      // target after the correction.
      const Vector3P from = CamEffectAboveSurface(frame * (camera.Position() - centre));
      const Vector3P to = frame * (target.Position() - centre);
      _transform = Matrix4P(CamEffectLookAlong(to - from), from);
    } else {
      _transform = frame * camera;
      // The product can carry the object's scale or the distortion of interpolated axes; a camera
      // frame needs unit axes at right angles.
      _transform.Orthonormalize();
    }
  }
  _time += deltaT;
}

LSError CameraEffectInterpolated::Serialize(ParamArchive &ar) {
  PAR_CHECK(CameraEffectTimed::Serialize(ar));
  // The name is enough to restore the path: on loading, the constructor looks up the class again
  // and rebuilds the keys. Only the time along the path and the tracking mode are read back here.
  if (ar.IsSaving()) PAR_CHECK(ar.Serialize("name", _name, 1, RString()));
  PAR_CHECK(ar.Serialize("time", _time, 1, 0.0f));
  PAR_CHECK(ar.Serialize("hardTrack", _hardTrack, 1, true));
  return LSOK;
}

// ---- chained -----------------------------------------------------------------------------

CameraEffectChained::CameraEffectChained(Object *object, bool infinite, int position, const RString &name,
                                         const ParamEntryPtr &cls)
    : CameraEffect(object), _name(name), _class(cls), _cPos(CamEffectCheckedPosition(position)), _infinite(infinite) {
  _transform = MIdentity;
  // Called in the body because it uses the class, the position and the object, all of which are
  // set by then.
  SetIndex(0);
}

int CameraEffectChained::ChainSize() const {
  if (!_class) return 0;
  ParamEntryPtr chain = _class->FindEntry("chain");
  // A missing class, a missing entry and an entry that is not an array all count as an empty
  // chain, so index tests against this size cover them too.
  return chain && chain->IsArray() ? chain->GetSize() : 0;
}

void CameraEffectChained::SetIndex(int index) {
  _index = index;
  // Dropped before the range test, so an index outside the chain leaves no effect, which
  // IsTerminated reports as the end.
  _act = nullptr;
  if (index < 0 || index >= ChainSize()) return;
  const RString next((*_class->FindEntry("chain"))[index].GetValueInterned().Data());
  // Each part is created finite even when the chain is infinite, because the chain moves on only
  // when its current part has ended.
  _act = CreateCameraEffect(GetObject(), next.Data(), _cPos, false);
}

void CameraEffectChained::Simulate(float deltaT) {
  if (!_act) return;
  _act->Simulate(deltaT);
  // A loaded index may lie anywhere: only one inside the chain has a next
  // entry.
  if (_act->IsTerminated() && _index >= 0 && _index + 1 < ChainSize()) SetIndex(_index + 1);
}

Matrix4P CameraEffectChained::GetTransform() const { return _act ? _act->GetTransform() : MIdentity; }

// An infinite chain holds on to its last part after that has ended. A chain with no part is over
// even when it is infinite.
bool CameraEffectChained::IsTerminated() const { return !_act || (!_infinite && _act->IsTerminated()); }

LSError CameraEffectChained::Serialize(ParamArchive &ar) {
  PAR_CHECK(CameraEffect::Serialize(ar));
  if (ar.IsSaving()) PAR_CHECK(ar.Serialize("name", _name, 1, RString()));
  PAR_CHECK(ar.SerializeEnum("cPos", _cPos, 1, CamEffectPositionNames(), CamEffectTop));
  // Checked again after loading, since SetIndex passes this position on to every later part.
  _cPos = CamEffectCheckedPosition(_cPos);
  // Read straight into the member rather than through SetIndex, which would start that part
  // afresh; the running part comes with its own state from "act" below.
  PAR_CHECK(ar.Serialize("index", _index, 1, 0));
  PAR_CHECK(ar.Serialize("inf", _infinite, 1, false));
  PAR_CHECK(SerializeCameraEffect(ar, "act", _act, 1));
  return LSOK;
}

// ---- finding and creating ----------------------------------------------------------------

ParamEntryPtr FindCameraEffect(const char *name) {
  const char *key = name ? name : "";
  // One leading '@' is skipped, so "@name" and "name" find the same class. A null name is looked
  // up as an empty one.
  if (*key == '@') ++key;
  // The order is the priority: a mission's class hides one of the same name in the campaign, and
  // that one hides the main configuration's. A root without the class is passed over.
  ParamFile *roots[] = {&MissionConfig(), &CampaignConfig(), &Pars()};
  for (ParamFile *root : roots) {
    ParamEntryPtr effects = root->FindEntry("CfgCameraEffects");
    if (!effects || !effects->IsClass()) continue;
    ParamEntryPtr array = effects->FindEntry("Array");
    if (!array || !array->IsClass()) continue;
    ParamEntryPtr cls = array->FindEntry(key);
    if (cls && cls->IsClass()) return cls;
  }
  LogReportLine("Camera effect %s not found", key);
  return ParamEntryPtr();
}

Ref<CameraEffect> CreateCameraEffect(Object *object, const char *name, int position, bool infinite) {
  // A chain may name itself, or chains may name each other: the nesting is
  // bounded, and the innermost chain gets no effect.
  struct Depth {
    // Counted by an object so that every return below, early ones included, takes the count back.
    Depth() { ++GCameraEffectCreations; }
    ~Depth() { --GCameraEffectCreations; }
  } depth;
  // This call is already in the count, so exactly MaxCameraEffectNesting levels may be open at
  // once. The chain that asked for one more is left without a part and therefore counts as ended.
  if (GCameraEffectCreations > MaxCameraEffectNesting) return nullptr;
  position = CamEffectCheckedPosition(position);
  ParamEntryPtr cls = FindCameraEffect(name);
  if (!cls) FailedAssertion(CameraEffectSource::File, CameraEffectSource::LineNoEntry, CameraEffectSource::NoEntry);
  const int32_t type = (cls >> "type")->GetInt();
  const RString effectName(name ? name : "");
  Ref<CameraEffect> effect;
  switch (type) {
  case CameraEffect::TypeInterpolated:
    effect = new CameraEffectInterpolated(object, infinite, position, effectName);
    break;
  case CameraEffect::TypeStatic:
    effect = new CameraEffectStatic(object, position, infinite);
    break;
  case CameraEffect::TypeTracking:
    effect = new CameraEffectTracking(object, position, infinite);
    break;
  case CameraEffect::TypeChained:
    effect = new CameraEffectChained(object, infinite, position, effectName, cls);
    break;
  case CameraEffect::TypeInternal:
    effect = new CameraEffectInternal(object, position, infinite);
    break;
  // This type creates nothing and, unlike an unknown one, is not reported. Callers must be ready
  // for a null result.
  case 4:
    return nullptr;
  default:
    FailedCheck(CameraEffectSource::File, CameraEffectSource::LineUnknownType, CameraEffectSource::UnknownType);
    return nullptr;
  }
  // A step of zero length uses up no time but computes the first transform, so the effect can be
  // shown before its first real step.
  effect->Simulate(0);
  return effect;
}

Ref<CameraEffect> CreateCameraEffect(Object *object, const char *name, int position) {
  // Without a world the effect is finite.
  return CreateCameraEffect(object, name, position, GWorld && GWorld->GetMode() == 2);
}

Ref<CameraEffect> CreateCameraEffectFromArchive(ParamArchive &ar) {
  int32_t type = 0, position = 0;
  bool infinite = false;
  // Only the constructor arguments are read here, and any failed read gives null. The effects are
  // built without an object and, unlike in CreateCameraEffect, get no first step.
  if (ar.Serialize("type", type, 1, 0) != LSOK) return nullptr;
  if (ar.SerializeEnum("pos", position, 1, CamEffectPositionNames(), 0) != LSOK) return nullptr;
  if (ar.Serialize("infinite", infinite, 1, false) != LSOK) return nullptr;
  position = CamEffectCheckedPosition(position);
  RString name;
  switch (type) {
  case CameraEffect::TypeInterpolated:
    if (ar.Serialize("name", name, 1, RString()) != LSOK) return nullptr;
    return new CameraEffectInterpolated(nullptr, infinite, position, name);
  case CameraEffect::TypeStatic:
    return new CameraEffectStatic(nullptr, position, infinite);
  case CameraEffect::TypeTracking:
    return new CameraEffectTracking(nullptr, position, infinite);
  case CameraEffect::TypeInternal:
    return new CameraEffectInternal(nullptr, position, infinite);
  case CameraEffect::TypeChained: {
    if (ar.Serialize("name", name, 1, RString()) != LSOK) return nullptr;
    ParamEntryPtr cls = FindCameraEffect(name.Data());
    if (!cls) FailedAssertion(CameraEffectSource::File, CameraEffectSource::LineNoEntry, CameraEffectSource::NoEntry);
    // The constructor starts the first part of the chain; the chain's Serialize then loads the
    // saved part into the same member.
    return new CameraEffectChained(nullptr, infinite, position, name, cls);
  }
  default:
    FailedCheck(CameraEffectSource::File, CameraEffectSource::LineUnknownArchiveType, CameraEffectSource::UnknownType);
    return nullptr;
  }
}
