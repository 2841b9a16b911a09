// The scene's draw list: the reused entries of the objects, proxies,
// instance ranges and simple objects to draw this frame.
#include "lib/Objects/object.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/scene.hpp"

SortObject::SortObject() = default;
SortObject::~SortObject() = default;

Vector3P SortObject::WorldPosition(const Camera &camera) const {
  const Vector3P &p = _transform.matrix.Position();
  return _transform.cameraRelative ? camera.Transform().FastTransform(p) : p;
}
