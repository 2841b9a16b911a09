#pragma once
// The field-of-view zoom of a view (a crew position's optics, a person's
// own view) in its least form: the field of view it starts from, taken from
// the view definition, and an empty saved record.
#include "El/ParamArchive/paramArchive.hpp"
#include "lib/Entities/viewPars.hpp"

class Zoom : public SerializeClass {
public:
  Zoom() = default;
  // Starts at the view's initial field of view.
  explicit Zoom(const ViewPars &view) { Init(view); }
  void Init(const ViewPars &view) { _fov = view._initFov; }
  // The field of view the zoom stands at.
  float GetFov() const { return _fov; }
  // Saved as a subclass of its own; nothing of it is kept yet.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return LSOK; }

private:
  float _fov = 0.0f;
};
