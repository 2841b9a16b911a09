#include "lib/Buildings/cloth.hpp"

#include <cfloat>
#include <cmath>
#include <memory>

#include "El/Common/perfLog.hpp"
#include "lib/Entities/entity.hpp"

namespace {

// One spring direction: from (c, r) to (c + dc, r + dr), with its weight.
struct ClothSpring {
  int dc, dr;
  float weight;
};
constexpr ClothSpring ClothSprings[] = {{1, 0, 1.0f}, {0, 1, 1.0f}, {1, 1, 0.5f}, {1, -1, 0.5f}};

constexpr float ClothGravity = -9.8066f;
// Squared lengths at or below this count as zero.
constexpr float ClothTiny2 = 1e-6f;

int ClothRoundIndex(float value, int last) {
  // Not a number and negative values give the first index.
  if (!(value > 0)) return 0;
  if (value >= float(last)) return last;
  return int(std::nearbyint(value));
}

} // namespace

// ---- parameters ----

void ClothParams::Load(const ParamEntry &cls) {
  stepSize = (cls >> "stepSize")->GetFloat();
  stretchCoef = (cls >> "stretchCoef")->GetFloat();
  fricCoef = (cls >> "fricCoef")->GetFloat();
  windCoef = (cls >> "windCoef")->GetFloat();
  gravCoef = (cls >> "gravCoef")->GetFloat();
  rowPoints = (cls >> "rowPoints")->GetInt();
  colPoints = (cls >> "colPoints")->GetInt();
  SetRectangle(0, 0, 0.5f, 0.5f);
}

void ClothParams::SetRectangle(float x, float y, float w, float h) {
  offsetX = x;
  offsetY = y;
  sizeX = w;
  sizeY = h;
}

bool ClothParams::CanMakeCloth() const {
  if (!(stepSize > 0) || !std::isfinite(stepSize)) return false;
  if (colPoints < 2 || rowPoints < 2) return false;
  return int64_t(colPoints) * int64_t(rowPoints) <= MaxPoints;
}

// ---- grid ----

void ClothGrid::Resize(int columns, int rows) {
  _points.Clear();
  _columns = _rows = 0;
  if (columns <= 0 || rows <= 0 || int64_t(columns) * int64_t(rows) > ClothParams::MaxPoints) return;
  _columns = columns;
  _rows = rows;
  _points.Resize(columns * rows);
  for (ClothPoint &point : _points) point = ClothPoint();
}

float ClothGrid::SpacingX(const ClothParams &params) const {
  return _columns > 1 ? params.sizeX / float(_columns - 1) : 0.0f;
}

float ClothGrid::SpacingY(const ClothParams &params) const {
  return _rows > 1 ? params.sizeY / float(_rows - 1) : 0.0f;
}

void ClothGrid::Place(const ClothParams &params, const Matrix4P &transform, const Vector3P &speed) {
  const float dx = SpacingX(params), dy = SpacingY(params);
  const Vector3P normal = transform.Rotate(VAside);
  for (int r = 0; r < _rows; ++r)
    for (int c = 0; c < _columns; ++c) {
      ClothPoint &point = Point(c, r);
      point.position = transform.FastTransform(Vector3P(params.offsetX + float(c) * dx, params.offsetY + float(r) * dy, 0));
      point.velocity = speed;
      point.normal = normal;
    }
  _lastTransform = transform;
  _lastSpeed = speed;
}

void ClothGrid::Init(const ClothParams &params, const Matrix4P &transform) {
  Resize(params.colPoints, params.rowPoints);
  Place(params, transform, VZero);
}

int ClothGrid::PointIndexAt(float u, float v) const {
  const int c = ClothRoundIndex(float(_columns - 1) * u, _columns - 1);
  const int r = ClothRoundIndex(float(_rows - 1) * v, _rows - 1);
  return Index(c, r);
}

const Vector3P &ClothGrid::PositionAt(float u, float v) const {
  if (_points.Size() == 0) return VZero;
  return _points[PointIndexAt(u, v)].position;
}

const Vector3P &ClothGrid::NormalAt(float u, float v) const {
  if (_points.Size() == 0) return VUp;
  return _points[PointIndexAt(u, v)].normal;
}

void ClothGrid::ApplyRowConstraints(float dx, const Vector3P &poleSpeed) {
  const float longest = 1.1f * dx, shortest = 0.9f * dx;
  for (int r = 0; r < _rows; ++r)
    for (int c = 1; c < _columns; ++c) {
      const Vector3P &previous = Point(c - 1, r).position;
      ClothPoint &point = Point(c, r);
      const Vector3P d = point.position - previous;
      const float d2 = d.SquareSize();
      if (d2 > longest * longest)
        point.position = previous + d * (longest * InvSqrt(d2));
      else if (d2 < shortest * shortest)
        point.position = previous + d * (shortest * InvSqrt(d2));
      const Vector3P relative = point.velocity - poleSpeed;
      const float v2 = relative.SquareSize();
      if (v2 > 100.0f) point.velocity = poleSpeed + relative * (10.0f * InvSqrt(v2));
    }
}

void ClothGrid::AddSprings(const ClothParams &params, float dx, float dy, Vector3P *force) const {
  float rest[4];
  for (int k = 0; k < 4; ++k) {
    const float x = float(ClothSprings[k].dc) * dx, y = float(ClothSprings[k].dr) * dy;
    rest[k] = std::sqrt(x * x + y * y);
  }
  for (int r = 0; r < _rows; ++r)
    for (int c = 0; c < _columns; ++c) {
      const int pi = Index(c, r);
      const ClothPoint &p = _points[pi];
      for (int k = 0; k < 4; ++k) {
        const int qc = c + ClothSprings[k].dc, qr = r + ClothSprings[k].dr;
        if (qc < 0 || qc >= _columns || qr < 0 || qr >= _rows) continue;
        const int qi = Index(qc, qr);
        const ClothPoint &q = _points[qi];
        const float weight = ClothSprings[k].weight;
        const Vector3P d = q.position - p.position;
        const float d2 = d.SquareSize();
        const float inv = d2 <= ClothTiny2 ? CoincidentInvSize : InvSqrt(d2);
        const float limit = 20.0f * rest[k];
        float extension = d2 * inv - rest[k];
        if (extension < -limit) extension = -limit;
        if (extension > limit) extension = limit;
        const float k2 = weight * params.stretchCoef * extension * inv;
        const Vector3P f = d * k2 + (q.velocity - p.velocity) * (weight * params.fricCoef);
        force[pi] += f;
        force[qi] -= f;
      }
    }
}

void ClothGrid::ComputeNormals() {
  for (int r = 0; r < _rows; ++r)
    for (int c = 0; c < _columns; ++c) {
      const int left = c > 0 ? c - 1 : c, right = c + 1 < _columns ? c + 1 : c;
      const int below = r > 0 ? r - 1 : r, above = r + 1 < _rows ? r + 1 : r;
      const Vector3P a = Point(left, r).position - Point(right, r).position;
      const Vector3P b = Point(c, above).position - Point(c, below).position;
      const Vector3P n = a.CrossProduct(b);
      const float n2 = n.SquareSize();
      Point(c, r).normal = n2 <= ClothTiny2 ? VUp : n * InvSqrt(n2);
    }
}

void ClothGrid::Simulate(const ClothParams &params, const Matrix4P &transform, const Vector3P &speed, float deltaT,
                         const Vector3P &wind, int precision) {
  static PerfCounter profile("clothsim", "other", &GTimingCounters());
  ProfileScope scope(&profile, profile.IsEnabled());

  if (!Entity::IsInRangeOfCamera(transform.Position(), FLT_MAX) || !params.CanMakeCloth() || _columns < 2 ||
      _rows < 2) {
    Place(params, transform, speed);
    return;
  }

  const int n = _points.Size();
  Vector3P localForce[LocalPoints];
  std::unique_ptr<Vector3P[]> heapForce;
  Vector3P *force = localForce;
  if (n > LocalPoints) {
    heapForce.reset(new Vector3P[size_t(n)]);
    force = heapForce.get();
  }

  const float g = params.gravCoef * ClothGravity;
  const float dx = SpacingX(params), dy = SpacingY(params);
  const float total = precision < 1 ? deltaT : precision == 1 ? deltaT * 0.5f : params.stepSize;
  // A frame time that is not a positive finite number advances nothing.
  if (total > 0 && std::isfinite(total)) {
    float remaining = total;
    do {
      const float h = params.stepSize < remaining ? params.stepSize : remaining;
      float next = remaining - h;
      // A substep too small to change the remaining time ends the frame,
      // so a long frame cannot loop for ever.
      if (!(next < remaining)) next = 0;
      remaining = next;
      const float elapsed = total - remaining;

      for (int i = 0; i < n; ++i) force[i] = Vector3P(0, g, 0);

      // The pinned column follows the pole, blended from the last frame's
      // transform and speed to the new ones.
      const Vector3P mixed = speed * elapsed + _lastSpeed * remaining;
      const Vector3P anchorSpeed(mixed.X() / total, mixed.Y() / total, mixed.Z() / total);
      Matrix4P blend;
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
          blend.Set(row, col) = (remaining * _lastTransform.Get(row, col) + elapsed * transform.Get(row, col)) / total;
      for (int r = 0; r < _rows; ++r) {
        ClothPoint &point = Point(0, r);
        point.position = blend.FastTransform(Vector3P(params.offsetX, params.offsetY + float(r) * dy, 0));
        point.velocity = anchorSpeed;
        force[Index(0, r)] = VZero;
      }

      ApplyRowConstraints(dx, speed);
      AddSprings(params, dx, dy, force);

      for (int i = 0; i < n; ++i) {
        ClothPoint &point = _points[i];
        const Vector3P air = wind - point.velocity;
        const float a2 = air.SquareSize();
        if (a2 > ClothTiny2) {
          const float facing = std::fabs(point.normal.DotProduct(air * InvSqrt(a2)));
          force[i] += air * (params.windCoef * facing);
        }
      }

      for (int r = 0; r < _rows; ++r)
        for (int c = 1; c < _columns; ++c) {
          ClothPoint &point = Point(c, r);
          const Vector3P &f = force[Index(c, r)];
          point.position += (point.velocity + f * (0.5f * h)) * h;
          point.velocity += f * h;
        }

      if (remaining <= 0) ApplyRowConstraints(dx, speed);
      ComputeNormals();
    } while (remaining > 0);
  }

  _lastTransform = transform;
  _lastSpeed = speed;
}
