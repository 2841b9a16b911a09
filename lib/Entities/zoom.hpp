#pragma once
// The field-of-view zoom of a view (a crew position's optics, a person's
// own view): the current field of view, the level the held zoom actions
// move, the field of view the camera moves towards and the temporary zoom
// flag. Saved as one entry, the wanted field of view.
#include "El/ParamArchive/paramArchive.hpp"
#include "lib/Entities/viewPars.hpp"

class Object;

class Zoom : public SerializeClass {
public:
  Zoom() = default;
  ~Zoom() override = default;
  // Starts at the view's initial field of view.
  explicit Zoom(const ViewPars &view) { Init(view); }
  void Init(const ViewPars &view) { Init(view._initFov); }
  // All three fields of view at the value.
  void Init(float fov) { _camFOV = _camFOVLast = _camFOVWanted = fov; }
  // The field of view the zoom stands at.
  float GetFov() const { return _camFOV; }
  // "fovWanted" (default 0.5); loading (pass 1) puts the current and the
  // last field of view at the loaded one.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // Marks the zoom to zoom in: the temporary zoom that the next step
  // honours (a crew seat's target lock without a lockable muzzle).
  void MarkZoomIn() { _temporary = true; }
  // One zoom step of the time step for the viewed object and its view
  // definition (may be null); this form records the call and whether the
  // temporary zoom was on.
  void Update(float deltaT, const Object *viewed, const ViewPars *view) {
    ++_updates;
    _lastUpdateTemporary = _temporary;
  }

  float _camFOV = 0.0f;
  float _camFOVLast = 0.0f;
  float _camFOVWanted = 0.0f;
  bool _temporary = false;
  int _updates = 0;
  bool _lastUpdateTemporary = false;
};

inline LSError Zoom::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.Serialize("fovWanted", _camFOVWanted, 1, 0.5f), "ar.Serialize(\"fovWanted\",_camFOVWanted,1,0.5f)");
  if (ar.IsLoading() && ar.GetPass() == 1) _camFOVLast = _camFOV = _camFOVWanted;
  return LSOK;
}
