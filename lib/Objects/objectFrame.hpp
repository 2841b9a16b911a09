#pragma once
// The placement of a world object: a 3x4 transform with two cached scale
// figures that let every consumer pick a cheap inverse and a safe bounding
// radius. _maxScale < 0 marks an orthogonal orientation whose columns share
// one length, _scale; otherwise the orientation is general (skewed or
// unevenly scaled), _scale is the root mean square column length and
// _maxScale bounds its largest stretch. Every setter is virtual, so a
// subclass that caches derived data sees each change of its frame.
#include "El/Math/math3dP.hpp"

class FrameBase {
public:
  FrameBase() = default;
  virtual ~FrameBase() = default;

  // Writes the position column.
  virtual const Vector3P &SetPosition(const Vector3P &position) {
    _transform.SetPosition(position);
    return position;
  }
  // Copies all 12 elements; general mode recomputes both figures,
  // orthogonal mode takes the direction column's length as _scale.
  virtual void SetTransform(const Matrix4P &transform);
  // Copies all 12 elements and enters general mode.
  virtual void SetTransformGeneral(const Matrix4P &transform);
  // Copies all 12 elements; an orthogonal frame stays orthogonal when the
  // columns are perpendicular and their lengths differ by at most 0.001,
  // else it enters general mode.
  virtual void SetTransformCheckOrthogonal(const Matrix4P &transform);
  // Orthonormal orientation keeping the direction; scale 1.
  virtual void SetOrient(const Vector3P &direction, const Vector3P &up);
  virtual void SetOrientation(const Matrix3P &orientation);
  virtual void SetOrientationGeneral(const Matrix3P &orientation);
  // Orientation s times identity.
  virtual void SetScale(float scale) {
    _transform.Orientation().SetScale(scale, scale, scale);
    _scale = scale;
    if (_maxScale >= 0) _maxScale = scale;
  }
  // The rigid scaled inverse in orthogonal mode, the general one otherwise.
  virtual void GetInvTransform(Matrix4P &out) const;

  const Matrix4P &Transform() const { return _transform; }
  const Vector3P &Position() const { return _transform.Position(); }
  const Matrix3P &Orientation() const { return _transform.Orientation(); }
  float Scale() const { return _scale; }
  float MaxScale() const { return _maxScale; }
  bool IsOrthogonalMode() const { return _maxScale < 0; }

protected:
  Matrix4P _transform = MIdentity;
  float _scale = 1.0f;
  float _maxScale = -1.0f;

private:
  // Both figures of general mode from the orientation.
  void RecalculateGeneral();
  // _scale of orthogonal mode: the direction column's length.
  void RecalculateOrthogonal();
};
