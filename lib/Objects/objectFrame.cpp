/*
 * Keeps the cached scales in step with the orientation: each setter writes the transform first and
 * then refreshes the figures from it. The sign of _maxScale selects the mode, and GetInvTransform
 * picks its inverse by it. RecalculateGeneral leaves _maxScale at zero or above, so calling it
 * also switches an orthogonal frame to general mode, and no setter switches back.
 */
#include "lib/Objects/objectFrame.hpp"

#include <cmath>

void FrameBase::RecalculateGeneral() {
  float average, maxBound;
  _transform.Orientation().ColumnSizes2(average, maxBound);
  _scale = std::sqrt(average);
  _maxScale = std::sqrt(maxBound);
}

void FrameBase::RecalculateOrthogonal() {
  // Only one column is measured, which suffices while all three share a length. A vanishing
  // direction gives scale 0.
  float size2 = _transform.Direction().SquareSize();
  _scale = size2 <= SmallestNormalFloat ? 0.0f : std::sqrt(size2);
}

void FrameBase::SetTransform(const Matrix4P &transform) {
  _transform = transform;
  if (_maxScale >= 0)
    RecalculateGeneral();
  else
    RecalculateOrthogonal();
}

void FrameBase::SetTransformGeneral(const Matrix4P &transform) {
  _transform = transform;
  RecalculateGeneral();
}

void FrameBase::SetTransformCheckOrthogonal(const Matrix4P &transform) {
  _transform = transform;
  if (_maxScale < 0) {
    constexpr float Tolerance = 0.001f;
    const Matrix3P &m = _transform.Orientation();
    if (m.IsOrthogonal()) {
      float a = m.DirectionAside().Size(), u = m.DirectionUp().Size(), d = m.Direction().Size();
      // All three pairs are compared: lengths 1, 1.0008 and 0.9993 pass the first two tests but
      // differ by 0.0015 in the last, so the frame becomes general.
      if (std::fabs(a - u) <= Tolerance && std::fabs(a - d) <= Tolerance && std::fabs(u - d) <= Tolerance) {
        _scale = d;
        return;
      }
    }
  }
  RecalculateGeneral();
}

void FrameBase::SetOrient(const Vector3P &direction, const Vector3P &up) {
  _transform.Orientation().SetDirectionAndUp(direction, up);
  // The direction is kept as given, not its normalised copy.
  _transform.SetDirection(direction);
  _scale = 1.0f;
  if (_maxScale >= 0) _maxScale = 1.0f;
}

void FrameBase::SetOrientation(const Matrix3P &orientation) {
  _transform.SetOrientation(orientation);
  if (_maxScale >= 0)
    RecalculateGeneral();
  else
    RecalculateOrthogonal();
}

void FrameBase::SetOrientationGeneral(const Matrix3P &orientation) {
  _transform.SetOrientation(orientation);
  RecalculateGeneral();
}

void FrameBase::GetInvTransform(Matrix4P &out) const {
  if (_maxScale < 0)
    out.SetInverseScaled(_transform);
  else
    out.SetInverseGeneral(_transform);
}
