// The zoom flight of a 3D control object and its archive transfer.
#include "lib/Ui/controlObjectWithZoom.hpp"

#include <utility>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Scene/interpolator.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/World/glob.hpp"

// Moves a 3D control object between its front and back place and saves both places. StartZoom sets
// the key frames, the spline and the start time. Each UpdateUI call then places the object by the
// interface clock, so a flight advances only while UpdateUI is called. _inBack names the place the
// flight started from until the flight ends, and dragging, restarting and loading all choose their
// place by it.
ControlObjectWithZoom::ControlObjectWithZoom(ControlsContainer *parent, int32_t idc, const ParamEntry &cls,
                                             bool extraFlag, int32_t type)
    : ControlObjectWithZoom(parent, idc, cls, extraFlag, std::make_unique<Interface>(this, type, idc)) {}

ControlObjectWithZoom::ControlObjectWithZoom(ControlsContainer *parent, int32_t idc, const ParamEntry &cls,
                                             bool extraFlag, std::unique_ptr<Interface> face)
    : ControlObject(parent, idc, cls, std::move(face)) {
  _positionBack = ReadPosition(cls, "positionBack", "xBack", "yBack", "zBack");
  // A missing entry, or one that is an array, leaves the member at its initial value.
  if (ParamEntryPtr entry = ControlValueEntry(cls, "inBack"); entry && !entry->IsArray()) _inBack = entry->GetBool();
  if (ParamEntryPtr entry = ControlValueEntry(cls, "enableZoom"); entry && !entry->IsArray())
    _enableZoom = entry->GetBool();
  _zoomDuration = ControlReadFloat(cls, "zoomDuration", _zoomDuration);
  SetExtraSpecialFlag(extraFlag);
  if (_inBack) SetPosition(_positionBack);
}

ControlObjectWithZoom::~ControlObjectWithZoom() = default;

// During a flight _inBack still holds the starting side, so a restart takes the object back to
// that place and runs the full duration again.
void ControlObjectWithZoom::StartZoom(bool expected) {
  if (_inBack != expected) return;
  _spline.reset();
  // Three coinciding key times make no spline: the flight is over at once.
  if (!(_zoomDuration > 0)) {
    _zooming = false;
    _inBack = !_inBack;
    SetPosition(RestingPosition());
    return;
  }
  _zooming = true;
  _zoomStart = Glob().uiTime;
  _keyTimes[0] = 0, _keyTimes[1] = _zoomDuration * 0.5f, _keyTimes[2] = _zoomDuration;
  _keyFrames[0].SetPosition(RestingPosition());
  // The target is the place RestingPosition did not give for key 0.
  _keyFrames[2].SetPosition(_inBack ? _position : _positionBack);
  // Closer to the back place sideways, closer to the front one in depth:
  // the path bends.
  _keyFrames[1].SetPosition(Vector3P(0.33f * _position.X() + 0.67f * _positionBack.X(),
                                     0.33f * _position.Y() + 0.67f * _positionBack.Y(),
                                     0.67f * _position.Z() + 0.33f * _positionBack.Z()));
  _spline = std::make_unique<InterpolatorSpline>(_keyFrames, _keyTimes, 3);
}

void ControlObjectWithZoom::UpdateUI() {
  if (!_zooming) return;
  // Unsigned: a wrap of the 32-bit interface clock gives the true time.
  const uint32_t elapsed = uint32_t(Glob().uiTime) - uint32_t(_zoomStart);
  float t = float(elapsed) * 0.001f;
  const bool ended = t >= _keyTimes[2];
  if (ended) {
    _zooming = false;
    _inBack = !_inBack;
    // A late call must not run past the last key: with a duration of 1 s and 1040 ms elapsed, t
    // becomes 1 and the object lands on the target.
    t = _keyTimes[2];
  }
  if (_spline) SetPosition(_spline->Evaluate(t).Position());
  if (ended) _spline.reset();
}

void ControlObjectWithZoom::OnLButtonDblClick(float x, float y) {
  if (_enableZoom) StartZoom(_inBack);
}

void ControlObjectWithZoom::OnMouseMove(float x, float y, bool active) {
  if (_zooming || !_moving) return;
  // A reference, so the drag is stored in the place the object rests at and the other place keeps
  // its value.
  Vector3P &current = _inBack ? _positionBack : _position;
  current = DragTo(x, y, current);
  SetPosition(current);
}

LSError ControlObjectWithZoom::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.Serialize("inBack", _inBack, 1));
  // The archive keeps the depths of the resource classes.
  Vector3P position(_position.X(), _position.Y(), _position.Z() * UIDepthFactor);
  // The scaling is done on local copies, so saving leaves the members as they are; loading divides
  // by the same factor.
  Vector3P positionBack(_positionBack.X(), _positionBack.Y(), _positionBack.Z() * UIDepthFactor);
  PAR_CHECK(::Serialize(ar, "position", position, 1));
  PAR_CHECK(::Serialize(ar, "positionBack", positionBack, 1));
  if (ar.IsLoading()) {
    _position = Vector3P(position.X(), position.Y(), position.Z() / UIDepthFactor);
    _positionBack = Vector3P(positionBack.X(), positionBack.Y(), positionBack.Z() / UIDepthFactor);
    SetPosition(RestingPosition());
  }
  return LSOK;
}
