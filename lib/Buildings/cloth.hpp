#pragma once
// A small mass-spring cloth for waving flags: a rectangular grid of points
// whose first column is pinned to the pole's transform, pulled by gravity,
// held together by springs between neighbours, damped, and blown by the
// wind against each point's normal. One set of coefficients, read once per
// flag type from "CfgCloth" >> "flag", serves every flag. The grid lives in
// world space; its flag steps it once per frame with the pole's transform
// and speed and reads positions and normals back to bend its fabric.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"

// The coefficients of a cloth and the model-space rectangle of its fabric.
class ClothParams {
public:
  // The largest cloth that is made: grids of more points are refused.
  static constexpr int64_t MaxPoints = 65536;

  // Reads "stepSize", "stretchCoef", "fricCoef", "windCoef", "gravCoef",
  // "rowPoints" and "colPoints" of the class; the rectangle goes back to
  // offset (0, 0) and size (0.5, 0.5).
  void Load(const ParamEntry &cls);
  void SetRectangle(float offsetX, float offsetY, float sizeX, float sizeY);

  // Whether a cloth of these parameters can be stepped: a positive finite
  // substep (otherwise the substep loop never ends), at least 2 columns
  // and 2 rows (the spacing divides by one less) and at most MaxPoints
  // points. Flags of other parameters are drawn undeformed.
  bool CanMakeCloth() const;

  int32_t colPoints = 0;
  int32_t rowPoints = 0;
  float stepSize = 0;
  float stretchCoef = 0;
  float fricCoef = 0;
  float windCoef = 0;
  float gravCoef = 0;
  float offsetX = 0, offsetY = 0;
  float sizeX = 0.5f, sizeY = 0.5f;
};

// One point of the cloth, in world space.
struct ClothPoint {
  Vector3P position{0, 0, 0};
  Vector3P velocity{0, 0, 0};
  Vector3P normal{0, 0, 0};
};

// The cloth of one flag.
class ClothGrid {
public:
  // Force accumulators up to this many points live on the stack.
  static constexpr int LocalPoints = 4096;
  // 1/|d| taken for (nearly) coincident neighbours.
  static constexpr float CoincidentInvSize = 999.99994f;

  // Drops the points and makes columns x rows zeroed ones; a size that is
  // not positive or exceeds ClothParams::MaxPoints leaves no points.
  void Resize(int columns, int rows);
  // Every point on the fabric rectangle transformed by M, with the speed
  // and the normal M's first axis; M and speed become the last ones.
  void Place(const ClothParams &params, const Matrix4P &transform, const Vector3P &speed);
  // Resize to the parameters' grid, then Place at rest.
  void Init(const ClothParams &params, const Matrix4P &transform);
  // The point nearest to (u, v) in [0, 1] x [0, 1] of the grid (clamped).
  const Vector3P &PositionAt(float u, float v) const;
  const Vector3P &NormalAt(float u, float v) const;
  // One frame: substeps of at most stepSize over deltaT (precision 0),
  // half of it (1) or one substep (2 and above). A pole not nearer the
  // camera than the view distance only places the cloth rigidly; so does a
  // grid the parameters cannot step.
  void Simulate(const ClothParams &params, const Matrix4P &transform, const Vector3P &speed, float deltaT,
                const Vector3P &wind, int precision);

  int Columns() const { return _columns; }
  int Rows() const { return _rows; }
  int Index(int c, int r) const { return c + r * _columns; }
  ClothPoint &Point(int c, int r) { return _points[Index(c, r)]; }
  const ClothPoint &Point(int c, int r) const { return _points[Index(c, r)]; }
  int NPoints() const { return _points.Size(); }
  const Vector3P &LastSpeed() const { return _lastSpeed; }
  const Matrix4P &LastTransform() const { return _lastTransform; }

private:
  int PointIndexAt(float u, float v) const;
  float SpacingX(const ClothParams &params) const;
  float SpacingY(const ClothParams &params) const;
  // Keeps each row's neighbours between 0.9 and 1.1 column spacings and
  // every point within 10 m/s of the pole speed.
  void ApplyRowConstraints(float dx, const Vector3P &poleSpeed);
  void AddSprings(const ClothParams &params, float dx, float dy, Vector3P *force) const;
  void ComputeNormals();

  AutoArray<ClothPoint> _points;
  int _columns = 0, _rows = 0;
  Vector3P _lastSpeed{0, 0, 0};
  Matrix4P _lastTransform = MIdentity;
};
