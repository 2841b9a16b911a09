/*
 * Takes a level through software transform and lighting in one shared vertex table: positions go
 * to camera space, get frustum outcodes and colours, and end as screen vertices. Position, output
 * vertex and clip flags sit in three parallel arrays under one index, and vertices made by
 * clipping are appended to all three. The order of calls matters: Init fills the table, DoClipping
 * turns the level's stored flags into outcodes, and DoLighting must run before clipping blends
 * colours into new vertices. DoPerspective comes last, since blended vertices get no screen
 * position of their own. The loops that take four vertices a step leave the remainder to scalar
 * code, which has to give the same results.
 */
#include "lib/Scene/transLight.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/fogTable.hpp"
#include "lib/Scene/lightSun.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// Glow alpha: 100 / distance beyond 3 m, this value within.
constexpr float GlowNearDistance2 = 9.0f;
// This is 100 / 3, so the glow does not jump where the near value takes over at 3 m, and no vertex
// close to the camera divides by a distance near zero.
constexpr float GlowNearFactor = 33.333f;
constexpr float GlowDistanceFactor = 100.0f;
// Screen width to the glow's pixel factor (1 / 640).
constexpr float GlowScreenFactor = 0.0015625f;
// Each depth-bias step moves the depth by this part.
constexpr float DepthBiasStep = 1e-6f;
// Below this night factor the lights of an object are not lit.
constexpr float LightsNightFactor = 0.01f;

// Where a vertex stands when perspective leaves it to the clipping.
constexpr TLVertex ClippedAwayVertex{0.5f, 0.5f, 1.0f, 1.0f, PackedColor(), PackedColor(), 0, 0, 0, 0};

// The transform of the obsolete mode 0x1000: the object's position and
// uniform scale with the camera's own orientation, so the level faces the
// camera.
Matrix4P CameraAlignedTransform(const Camera &camera, const Matrix4P &matrix, float scale) {
  Matrix3P orientation = camera.ScaledInvTransform().Orientation() * camera.Orientation();
  orientation *= scale;
  // The matrix already leads to camera space, so its position is taken as it is; only the
  // orientation had to be rebuilt and scaled.
  return Matrix4P(orientation, matrix.Position());
}

// The transform of the obsolete mode 0x2000: the object's up vector kept,
// its direction as close to (1, 0, 0) as that allows, seen by the camera,
// with the object's position and uniform scale.
Matrix4P UprightTransform(const Camera &camera, const Matrix4P &matrix, const Matrix4P &world, float scale) {
  Matrix3P upright;
  // The up vector still carries the object's scale and is normalised here, because the scale is
  // multiplied in below. For an object of scale 2, the vector of length 2 becomes 1 and is then
  // scaled by 2 once, not twice.
  upright.SetUpAndDirection(world.DirectionUp().Normalized(), VAside);
  Matrix3P orientation = camera.ScaledInvTransform().Orientation() * upright;
  orientation *= scale;
  return Matrix4P(orientation, matrix.Position());
}

// ---- four vertices a step (SSE2; every result equals the scalar one) ----

// Lanes (a[i0], a[i1], b[j0], b[j1]).
#define TL_SHUFFLE(a, b, i0, i1, j0, j1) _mm_shuffle_ps((a), (b), _MM_SHUFFLE(j1, j0, i1, i0))

// Four positions into their x, y and z lanes.
inline void LoadPositions4(const Vector3P *p, __m128 &x, __m128 &y, __m128 &z) {
  // Twelve floats hold four positions: a = x0 y0 z0 x1, b = y1 z1 x2 y2, c = z2 x3 y3 z3. This
  // needs Vector3P to be exactly three packed floats and four whole positions behind p, since all
  // 48 bytes are read. No alignment is needed.
  const float *f = reinterpret_cast<const float *>(p);
  const __m128 a = _mm_loadu_ps(f), b = _mm_loadu_ps(f + 4), c = _mm_loadu_ps(f + 8);
  x = TL_SHUFFLE(a, TL_SHUFFLE(b, c, 2, 2, 1, 1), 0, 3, 0, 2);
  y = TL_SHUFFLE(TL_SHUFFLE(a, b, 1, 1, 0, 0), TL_SHUFFLE(b, c, 3, 3, 2, 2), 0, 2, 0, 2);
  z = TL_SHUFFLE(TL_SHUFFLE(a, b, 2, 2, 1, 1), TL_SHUFFLE(c, c, 0, 0, 3, 3), 0, 2, 0, 2);
}

// The x, y and z lanes back into four positions.
inline void StorePositions4(Vector3P *p, __m128 x, __m128 y, __m128 z) {
  // Rebuilds the layout that LoadPositions4 reads, x0 y0 z0 x1, then y1 z1 x2 y2, then z2 x3 y3
  // z3. All 48 bytes are written, so p must have room for four positions.
  float *f = reinterpret_cast<float *>(p);
  _mm_storeu_ps(f, TL_SHUFFLE(TL_SHUFFLE(x, y, 0, 0, 0, 0), TL_SHUFFLE(z, x, 0, 0, 1, 1), 0, 2, 0, 2));
  _mm_storeu_ps(f + 4, TL_SHUFFLE(TL_SHUFFLE(y, z, 1, 1, 1, 1), TL_SHUFFLE(x, y, 2, 2, 2, 2), 0, 2, 0, 2));
  _mm_storeu_ps(f + 8, TL_SHUFFLE(TL_SHUFFLE(z, x, 2, 2, 3, 3), TL_SHUFFLE(y, z, 3, 3, 3, 3), 0, 2, 0, 2));
}

// M p for four positions, in the order of Matrix4P::FastTransform.
void Transform4(const Matrix4P &m, const Vector3P *in, Vector3P *out) {
  __m128 x, y, z;
  LoadPositions4(in, x, y, z);
  __m128 r[3];
  for (int i = 0; i < 3; ++i) {
    // The sums are grouped as ((m0 x + m1 y) + m2 z) + m3. Another grouping could round
    // differently, and vertices of one level would then depend on whether they fell into a step of
    // four or into the remainder.
    const __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(m.Get(i, 0)), x), _mm_mul_ps(_mm_set1_ps(m.Get(i, 1)), y));
    r[i] = _mm_add_ps(_mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(m.Get(i, 2)), z)), _mm_set1_ps(m.Get(i, 3)));
  }
  StorePositions4(out, r[0], r[1], r[2]);
}

// The outcodes of four positions, as ClipFlags gives them.
__m128i Outcodes4(const Vector3P *p, __m128 nearDistance, __m128 farDistance) {
  __m128 x, y, z;
  LoadPositions4(p, x, y, z);
  // Flipping the sign bit negates a lane, which gives -x and -y for the left and bottom planes.
  // The comparisons are strict, so a point exactly on a plane counts as inside, and a NaN sets no
  // bit, both as in the scalar ClipFlags.
  const __m128 sign = _mm_set1_ps(-0.0f);
  auto bit = [](__m128 mask, int value) { return _mm_and_si128(_mm_castps_si128(mask), _mm_set1_epi32(value)); };
  __m128i flags = bit(_mm_cmplt_ps(z, nearDistance), int(TLClip::Near));
  flags = _mm_or_si128(flags, bit(_mm_cmpgt_ps(z, farDistance), int(TLClip::Far)));
  flags = _mm_or_si128(flags, bit(_mm_cmpgt_ps(_mm_xor_ps(x, sign), z), int(TLClip::Left)));
  flags = _mm_or_si128(flags, bit(_mm_cmpgt_ps(x, z), int(TLClip::Right)));
  flags = _mm_or_si128(flags, bit(_mm_cmpgt_ps(y, z), int(TLClip::Top)));
  flags = _mm_or_si128(flags, bit(_mm_cmpgt_ps(_mm_xor_ps(y, sign), z), int(TLClip::Bottom)));
  return flags;
}

// x limited to [lo, hi] as the SSE minimum and maximum do it (a NaN gives lo).
inline float ClampAsSse(float x, float lo, float hi) {
  // The order of the operands matters: a comparison with NaN is false and picks the limit, as
  // _mm_max_ps does with the limit as its second operand. std::clamp would let the NaN through.
  x = x > lo ? x : lo;
  return x < hi ? x : hi;
}

#undef TL_SHUFFLE

} // namespace

// ---- small operations -------------------------------------------------------------------

ScreenProjection ScreenProjection::Of(const Camera &camera) {
  const Matrix4P &screen = camera.ScreenMatrix();
  // The last two entries look swapped but follow from the division by z: (m22 z + m23) / z = m23 w
  // + m22, so m23 is the factor of w (zs) and m22 the constant part (zo).
  return ScreenProjection{screen.Get(0, 0), screen.Get(1, 1), screen.Get(0, 2),
                          screen.Get(1, 2), screen.Get(2, 3), screen.Get(2, 2)};
}

// Every plane is tested on its own, so several bits can be set at once. With near 1 and far 100,
// the point (3, 0, 2) gets only Right (0x08), as 3 > 2. A point behind the camera such as (0, 0,
// -1) fails both left and right, both top and bottom, and near, which gives 0x3D.
uint32_t ClipFlags(const Vector3P &p, float nearDistance, float farDistance) {
  uint32_t flags = 0;
  if (p.Z() < nearDistance) flags |= TLClip::Near;
  if (p.Z() > farDistance) flags |= TLClip::Far;
  if (-p.X() > p.Z()) flags |= TLClip::Left;
  if (p.X() > p.Z()) flags |= TLClip::Right;
  if (p.Y() > p.Z()) flags |= TLClip::Top;
  if (-p.Y() > p.Z()) flags |= TLClip::Bottom;
  return flags;
}

uint32_t ClipFlags(const Vector3P &point, const Camera &camera) {
  return ClipFlags(point, camera.Near(), camera.Far());
}

// The point must not have z = 0, as nothing here guards the division. Unlike DoPerspective, this
// applies neither the viewport limits nor the depth bias.
float ProjectPoint(const ScreenProjection &pr, const Vector3P &p, Vector3P &screen) {
  const float w = 1.0f / p.Z();
  screen = Vector3P(w * pr.sx * p.X() + pr.ox, w * pr.sy * p.Y() + pr.oy, w * pr.zs + pr.zo);
  return w;
}

void ClampPoint2D(float &x, float &y, float xMin, float xMax, float yMin, float yMax) {
  x = ClampAsSse(x, xMin, xMax);
  y = ClampAsSse(y, yMin, yMax);
}

// ---- the scene as the lighting sees it ------------------------------------------------------

TLLightingScene TLLightingScene::Of(const Scene &scene) {
  // The result only borrows the camera, the light and the fog table, so it must not outlive the
  // scene. Camera and light may be null here; the lighting dereferences both without a test, so
  // callers check them first. Without an engine the colour scale stays white and the width 0,
  // which makes the glow alpha 0.
  TLLightingScene result;
  result.camera = scene.GetCamera();
  result.mainLight = scene.MainLight();
  result.constantColor = scene.GetConstantColor();
  result.objectFog = &scene.GetObjectFogTable();
  if (GEngine) {
    result.colorScale = GEngine->GetModulateColor();
    result.screenWidth = float(GEngine->Width());
  }
  return result;
}

int TLLightingScene::FogAt(float distance2) const { return objectFog ? objectFog->Lookup(distance2) : 0; }

// ---- filling --------------------------------------------------------------------------------

TLVertexTable::TLVertexTable(const Camera &camera, const AnimationContext *context, const Shape &level,
                             const Matrix4P &matrix) {
  Init(camera, context, level, matrix);
}

void TLVertexTable::Init(const Camera &camera, const AnimationContext *context, const Shape &level,
                         const Matrix4P &matrix) {
  // These are the level's flags combined over its faces. Where OR and AND agree on a mode, every
  // face has it and one path can serve all vertices; where they differ, the modes are mixed.
  _orFlags = level.GetOrHints();
  _andFlags = level.GetAndHints();

  const CondensedArray<uint32_t> &clip = level.ClipFlags();
  const int n = clip.Size();
  _clip.Resize(n);
  uint32_t *clipOut = _clip.Data();
  if (const uint32_t *separate = clip.RawData(); separate && !clip.IsCondensed()) {
    // Separate flags: one stored per vertex.
    for (int i = 0; i < n; ++i) clipOut[i] = separate[i];
  } else {
    // Condensed flags store one value for the whole level. It is spread over all vertices because
    // DoClipping later writes a separate result into each entry.
    const uint32_t value = clip.SingleValue();
    for (int i = 0; i < n; ++i) clipOut[i] = value;
  }
  _vert.Resize(n);

  const bool animated = context && context->AreVerticesCopied();
  // The number of clip flags sets the size of the table, and the source of positions may hold
  // fewer. Every loop below reads the source only up to this count.
  const int available = std::min(n, animated ? context->NPos() : level.Positions().Size());
  _pos.Resize(n);
  // A level with fewer positions than clip flags is broken; its missing
  // vertices stand at the origin instead of being read past the array.
  for (int i = available; i < n; ++i) _pos[i] = VZero;
  // The address of the context's first position is taken only when there is one. The positions are
  // then read as one contiguous array, which Transform4 needs.
  const Vector3P *source = !animated ? level.Positions().Data() : available > 0 ? &context->Pos(0) : nullptr;
  auto position = [source](int i) -> const Vector3P & { return source[i]; };

  const uint32_t mode = _orFlags & TLClip::TransformMask;
  const uint32_t andMode = _andFlags & TLClip::TransformMask;
  if (mode == 0) {
    // Camera space = M p, four vertices a step.
    int i = 0;
    for (; i + 4 <= available; i += 4) Transform4(matrix, source + i, &_pos[i]);
    for (; i < available; ++i) _pos[i] = matrix.FastTransform(position(i));
    return;
  }

  FailedCheck(TLSource::File, TLSource::LineObsolete, "Obsolete");
  // The object in world space gives its up vector and its uniform scale.
  const Matrix4P world = camera.InvScaledTransform() * matrix;
  const float scale = std::sqrt(world.Orientation().AverageSquaredScale());
  // One transform serves the whole level only if OR and AND hold the same single mode. OR 0x2000
  // with AND 0 means that just some faces are upright, so the choice falls to the per-vertex loop.
  if (mode == TLClip::TransformUpright && andMode == TLClip::TransformUpright) {
    const Matrix4P upright = UprightTransform(camera, matrix, world, scale);
    for (int i = 0; i < available; ++i) _pos[i] = upright.FastTransform(position(i));
  } else if (mode == TLClip::TransformCameraAligned && andMode == TLClip::TransformCameraAligned) {
    const Matrix4P aligned = CameraAlignedTransform(camera, matrix, scale);
    for (int i = 0; i < available; ++i) _pos[i] = aligned.FastTransform(position(i));
  } else {
    // Each vertex by its own mode; each transform made on first need.
    Matrix4P aligned, upright;
    bool haveAligned = false, haveUpright = false;
    for (int i = 0; i < available; ++i) {
      // The clip entries still hold the level's own flags at this point, so the mode can be read
      // from them. A vertex with neither mode, or with both bits (0x3000), takes the plain matrix.
      const uint32_t own = _clip[i] & TLClip::TransformMask;
      if (own == TLClip::TransformCameraAligned) {
        if (!haveAligned) aligned = CameraAlignedTransform(camera, matrix, scale), haveAligned = true;
        _pos[i] = aligned.FastTransform(position(i));
      } else if (own == TLClip::TransformUpright) {
        if (!haveUpright) upright = UprightTransform(camera, matrix, world, scale), haveUpright = true;
        _pos[i] = upright.FastTransform(position(i));
      } else {
        _pos[i] = matrix.FastTransform(position(i));
      }
    }
  }
}

// ---- vertices made by clipping ------------------------------------------------------------------

int TLVertexTable::AddVertex() {
  const int n = _vert.Size();
  // The three arrays grow together, so the returned index is valid in each. References into them
  // taken before the call may no longer hold.
  _pos.Resize(n + 1);
  _vert.Resize(n + 1);
  _clip.Resize(n + 1);
  return n;
}

int TLVertexTable::AddLerpVertex(int a, int b, float t) {
  // Copies first: adding may move the arrays.
  const Vector3P pa = _pos[a], pb = _pos[b];
  const TLVertex va = _vert[a], vb = _vert[b];
  // Only level bits that both ends share survive, and the outcodes are dropped because they
  // describe the old positions. Flags 0x108 and 0x110 give 0x100.
  const uint32_t flags = _clip[a] & _clip[b] & TLClip::PassThrough;
  // t is the weight of a, not the distance from it: t = 1 gives a and t = 0 gives b. With t =
  // 0.25, u0 = 0 at a and 1 at b, the new u0 is 0.75.
  const float s = 1 - t;
  const int i = AddVertex();
  _pos[i] = pa * t + pb * s;
  _clip[i] = flags;
  // The screen position, depth and rhw stay unset here. Blending is linear in camera space, and
  // DoPerspective has to project the new vertex afterwards.
  TLVertex &v = _vert[i];
  v.u0 = t * va.u0 + s * vb.u0;
  v.v0 = t * va.v0 + s * vb.v0;
  v.u1 = t * va.u1 + s * vb.u1;
  v.v1 = t * va.v1 + s * vb.v1;
  v.diffuse = PackedColor(UnpackColor(va.diffuse) * t + UnpackColor(vb.diffuse) * s);
  v.specular = PackedColor(UnpackColor(va.specular) * t + UnpackColor(vb.specular) * s);
  return i;
}

int TLVertexTable::AddClipVertex(int a, int b, float t, const Camera &camera) {
  const int i = AddLerpVertex(a, b, t);
  // All six planes are tested, with no mask, because the new point can still lie outside planes
  // that have yet to be clipped against.
  _clip[i] |= ClipFlags(_pos[i], camera);
  return i;
}

// ---- outcodes -------------------------------------------------------------------------------------

uint32_t TLVertexTable::DoClipping(const Camera &camera, uint32_t mask, uint32_t &andFlags) {
  const int n = _clip.Size();
  // The AND starts from the mask, not from 0, so that each vertex can only remove bits. For an
  // empty table it therefore stays equal to the mask while the returned OR is 0.
  andFlags = mask;
  if (mask == 0) {
    for (int i = 0; i < n; ++i) _clip[i] &= TLClip::PassThrough;
    return 0;
  }
  const float nearDistance = camera.Near(), farDistance = camera.Far();
  uint32_t *clip = _clip.Data();
  const Vector3P *pos = _pos.Data();
  int i = 0;
  const __m128 nearLanes = _mm_set1_ps(nearDistance), farLanes = _mm_set1_ps(farDistance);
  const __m128i maskLanes = _mm_set1_epi32(int(mask)), keep = _mm_set1_epi32(int(TLClip::PassThrough));
  __m128i allLanes = maskLanes, anyLanes = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    __m128i *entries = reinterpret_cast<__m128i *>(clip + i);
    const __m128i previous = _mm_loadu_si128(entries);
    // The stored outcode bits act as a permission: a plane is reported only if it is in the mask,
    // the point is outside it and the bit was already set. With 0x13F stored, mask 0x3F and a
    // point beyond far and right, the entry becomes 0x10A. A second call can therefore clear
    // outcodes but not bring back a cleared one.
    const __m128i bits =
        _mm_and_si128(_mm_and_si128(maskLanes, Outcodes4(pos + i, nearLanes, farLanes)), previous);
    _mm_storeu_si128(entries, _mm_or_si128(_mm_and_si128(previous, keep), bits));
    allLanes = _mm_and_si128(allLanes, bits);
    anyLanes = _mm_or_si128(anyLanes, bits);
  }
  alignas(16) uint32_t all[4], any[4];
  _mm_store_si128(reinterpret_cast<__m128i *>(all), allLanes);
  _mm_store_si128(reinterpret_cast<__m128i *>(any), anyLanes);
  // Folds the four lanes into one value each. With fewer than four vertices the lanes still hold
  // the mask and 0, the neutral starting values, so the remainder loop below gives the whole
  // answer.
  uint32_t allFlags = all[0] & all[1] & all[2] & all[3];
  uint32_t orFlags = any[0] | any[1] | any[2] | any[3];
  for (; i < n; ++i) {
    const uint32_t previous = clip[i];
    const uint32_t bits = mask & ClipFlags(pos[i], nearDistance, farDistance) & previous;
    clip[i] = (previous & TLClip::PassThrough) | bits;
    allFlags &= bits;
    orFlags |= bits;
  }
  andFlags = allFlags;
  return orFlags;
}

// ---- projection -----------------------------------------------------------------------------------

void TLVertexTable::DoPerspective(const Camera &camera, uint32_t clipFlags) {
  ScreenProjection pr = ScreenProjection::Of(camera);
  // Infinite limits leave finite coordinates unchanged when there is no engine to give a viewport.
  float xMin = -INFINITY, xMax = INFINITY, yMin = -INFINITY, yMax = INFINITY;
  float zScale = 1;
  if (GEngine) {
    xMin = GEngine->ViewportMinX();
    xMax = GEngine->ViewportMaxX();
    yMin = GEngine->ViewportMinY();
    yMax = GEngine->ViewportMaxY();
    const int32_t bias = GEngine->GetDepthBiasCount(-1);
    if (bias > 0) {
      float offset = 0, scale = 1;
      GEngine->GetDepthBiasAdjust(-1, offset, scale);
      // The bias is worked into the local copy of the projection, so the camera is untouched and
      // the loops need no extra step for it. Depth becomes ((w zs + zo) scale + offset) zScale; a
      // bias of 16 gives zScale = 1 - 0.000016 = 0.999984.
      pr.zo = offset + pr.zo * scale;
      pr.zs = pr.zs * scale;
      zScale = 1 - float(bias) * DepthBiasStep;
    }
  }
  const int n = _vert.Size();
  auto project = [&](int i) {
    const Vector3P &p = _pos[i];
    TLVertex &v = _vert[i];
    const float w = 1.0f / p.Z();
    float x = w * p.X() * pr.sx + pr.ox;
    float y = w * p.Y() * pr.sy + pr.oy;
    ClampPoint2D(x, y, xMin, xMax, yMin, yMax);
    v.x = x;
    v.y = y;
    v.z = (w * pr.zs + pr.zo) * zScale;
    v.rhw = w;
  };
  // Vertices with outcodes are not projected, because their z can be zero or negative and the
  // division would give useless values. Fixed finite values stand in, and colours and texture
  // coordinates stay as they are. Without outcode bits in clipFlags this test is skipped for every
  // vertex, so the caller must pass the OR of the outcodes in the table.
  if (clipFlags & TLClip::Outcodes) {
    for (int i = 0; i < n; ++i) {
      if (_clip[i] & TLClip::Outcodes) {
        TLVertex &v = _vert[i];
        v.x = ClippedAwayVertex.x;
        v.y = ClippedAwayVertex.y;
        v.z = ClippedAwayVertex.z;
        v.rhw = ClippedAwayVertex.rhw;
      } else {
        project(i);
      }
    }
    return;
  }
  int i = 0;
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 sx = _mm_set1_ps(pr.sx), sy = _mm_set1_ps(pr.sy), ox = _mm_set1_ps(pr.ox), oy = _mm_set1_ps(pr.oy);
  const __m128 zs = _mm_set1_ps(pr.zs), zo = _mm_set1_ps(pr.zo), zScaleLanes = _mm_set1_ps(zScale);
  const __m128 xLo = _mm_set1_ps(xMin), xHi = _mm_set1_ps(xMax), yLo = _mm_set1_ps(yMin), yHi = _mm_set1_ps(yMax);
  const Vector3P *pos = _pos.Data();
  TLVertex *vert = _vert.Data();
  for (; i + 4 <= n; i += 4) {
    __m128 x, y, z;
    LoadPositions4(pos + i, x, y, z);
    __m128 w = _mm_div_ps(one, z);
    // Multiplied in the same order as in project(), (w x) sx + ox, so that the remainder gets
    // identical rounding.
    __m128 sxLanes = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(w, x), sx), ox);
    __m128 syLanes = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(w, y), sy), oy);
    // The limit has to be the second operand, so that a NaN ends at the lower limit as in
    // ClampAsSse.
    sxLanes = _mm_min_ps(_mm_max_ps(sxLanes, xLo), xHi);
    syLanes = _mm_min_ps(_mm_max_ps(syLanes, yLo), yHi);
    __m128 szLanes = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(w, zs), zo), zScaleLanes);
    // Turns the lanes x, y, z, w into one register per vertex; afterwards the names no longer fit,
    // and w holds all four values of vertex i + 3. Each store fills x, y, z and rhw only, which
    // relies on these being the first four members of TLVertex and leaves colours and coordinates
    // intact.
    _MM_TRANSPOSE4_PS(sxLanes, syLanes, szLanes, w);
    _mm_storeu_ps(&vert[i].x, sxLanes);
    _mm_storeu_ps(&vert[i + 1].x, syLanes);
    _mm_storeu_ps(&vert[i + 2].x, szLanes);
    _mm_storeu_ps(&vert[i + 3].x, w);
  }
  for (; i < n; ++i) project(i);
}

// ---- lighting -------------------------------------------------------------------------------------

void TLVertexTable::DoLighting(const TLLightingScene &scene, const Color &color, const Matrix4P &invObject,
                               const LightList &lights, const Shape &level, uint32_t drawFlags) {
  if (NVertex() == 0) return;
  if (drawFlags & TLLighting::DrawShadow) {
    LogErrorLine("SW TL shadows no longer supported");
    return;
  }
  // Only the level's own vertices have normals and coordinates to light.
  const int end = std::min(NVertex(), level.NVertex());
  if (_orFlags & TLLighting::LightingBits) {
    // Glow needs the mode in both OR and AND, that is, on every face. OR 0x80000 with AND 0 is a
    // mix: it is logged, and the whole level then goes through material lighting. Lighting bits
    // outside the mode mask end there too.
    if ((_orFlags & TLLighting::ModeMask) == TLLighting::ModeGlow &&
        (_andFlags & TLLighting::ModeMask) == TLLighting::ModeGlow) {
      LightGlow(scene, level, drawFlags, 0, end);
      return;
    }
    LogErrorLine("Mixed SW ligting - obsolete");
  }
  TLMaterial material;
  TLMaterial::InitFromColor(material, color);
  // The draw flags travel in the material's specFlags, where LightMaterial reads its own flag bits
  // from.
  material.specFlags = int32_t(drawFlags);
  LightMaterial(scene, material, invObject, lights, level, 0, end);
}

void TLVertexTable::LightMaterial(const TLLightingScene &scene, const TLMaterial &given, const Matrix4P &invObject,
                                  const LightList &lights, const Shape &level, int start, int end) {
  ADD_COUNTER(TLMat, end - start);
  const uint32_t flags = uint32_t(given.specFlags);
  LightSun &sun = *scene.mainLight;
  float night = sun.NightFactor();
  TLMaterial black = given;
  const TLMaterial *material = &given;
  if (flags & (TLLighting::MaterialBlack | TLLighting::MaterialBlackAtNight)) {
    // Either flag blackens these four colours in a copy, leaving the caller's material and the
    // specular colour as given. The second flag also sets the night factor to 1, so the lights
    // below are applied at full strength whatever the sun says.
    black.ambient = black.diffuse = black.forcedDiffuse = black.emissive = Color(0, 0, 0, 1);
    material = &black;
    if (flags & TLLighting::MaterialBlackAtNight) night = 1;
  }
  const Color &scale = scene.colorScale;
  // The combined colours read next come from the light itself, so it has to be prepared with this
  // material first. They are the same for all vertices and are worked out once.
  sun.PrepareColors(*material, 1.0f);
  const Color diffuseTerm = sun.GetCombinedDiffuse() * scale;
  const Color ambientTerm = sun.GetCombinedAmbient() * scale + material->ambient * scale;
  // Towards the light, in the model's space.
  const Vector3P toLight = invObject.Rotate(-sun.LightDirection()).Normalized();

  // The lights fade in with the night factor, since the material they are prepared with is scaled
  // by it: at 0.25 they add a quarter. Below 0.01 their contribution is dropped together with the
  // per-vertex work.
  const bool withLights = night >= LightsNightFactor && lights.Size() > 0;
  Matrix4P object = MIdentity;
  if (withLights) {
    TLMaterial atNight = *material;
    atNight.ambient = atNight.ambient * night;
    atNight.diffuse = atNight.diffuse * night;
    atNight.forcedDiffuse = atNight.forcedDiffuse * night;
    atNight.emissive = atNight.emissive * night;
    atNight.specular = atNight.specular * night;
    for (const Ref<Light> &light : lights)
      if (light) light->PrepareColors(atNight, 1.0f);
    // The caller passes only the inverse, so the object's transform is recovered by inverting it
    // again, and only when lights need points and normals outside model space.
    object = invObject.InverseGeneral();
  }

  const float baseAlpha = (flags & TLLighting::MaterialConstantAlpha) ? scene.constantColor.a : 1.0f;
  const float fx = scene.camera->ProjectionScaleX(), fy = scene.camera->ProjectionScaleY();
  for (int i = start; i < end; ++i) {
    const Vector3P normal = level.Normal(i);
    // A normal turned away from the light gives a negative product; it is cut to 0 so that the
    // vertex keeps the ambient term instead of being darkened below it.
    const float intensity = std::max(0.0f, normal.DotProduct(toLight));
    Color c = diffuseTerm * intensity + ambientTerm;
    if (withLights) {
      const Vector3P point = object.FastTransform(level.Pos(i));
      const Vector3P direction = object.Rotate(normal).Normalized();
      for (const Ref<Light> &light : lights) {
        if (!light) continue;
        Color lit;
        light->GetLitColor(lit, point, direction);
        c = c + lit;
      }
    }
    const Vector3P &p = _pos[i];
    const float px = p.X() * fx, py = p.Y() * fy;
    // The fog table takes the squared distance, so no root is needed. Its 0 to 255 becomes 0 to 1:
    // a value of 51 gives fog 0.2, and 0.8 of the vertex stays visible.
    const float fog = float(scene.FogAt(px * px + py * py + p.Z() * p.Z())) / 255.0f;
    TLVertex &v = _vert[i];
    // Fog goes into one of two places. With the flag it fades the vertex's own alpha and the
    // specular alpha stays full; without it the specular alpha carries 1 - fog. Both branches set
    // c.a last, replacing whatever the sums of light colours left there.
    if (flags & TLLighting::MaterialFogAlpha) {
      v.specular = PackedColor(0xFF000000);
      c.a = baseAlpha * (1 - fog);
    } else {
      v.specular = PackedColor(Color(0, 0, 0, 1 - fog));
      c.a = baseAlpha;
    }
    c.SaturateIntoAlpha();
    v.diffuse = PackedColor(c);
    v.u0 = v.u1 = level.U(i);
    v.v0 = v.v1 = level.V(i);
  }
}

void TLVertexTable::LightGlow(const TLLightingScene &scene, const Shape &level, uint32_t drawFlags, int start,
                              int end) {
  const Camera &camera = *scene.camera;
  const float sx = camera.ProjectionScaleX(), sy = camera.ProjectionScaleY();
  const float e = sx * scene.screenWidth * GlowScreenFactor;
  const Color &constant = scene.constantColor;
  const float f = constant.a;
  // The colour is the same for every vertex, as glow uses no normals; only the alpha changes with
  // distance.
  Color base = constant * scene.mainLight->LitColorAmbient(0.5f) * scene.colorScale;
  if (drawFlags & TLLighting::DrawGlowAddHalf) base = base + constant * 0.5f * scene.colorScale;
  for (int i = start; i < end; ++i) {
    const Vector3P &p = _pos[i];
    const float px = p.X() * sx, py = p.Y() * sy;
    const float d2 = px * px + py * py + p.Z() * p.Z();
    // At 200 m this is 0.5. With sx = 0.5 and a screen 1280 wide, e is 0.5 * 1280 / 640 = 1, so a
    // constant alpha of 1 gives 0.5. At 10 m the factor is 10 and the clamp below holds the alpha
    // at 1.
    const float a = d2 > GlowNearDistance2 ? GlowDistanceFactor / std::sqrt(d2) : GlowNearFactor;
    Color c = base;
    c.a = std::clamp(a * e * f, 0.0f, 1.0f);
    c.SaturateIntoAlpha();
    TLVertex &v = _vert[i];
    v.diffuse = PackedColor(c);
    // Black with full alpha: unlike material lighting, glow vertices take no object fog.
    v.specular = PackedColor(0xFF000000);
    v.u0 = v.u1 = level.U(i);
    v.v0 = v.v1 = level.V(i);
  }
}
