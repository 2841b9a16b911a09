#pragma once
// A 3D control object that flies between a front and a back place: a
// double click starts the flight from the place where it rests to the other
// one along a spline through three key frames, bent so that the path keeps
// sideways close to the back place and in depth close to the front one.
// While it flies, drags are ignored; resting at the back, a drag moves the
// back place.
#include <cstdint>
#include <memory>

#include "El/Math/math3dP.hpp"
#include "lib/Ui/controlObject.hpp"

class InterpolatorSpline;
class ParamEntry;
class ParamArchive;

class ControlObjectWithZoom : public ControlObject {
public:
  static constexpr int32_t TypeNumber = 81;

  // The object of its resource class, then "positionBack" (or "xBack",
  // "yBack", "zBack"), "inBack", "enableZoom" and "zoomDuration" (seconds);
  // extraFlag sets the extra special flag of its drawing (the factory
  // passes true). Resting at the back, the frame is placed there.
  ControlObjectWithZoom(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, bool extraFlag,
                        int32_t type = TypeNumber);
  ~ControlObjectWithZoom() override;

  // Starts a flight when the object rests where expected says (true: at
  // the back); a running flight restarts. A flight of no duration ends at
  // once at the other place.
  virtual void StartZoom(bool expected);
  // Advances a running flight; at its end the object rests at the other
  // place.
  void UpdateUI() override;
  void OnLButtonDblClick(float x, float y) override;
  void OnMouseMove(float x, float y, bool active) override;

  // "inBack", "position" and "positionBack", the depths stored halved (in
  // place of the world object's transfer); a loaded object is placed at its
  // resting place.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  const Vector3P &GetPositionBack() const { return _positionBack; }
  bool IsInBack() const { return _inBack; }
  bool IsZooming() const { return _zooming; }
  bool IsZoomEnabled() const { return _enableZoom; }
  float GetZoomDuration() const { return _zoomDuration; }
  // The key frames of the last flight (only their positions are set).
  const Matrix4P &GetKeyFrame(int index) const { return _keyFrames[index]; }
  const InterpolatorSpline *GetSpline() const { return _spline.get(); }

protected:
  // The zoom object with a control face of its own.
  ControlObjectWithZoom(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, bool extraFlag,
                        std::unique_ptr<Interface> face);

  // The place the object rests at now.
  const Vector3P &RestingPosition() const { return _inBack ? _positionBack : _position; }

  Vector3P _positionBack{0, 0, 0};
  bool _inBack = false;
  bool _zooming = false;
  bool _enableZoom = true;
  float _zoomDuration = 1.0f;
  int32_t _zoomStart = 0;
  Matrix4P _keyFrames[3] = {MIdentity, MIdentity, MIdentity};
  float _keyTimes[3] = {0, 0, 0};
  std::unique_ptr<InterpolatorSpline> _spline;
};
