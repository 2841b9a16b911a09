#pragma once
// Script cameras: entities through which the world can be viewed. Scripts
// give a camera a position, a target, a field of view and a focus, either
// at once ("set") or staged ("prepare"), and commit them over a time; the
// camera then moves, turns and zooms towards the committed values. The
// same camera can be flown by hand (manual mode). CameraHolder is the base
// that keeps the given parameters; CameraVehicle (cameraVehicle.hpp) is the
// script camera proper and CameraContruct (cameraConstruct.hpp) the
// construction camera.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Types/gameTime.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Entities/entity.hpp"

extern const ObjectClassToken CameraHolderClassToken;

// Times of the game clock, in milliseconds, as the cameras keep them.
namespace CameraTime {
// "Never": the end of a transition that is not running.
constexpr int32_t Largest = Time::NeverMs;
// "Long ago": reached by any game time.
constexpr int32_t SmallestButOne = Time::EarliestMs;
// now + seconds x 1000, rounded (Time::AddSeconds): a script's time that
// is not a number, or beyond the clock's range, gives its ends.
inline int32_t After(int32_t now, float seconds) { return Time(now).AddSeconds(seconds).Ms(); }
// The seconds from now until the time (negative once it has passed).
inline float SecondsUntil(int32_t time, int32_t now) { return Time(time).SecondsSince(Time(now)); }
} // namespace CameraTime

// Where a camera looks: an object, which counts while it exists, else a
// position, which counts when its squared length exceeds 0.5.
struct CameraTarget {
  SoftLink<Object> _target;
  Vector3P _pos{0, 0, 0};

  Object *GetObject() const { return _target.GetLink(); }
  bool HasObject() const { return _target.NotNull(); }
  // The object's position, else the stored position.
  Vector3P GetPoint() const;
  // Neither an object nor a position.
  bool IsEmpty() const { return !HasObject() && _pos.SquareSize() <= 0.5f; }
  void SetPosition(const Vector3P &position);
  void SetObject(Object *object);
  void Clear() { SetPosition(VZero); }
  // "target" (a reference, resolved in the second pass) and "pos".
  [[nodiscard]] LSError Serialize(ParamArchive &ar);
};

class CameraHolder : public Entity {
public:
  // One set of camera parameters; the target is not saved.
  struct Pars : public SerializeClass {
    Vector3P _camPos{0, 0, 0};
    float _camFov = 0.7f;
    float _camFovMin = 0, _camFovMax = 0;
    float _camFocusDistance = -1;
    float _camFocusBlur = 1;
    CameraTarget _target;
    [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  };
  // Which parameters of a Pars have been given; the target flag is not
  // saved.
  struct Set : public SerializeClass {
    bool _camPos = false;
    bool _camFov = false;
    bool _camFovMinMax = false;
    bool _target = false;
    bool _focus = false;
    [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  };

  // The type's model, the landscape's next vehicle id.
  explicit CameraHolder(EntityType *type);

  size_t GetClassSize() const override { return sizeof(CameraHolder); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  // The entity's state, then "manual", "setPars", "preparedPars", "set"
  // and "prep".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // ---- the script commands, in slot order ----
  virtual void SetPos(const Vector3P &position);
  // The fov and its flag, then the range (fov, fov).
  virtual void SetFov(float fov);
  virtual void SetFovRange(float minFov, float maxFov);
  virtual void SetFocus(float distance, float blur);
  virtual void SetTarget(const Vector3P &position);
  virtual void SetTarget(Object *object);
  virtual void PreparePos(const Vector3P &position);
  virtual void PrepareFov(float fov);
  virtual void PrepareFovRange(float minFov, float maxFov);
  virtual void PrepareFocus(float distance, float blur);
  virtual void PrepareTarget(const Vector3P &position);
  virtual void PrepareTarget(Object *object);
  // "manual on" and "manual off" (ignoring ASCII case); other texts do
  // nothing.
  virtual void Command(const char *text);
  // Starts moving towards the set parameters over the seconds.
  virtual void Commit(float seconds) = 0;
  // The prepared parameters become the set ones, then Commit.
  virtual void CommitPrepared(float seconds) = 0;
  // Starts loading what the view of the prepared parameters needs; nothing
  // here.
  virtual void Preload(float seconds) {}
  // Kept in radians; it has no effect on the camera.
  virtual void SetAngle(float degrees);
  virtual void SetManual(bool manual) { _manual = manual; }
  virtual bool IsManual() const { return _manual; }
  virtual bool IsCommitted() const { return true; }
  virtual bool IsPreloaded() const { return true; }

  // ---- state ----
  float GetAngle() const { return _angle; }
  const Pars &GetSetPars() const { return _setPars; }
  const Set &GetSetFlags() const { return _set; }
  const Pars &GetPreparedPars() const { return _preparedPars; }
  const Set &GetPreparedFlags() const { return _prep; }

protected:
  // The prepared parameters whose flags are raised are copied to the set
  // ones (raising the set flags, clearing the prepared ones) in the order
  // position, fov, then the rest as the derived camera lists them.
  void CopyPreparedPosition();
  void CopyPreparedFov();
  void CopyPreparedTarget();
  void CopyPreparedFovRange();
  void CopyPreparedFocus();

  bool _manual = false;
  float _angle = 0;
  Pars _setPars;
  Set _set;
  Pars _preparedPars;
  Set _prep;
};

// The camera holder of an object; null for any other object.
CameraHolder *AsCameraHolder(Object *object);

// The height of the ground or sea surface under a point (0 without a
// landscape): what the cameras keep their height above.
float CameraSurfaceY(float x, float z);
