#pragma once
// The camera effects that take the player's camera for a while: a camera
// placed at a preset position around an object (once, or once and zooming
// to keep it framed), the object's own internal view, a key-framed path
// read from a model, and a chain of effects one after another. They are
// defined by name in "CfgCameraEffects" >> "Array" (of the mission's
// description, the campaign's, then the global configuration), made by
// CreateCameraEffect and held, stepped and saved by the world.
#include <memory>
#include <vector>

#include "El/Enum/enumNames.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Scene/interpolator.hpp"
#include "lib/World/cameraEffect.hpp"

namespace CameraEffectSource {
constexpr const char *File = "lib/camEffects";
constexpr int LineNoEntry = 402;
constexpr const char *NoEntry = "pEntry";
constexpr int LineUnknownType = 462;
constexpr int LineUnknownArchiveType = 517;
constexpr const char *UnknownType = "Unknown camera effect";
} // namespace CameraEffectSource

// The positions around the object, model space.
enum CamEffectPosition : int32_t {
  CamEffectTop,
  CamEffectLeft,
  CamEffectRight,
  CamEffectFront,
  CamEffectBack,
  CamEffectLeftFront,
  CamEffectRightFront,
  CamEffectLeftBack,
  CamEffectRightBack,
  CamEffectLeftTop,
  CamEffectRightTop,
  CamEffectFrontTop,
  CamEffectBackTop,
  CamEffectBottom,
  CamEffectPositionCount
};
// The names of the positions ("TOP" ... "BOTTOM") for scripts and saves.
const EnumNameEntry *CamEffectPositionNames();
// The unit direction of the position (the TOP one for a value out of range).
Vector3P CamEffectPreset(int position);

// An effect that ends after a time unless it is infinite.
class CameraEffectTimed : public CameraEffect {
public:
  CameraEffectTimed(Object *object, float timeToLive, bool infinite);
  // Counts the time to live down.
  void Simulate(float deltaT) override;
  bool IsTerminated() const override { return !_infinite && _timeToLive <= 0; }
  // The base's keys, "infinite" (written only when saving) and
  // "timeToLive".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  float GetTimeToLive() const { return _timeToLive; }
  bool IsInfinite() const { return _infinite; }

protected:
  float _timeToLive;
  bool _infinite;
};

// A camera fixed in the object's model space: at _position, looking along
// _direction, for 10 s. Not saved as a kind of its own: its type is
// TypeUnsaved, which CreateCameraEffectFromArchive refuses.
class CameraEffectFixed : public CameraEffectTimed {
public:
  static constexpr int TypeUnsaved = -1;
  CameraEffectFixed(Object *object, const Vector3P &position, const Vector3P &direction, bool infinite);
  // The timed step; then, with the object, the camera at the object's
  // transform x _position looks along its orientation x _direction.
  void Simulate(float deltaT) override;
  int GetType() const override { return TypeUnsaved; }
  // The timed keys, "position" and "direction".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  const Vector3P &GetPosition() const { return _position; }
  const Vector3P &GetDirection() const { return _direction; }

protected:
  Vector3P _position;
  Vector3P _direction;
};

// A fixed camera at the preset position times the camera distance, looking
// back at the object's origin.
class CameraEffectExternal : public CameraEffectFixed {
public:
  CameraEffectExternal(Object *object, int position, bool infinite);
};

// A fixed camera at the preset position times the camera distance, looking
// the object's way.
class CameraEffectAligned : public CameraEffectFixed {
public:
  CameraEffectAligned(Object *object, int position, bool infinite);
};

// A camera placed once at the preset position around the object (raised to
// the surface) that turns to keep looking at it, for 10 s.
class CameraEffectStatic : public CameraEffectTimed {
public:
  CameraEffectStatic(Object *object, int position, bool infinite);
  void Simulate(float deltaT) override;
  int GetType() const override { return TypeStatic; }
};

// A static camera that zooms to keep the object framed.
class CameraEffectTracking : public CameraEffectStatic {
public:
  using CameraEffectStatic::CameraEffectStatic;
  // clamp(0.7 x camera distance / distance to the object, 0.1, 0.7); 0.5
  // without the object.
  float GetFOV() const override;
  int GetType() const override { return TypeTracking; }
};

// The object's own internal view, for 2 s.
class CameraEffectInternal : public CameraEffectTimed {
public:
  CameraEffectInternal(Object *object, int position, bool infinite);
  void Simulate(float deltaT) override;
  // The object's transform while it exists.
  Matrix4P GetTransform() const override;
  bool IsInside() const override { return true; }
  // The world's part, then the object's own.
  void Prepare() override;
  // Once the object that ends the view is gone, or the time is up.
  bool IsTerminated() const override;
  int GetType() const override { return TypeInternal; }
  // The timed keys and "autoTerminate".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  bool _autoTerminate = false;
};

// A camera along a key-framed path: the points of the selections "camera"
// and "target" in the phases of the level of points of the model "file",
// timed by the phases' times x "duration" and scaled by "scale".
class CameraEffectInterpolated : public CameraEffectTimed {
public:
  CameraEffectInterpolated(Object *object, bool infinite, int position, const RString &name);
  void Simulate(float deltaT) override;
  int GetType() const override { return TypeInterpolated; }
  // The timed keys, "name" (written only when saving), "time" and
  // "hardTrack".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  const RString &GetName() const { return _name; }
  bool IsSpline() const { return _spline; }
  bool IsRelative() const { return _relative; }
  float GetTime() const { return _time; }
  bool IsHardTrack() const { return _hardTrack; }
  void SetHardTrack(bool on) { _hardTrack = on; }
  const std::vector<float> &GetKeyTimes() const { return _times; }
  const std::vector<Matrix4P> &GetCameraKeys() const { return _cameraKeys; }
  const std::vector<Matrix4P> &GetTargetKeys() const { return _targetKeys; }

private:
  // The keys of the path model; false (with its message) when it has none.
  bool LoadPath(const ParamEntryPtr &cls, int position);
  // Two linear keys at 0 and the duration: camera at the origin, target
  // ahead.
  void SetStillPath(float duration);
  void InstallInterpolators(bool spline);

  RString _name;
  std::unique_ptr<M4Function> _cameraInterpolator;
  std::unique_ptr<M4Function> _targetInterpolator;
  std::vector<Matrix4P> _cameraKeys;
  std::vector<Matrix4P> _targetKeys;
  std::vector<float> _times;
  bool _hardTrack = true;
  bool _spline = false;
  bool _relative = false;
  float _time = 0;
};

// Effects of the class's "chain" one after another.
class CameraEffectChained : public CameraEffect {
public:
  CameraEffectChained(Object *object, bool infinite, int position, const RString &name, const ParamEntryPtr &cls);
  // Steps the current effect; once it has ended the next entry starts.
  void Simulate(float deltaT) override;
  // The current effect's; the identity without one.
  Matrix4P GetTransform() const override;
  // Without a current effect, or (unless infinite) once it has ended.
  bool IsTerminated() const override;
  int GetType() const override { return TypeChained; }
  // The base's keys, "name" (written only when saving), "cPos" (not
  // written for "TOP"), "index", "inf" and the current effect "act".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // The entry i of "chain" becomes the current effect (none for an index
  // outside the chain).
  void SetIndex(int index);
  int GetIndex() const { return _index; }
  CameraEffect *GetCurrent() const { return _act; }
  int GetPosition() const { return _cPos; }

private:
  // The number of entries of "chain".
  int ChainSize() const;

  RString _name;
  ParamEntryPtr _class;
  int32_t _cPos = CamEffectTop;
  Ref<CameraEffect> _act;
  int32_t _index = 0;
  bool _infinite = false;
};

// The class "CfgCameraEffects" >> "Array" >> name (a leading '@' removed)
// of the mission's description, else the campaign's, else the global
// configuration; empty (after the warning "Camera effect %s not found")
// when none holds it.
ParamEntryPtr FindCameraEffect(const char *name);

// The effect of the named class by its "type" (0 interpolated, 1 static, 2
// tracking, 3 chained, 5 internal; 4 none; others none with "Unknown
// camera effect"), stepped once with 0; null for none. Chains that start
// chains nest at most MaxCameraEffectNesting deep: deeper gives none.
Ref<CameraEffect> CreateCameraEffect(Object *object, const char *name, int position, bool infinite);
// Infinite while the world's mode is 2.
Ref<CameraEffect> CreateCameraEffect(Object *object, const char *name, int position);
