#pragma once
// The camera effect: something that takes the camera away from the player's
// object (a scripted camera, a fixed or tracking view, a view from inside an
// object, a chain of views). The world holds at most one, steps it every
// frame, asks it where the camera is and releases it once it has finished.
// The base is finished at once; the concrete kinds override the operations.
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Objects/object.hpp"

// The cinema-border flag: true at program start; the script command that
// shows the cinema border and the displays of missions and cutscenes set it,
// the construction camera clears it. The base overlay draws the border while
// it is set.
void SetCinemaBorderFlag(bool show);
bool GetCinemaBorderFlag();

class CameraEffect : public RemoveLLinks {
public:
  // The type numbers of the kinds that answer one.
  enum Type { TypeNone = 0, TypeInterpolated = 0, TypeStatic = 1, TypeTracking = 2, TypeChained = 3, TypeInternal = 5 };

  // The transform is left for the kinds to set.
  explicit CameraEffect(Object *object);
  ~CameraEffect() override;

  virtual void Simulate(float deltaT) {}
  virtual Matrix4P GetTransform() const { return _transform; }
  // Negative: the default field of view.
  virtual float GetFOV() const { return -1.0f; }
  virtual bool IsInside() const { return false; }
  // Runs while the world uses the effect: the world's own part.
  virtual void Prepare();
  // The cinema border (alpha 1) while the global flag is set.
  virtual void DrawOverlay();
  virtual bool IsTerminated() const { return true; }
  virtual int GetType() const { return TypeNone; }
  // Saving writes "type" (not when 0), then "obj" by object id and
  // "transform"; loading reads "obj" and "transform".
  [[nodiscard]] virtual LSError Serialize(ParamArchive &ar);

  Object *GetObject() const { return _object.GetLink(); }
  void SetObject(Object *object) { _object = object; }
  const Matrix4P &Transform() const { return _transform; }
  void SetTransform(const Matrix4P &transform) { _transform = transform; }
  int GetHUDEnabled() const { return _hudEnabled; }
  void SetHUDEnabled(int enabled) { _hudEnabled = enabled; }

protected:
  SoftLink<Object> _object;
  Matrix4P _transform;
  int _hudEnabled = 0;
};

// The camera effect of the kind a saved class names ("type", "pos",
// "infinite", then the kind's own keys), made for loading; null for a kind
// that is not saved or a read that failed. The camera effects of the
// effects layer (lib/CamEffects) define it.
Ref<CameraEffect> CreateCameraEffectFromArchive(ParamArchive &ar);

// The transfer of a counted camera effect in the nested class of the name:
// nothing below the minimum version; saving (and the second loading pass)
// runs the effect's Serialize in the class (nothing for null); the first
// loading pass makes the effect with CreateCameraEffectFromArchive (null for
// a missing class) and loads it. Effects nest (a chain holds its current
// effect): a nesting deeper than MaxCameraEffectNesting fails the transfer.
constexpr int MaxCameraEffectNesting = 16;
[[nodiscard]] LSError SerializeCameraEffect(ParamArchive &ar, const char *name, Ref<CameraEffect> &value,
                                            int32_t minVersion);
