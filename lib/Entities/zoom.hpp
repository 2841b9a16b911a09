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
  // One zoom step of the time step (seconds) for the viewed object and
  // the view definition of its crew position (null for a person's own
  // view): reads the zoom actions, moves the zoom level and the wanted
  // field of view, runs a person's zoom latches and moves the current
  // field of view towards the wanted one by at most a factor 8 per second.
  // A record whose current field of view is not above 0 starts from the
  // initial one.
  void Update(float deltaT, Object *viewed, const ViewPars *view);

  float _camFOV = 0.0f;
  float _camFOVLast = 0.0f;
  float _camFOVWanted = 0.0f;
  // The temporary zoom ("LockTarget" held), set by the player control
  // before every step.
  bool _temporary = false;
};

// The field of view kept within the limits of the world's camera kind: the
// view definition's limits, else the viewed object's. While the camera
// switches between the first-person and the optics view of a person that
// blends the two without an optics model, the limits of both kinds are
// mixed by the switch's progress.
float LimitFieldOfView(float fov, const Object *viewed, const ViewPars *view);
// The initial field of view of the camera kind: the view definition's,
// else the viewed object's; 0 without either.
float GetInitialFieldOfView(const ViewPars *view, const Object *viewed, int cameraKind);

inline LSError Zoom::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.Serialize("fovWanted", _camFOVWanted, 1, 0.5f), "ar.Serialize(\"fovWanted\",_camFOVWanted,1,0.5f)");
  if (ar.IsLoading() && ar.GetPass() == 1) _camFOVLast = _camFOV = _camFOVWanted;
  return LSOK;
}
