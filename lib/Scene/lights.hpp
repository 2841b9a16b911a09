#pragma once
// The lights of the world: the counted base that the scene's light lists
// hold, lights placed by a transform with a diffuse and an ambient colour,
// point lights (full strength up to a start distance, fading with the
// squared distance beyond it, nothing beyond ten times it) and reflectors
// (a cone of light along the light's direction). The scene keeps them in
// its light lists and lights what lies near them.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Objects/objectFrame.hpp"

class TLMaterial;
class ParamEntry;
class EffectValueContext;
class LODShapeWithShadow;

// What the engine's lighting is told of a light.
struct LightDescription {
  // 1 a point light, 2 a reflector (0 a light that describes nothing).
  int kind = 0;
  Vector3P direction = VForward;
  Vector3P position = VZero;
  Color diffuse{0, 0, 0, 1}, ambient{0, 0, 0, 1};
  // The start distance of a point light, the range of a reflector.
  float range = 0;
  // A reflector's beam angle and 0.6 of it (radians) and the tangent of
  // half the beam angle; 0 for a point light.
  float angle = 0, innerAngle = 0, tanHalfAngle = 0;
};

// A light source; counted, and weak links to it read null once it is gone.
// The scene reads its on flag and world position, ranks it by its
// importance and lets it draw its glow or flare. Its frame is a shared
// virtual base, so a light that also follows a vehicle moves through the
// same frame.
class Light : public RemoveLLinks, public virtual FrameBase {
public:
  Light() = default;
  ~Light() override = default;
  Light(const Light &) = delete;
  Light &operator=(const Light &) = delete;

  bool IsOn() const { return _on; }
  void SetOn(bool on) { _on = on; }
  // The light's place in the world, which lighting is measured from.
  const Vector3P &GetPosition() const { return _position; }
  // The frame setters that move the light: the world position (and a
  // positioned light's direction) follow the new frame.
  const Vector3P &SetPosition(const Vector3P &position) override;
  void SetTransform(const Matrix4P &transform) override;

  // Combines the light's colours with the material's for the lit colours
  // that follow; nothing for a light without colours.
  virtual void PrepareColors(const TLMaterial &material, float factor) {}
  // How strongly the light falls on a surface at the point whose unit
  // normal is the direction: 1 for a surface facing the light at full
  // strength, negative for one facing away (not clamped); 0 here.
  virtual float GetIntensity(const Vector3P &point, const Vector3P &direction) const { return 0; }
  // The colour the light adds at a point whose surface has the direction
  // (unit normal); black for a light without colours.
  virtual void GetLitColor(Color &out, const Vector3P &point, const Vector3P &direction) const {
    out = Color(0, 0, 0, 1);
  }
  // The light's own colour; black for a light without colours.
  virtual void GetColor(Color &out) const { out = Color(0, 0, 0, 1); }

  // How far and how brightly the light reaches (grows with its range
  // squared); 0 for a light without colours.
  virtual float GetImportance() const { return 0; }
  // The importance as the eye perceives it through per-channel weights
  // (red, green, blue).
  virtual float GetImportanceWeighted(const float *weights) const { return 0; }
  // The importance the scene ranks lights by.
  virtual float GetSortImportance() const { return GetImportance(); }
  // Whether a sphere (centre, radius) lies outside the light's beam; a
  // light without a beam reaches everything.
  virtual bool IsOutsideBeam(const Vector3P &point, float radius) const { return false; }
  // The strength of the light's flare seen by a camera at the position
  // looking along the direction; no flare here.
  virtual float GetFlareIntensity(const Vector3P &camera, const Vector3P &direction) const { return 0; }
  // The colour of the light's flare; black for a light without colours.
  virtual Color GetFlareColor() const { return Color(0, 0, 0, 1); }
  // The light's part of this frame's drawing: its glow or its flare,
  // through the scene, with the clip flags; nothing while skip is set (a
  // pass that must not draw lights) or for a light that shows nothing.
  virtual void Draw(int clipFlags, bool skip) {}
  // The record of the light for the engine's lighting, colours times the
  // factor; kind 0 here.
  virtual void Describe(LightDescription &out, float factor) const { out = LightDescription(); }

  // Whether a viewer at the position is reached: the importance exceeds
  // 0.1 x the squared distance.
  bool IsInRange(const Vector3P &viewer) const;

  // +1 when this light matters more than other seen from the camera (sort
  // importance over squared distance), -1 when less, 0 for equal ratios.
  int CompareByDistance(const Light &other, const Vector3P &camera) const {
    return CompareFrom(other, camera);
  }
  // The same measured from the point of the sphere nearest to the camera,
  // or from the camera when it lies inside the sphere.
  int CompareForSphere(const Light &other, const Vector3P &center, float radius, const Vector3P &camera) const;
  // The point CompareForSphere measures from.
  static Vector3P SphereReference(const Vector3P &center, float radius, const Vector3P &camera);

protected:
  int CompareFrom(const Light &other, const Vector3P &from) const;
  // The frame changed: the world position is the frame's position here.
  virtual void OnFrameChanged() { _position = Position(); }
  void SetWorldPosition(const Vector3P &position) { _position = position; }

private:
  Vector3P _position = VZero;
  bool _on = true;
};

// Counted light references, with room for 32 before it allocates.
class LightList : public AutoArray<Ref<Light>, MemAllocLocal<Ref<Light>, 32>> {};

// The lights of one cell of the scene's light grid.
class GridItemLightList : public RefCount, public LightList {};

// A light with an own position and direction in its frame: its world
// position is the frame applied to the own position, its world direction
// the frame's rotation of the own direction (normalised).
class LightPositioned : public Light {
public:
  LightPositioned() = default;
  const Vector3P &GetDirection() const { return _direction; }
  // The own position and direction (default: the frame's origin, along
  // (0, 0, 1)); the world values follow at once.
  void SetOwnPlacement(const Vector3P &position, const Vector3P &direction);
  const Vector3P &GetOwnPosition() const { return _ownPosition; }
  const Vector3P &GetOwnDirection() const { return _ownDirection; }

protected:
  void OnFrameChanged() override;

private:
  Vector3P _ownPosition = VZero;
  Vector3P _ownDirection = VForward;
  Vector3P _direction = VForward;
};

// A positioned light with a diffuse and an ambient colour and the colours
// combined with a material for lighting it.
class LightPositionedColored : public LightPositioned {
public:
  // The brightness is stored as the value given times this factor.
  static constexpr float BrightnessScale = 50.0f;
  // A lit colour is never brighter than this part of the combined colours.
  static constexpr float LitColorCap = 0.3f;
  // No light reaches beyond ten times its start distance or range (100 x
  // the squared figure).
  static constexpr float ReachFactor2 = 100.0f;

  LightPositionedColored() = default;
  LightPositionedColored(const Color &diffuse, const Color &ambient) : _diffuse(diffuse), _ambient(ambient) {}

  const Color &GetDiffuse() const { return _diffuse; }
  const Color &GetAmbient() const { return _ambient; }
  void SetDiffuse(const Color &diffuse) { _diffuse = diffuse; }
  void SetAmbient(const Color &ambient) { _ambient = ambient; }
  void GetColor(Color &out) const override { out = _diffuse; }
  // The stored brightness (the start distance of a point light, the range
  // of a reflector); the setter stores the value given times
  // BrightnessScale.
  virtual float GetBrightness() const = 0;
  virtual void SetBrightness(float brightness) = 0;

  // Combined ambient = (material diffuse x diffuse + material ambient x
  // ambient) x factor; combined diffuse = diffuse x the material's emissive
  // colour x factor.
  void PrepareColors(const TLMaterial &material, float factor) override;
  const Color &GetCombinedAmbient() const { return _combinedAmbient; }
  const Color &GetCombinedDiffuse() const { return _combinedDiffuse; }

  // "color" and "ambient" (colour arrays) and "brightness" of a light
  // class.
  void LoadColors(const ParamEntry &cls);

protected:
  // The brightness figure of the importances: perceived brightness of the
  // diffuse colour times the squared brightness.
  float ImportanceOf(float brightness, const float *weights) const;
  // The three coordinates in the first lanes, 0 in the last; reads exactly
  // the twelve bytes of the vector.
  static __m128 LoadLanes(const Vector3P &v) {
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(&v)));
    return _mm_movelh_ps(xy, _mm_load_ss(reinterpret_cast<const float *>(&v) + 2));
  }
  // w . w in lane 0 and w . u in lane 1 (of three lanes each, 0 in the
  // fourth), each summed as a plain dot product: x + y first, then z.
  static __m128 SumsOfProducts(__m128 w, __m128 u) {
    const __m128 squares = _mm_mul_ps(w, w), along = _mm_mul_ps(w, u);
    const __m128 xy = _mm_unpacklo_ps(squares, along);
    return _mm_add_ps(_mm_add_ps(xy, _mm_movehl_ps(xy, xy)), _mm_unpackhi_ps(squares, along));
  }
  // The lanes where the lane mask keep is set (all bits set or clear in
  // every lane), else black (0, 0, 0, 1).
  static __m128 BlackUnless(__m128 keep, __m128 lanes) {
    return _mm_or_ps(_mm_and_ps(keep, lanes), _mm_andnot_ps(keep, _mm_setr_ps(0, 0, 0, 1)));
  }
  // The lit colour of a point within reach, as four lanes: with d2 the
  // squared distance from the light, a2 the squared start distance or
  // range, dot the normal's dot product with the way from the light and
  // the cone fade (fadeNum / fadeDen, or 1 where inner is set), it is
  // combined ambient x min(cap, a2 / d2) where dot / d is not positive (or
  // d2 is 0), else (combined ambient + combined diffuse x dot / d) x
  // (min(cap, a2 / d2) x fade). The way a surface faces changes from point
  // to point, so that choice is made on the lanes rather than by a branch.
  //
  // The root is the processor's own instruction: d2 is a sum of squares,
  // never negative, so the library call's error path is never taken, yet
  // its mere presence made every caller's loop keep the light's values and
  // its own in memory. The facing choice is a lane compare, not a flag moved
  // over from the integer registers.
  __m128 LitLanes(float d2, float a2, float dot, float fadeNum, float fadeDen, bool inner) const {
    const __m128 d2Lanes = _mm_set1_ps(d2);
    // (dot, a2) / (root, d2) as one division: c and a2 / d2 in the first two
    // lanes.
    const __m128 q = _mm_div_ps(_mm_unpacklo_ps(_mm_set1_ps(dot), _mm_set1_ps(a2)), _mm_sqrt_ss(d2Lanes));
    const __m128 cLanes = _mm_shuffle_ps(q, q, 0x00);
    const __m128 fLanes = _mm_min_ps(_mm_shuffle_ps(q, q, 0x55), _mm_set1_ps(LitColorCap));
    // Inside the inner cone (and for a point light) the fade is 1, and f x 1
    // is f.
    const __m128 scale = inner ? fLanes : _mm_set1_ps(_mm_cvtss_f32(fLanes) * (fadeNum / fadeDen));
    const __m128 ambient = _mm_loadu_ps(&_combinedAmbient.r), diffuse = _mm_loadu_ps(&_combinedDiffuse.r);
    const __m128 lit = _mm_mul_ps(_mm_add_ps(ambient, _mm_mul_ps(diffuse, cLanes)), scale);
    const __m128 away = _mm_mul_ps(ambient, fLanes);
    const __m128 zero = _mm_setzero_ps();
    const __m128 facing = _mm_and_ps(_mm_cmpgt_ps(cLanes, zero), _mm_cmpgt_ps(d2Lanes, zero));
    return _mm_or_ps(_mm_and_ps(facing, lit), _mm_andnot_ps(facing, away));
  }

  Color _diffuse{0, 0, 0, 1}, _ambient{0, 0, 0, 1};
  Color _combinedAmbient{0, 0, 0, 1}, _combinedDiffuse{0, 0, 0, 1};
};

// A light shining alike in every direction.
class LightPoint : public LightPositionedColored {
public:
  // Black colours.
  LightPoint() = default;
  LightPoint(const Color &diffuse, const Color &ambient, int32_t flags = 0)
      : LightPositionedColored(diffuse, ambient), _flags(flags) {}

  // The start distance: full strength up to it.
  float GetBrightness() const override { return _startAtten; }
  void SetBrightness(float brightness) override { _startAtten = brightness * BrightnessScale; }
  int32_t GetFlags() const { return _flags; }

  // Nothing at ten times the start distance or beyond; else the cosine
  // between the normal and the way to the light, times (start distance /
  // distance)^2 beyond the start distance. 0 at the light's own position.
  float GetIntensity(const Vector3P &point, const Vector3P &direction) const override;
  // Black beyond ten times the start distance; else the combined colours
  // weighted by the cosine between the direction and the way from the light
  // (ambient only where it is not positive, or at the light's own
  // position), times min(0.3, start^2 / distance^2). Inline: the scene asks
  // it for every lit vertex.
  void GetLitColor(Color &out, const Vector3P &point, const Vector3P &direction) const final {
    // The squared distance and the normal's dot product with the way from
    // the light side by side in two lanes, each sum in the order of the
    // plain products (x + y first, then z).
    const __m128 sums = SumsOfProducts(_mm_sub_ps(LoadLanes(point), LoadLanes(GetPosition())), LoadLanes(direction));
    const float d2 = _mm_cvtss_f32(sums);
    const float start2 = _startAtten * _startAtten;
    // Whether a point lies within reach changes from point to point: the
    // colour is computed either way and the reach picks it or black.
    const __m128 lit = LitLanes(d2, start2, _mm_cvtss_f32(_mm_shuffle_ps(sums, sums, 0x55)), 1, 1, true);
    _mm_storeu_ps(&out.r, BlackUnless(_mm_cmplt_ps(_mm_set1_ps(d2), _mm_set1_ps(ReachFactor2 * start2)), lit));
  }

  // Start^2 x the luminance of the diffuse colour (0.299 r + 0.587 g +
  // 0.114 b), each term weighted in the weighted form.
  float GetImportance() const override;
  float GetImportanceWeighted(const float *weights) const override;
  // Five times the importance: point lights rank above beams.
  float GetSortImportance() const override { return 5 * GetImportance(); }
  Color GetFlareColor() const override { return _diffuse; }
  void Describe(LightDescription &out, float factor) const override;

  using LightPositionedColored::LoadColors;
  // The same entries as effect values over the owner's context: each may
  // be an expression of the context's values.
  void LoadColors(const ParamEntry &cls, const EffectValueContext &values);

  // "diffuse", "ambient" and "brightness" (the start distance as stored).
  [[nodiscard]] LSError Serialize(ParamArchive &ar);

private:
  float _startAtten = BrightnessScale;
  int32_t _flags = 0;
};

// A cone of light along the light's world direction: full strength inside
// the inner cone, fading to nothing at the outer cone.
class LightReflector : public LightPositionedColored {
public:
  // The default range (also the stored form of brightness 4).
  static constexpr float DefaultRange = 200.0f;

  // The beam angle in degrees.
  LightReflector(const Color &diffuse, const Color &ambient, float angle);

  // The range: full strength up to it.
  float GetBrightness() const override { return _range; }
  void SetBrightness(float brightness) override { _range = brightness * BrightnessScale; }
  // The beam angle in degrees with its derived figures: tan(half angle),
  // cos(0.333 angle) of the outer and cos(0.222 angle) of the inner cone.
  void SetAngle(float angle);
  float GetAngle() const { return _angle; }
  float GetTanHalfAngle() const { return _tanHalfAngle; }
  float GetCosOuter() const { return _cosOuter; }
  float GetCosInner() const { return _cosInner; }
  // A beam angle that is not above 0 has no cone: the light reaches
  // nothing.
  bool HasBeam() const { return _angle > 0; }

  // The flare the scene draws over the light.
  void SetFlare(LODShapeWithShadow *model, float size, bool flag);
  LODShapeWithShadow *GetFlareModel() const { return _flareModel; }
  float GetFlareSize() const { return _flareSize; }
  bool GetFlareFlag() const { return _flareFlag != 0; }

  // 0 behind the light, at ten times the range or beyond and outside the
  // outer cone; else the cosine towards the light times (range /
  // distance)^2 beyond the range, faded between the cones.
  float GetIntensity(const Vector3P &point, const Vector3P &direction) const override;
  // Black behind the light, at ten times the range or beyond and outside the
  // outer cone; else as a point light's with the range, the diffuse part
  // (where the cosine is positive) faded between the cones. Inline: most
  // points lie outside a beam, and they leave black at once.
  void GetLitColor(Color &out, const Vector3P &point, const Vector3P &direction) const final {
    // The beam test is one more term of the lit test rather than a branch of
    // its own before the light's values are read: a caller's loop then reads
    // them once, not again for every point behind that branch.
    //
    // The way from the light's squared length d2 and its part along the axis
    // are formed side by side in two lanes, each sum in the order of the plain
    // products (x + y first, then z).
    const __m128 w = _mm_sub_ps(LoadLanes(point), LoadLanes(GetPosition()));
    const __m128 sums = SumsOfProducts(w, LoadLanes(GetDirection()));
    const float d2 = _mm_cvtss_f32(sums);
    const float r2 = _range * _range;
    // The three tests at once, joined into one flag before the one branch on
    // it (the empty statement keeps the compiler from splitting them into
    // branches again): few points are lit, so that branch is nearly always
    // taken the same way, while the reach or the side of the light alone
    // changes at random from point to point. One compare of
    // (d2, -axial, axial^2, axial^2) < (100 r2, 0, cos(outer)^2 d2, the same):
    // lane 0 is the reach, lane 1 axial > 0 (the sign flipped exactly), and
    // lanes 2 and 3 are set where the point lies outside the outer cone. The
    // point is lit where exactly lanes 0 and 1 are set; a coordinate that is
    // not a number clears lane 0 or 1 and leaves the point black.
    const __m128 lhs = _mm_shuffle_ps(_mm_xor_ps(sums, _mm_setr_ps(0, -0.0f, 0, 0)), _mm_mul_ps(sums, sums), _MM_SHUFFLE(1, 1, 1, 0));
    const __m128 rhs = _mm_shuffle_ps(_mm_setr_ps(ReachFactor2 * r2, 0, 0, 0), _mm_mul_ps(sums, _mm_set1_ps(_cosOuter2)), _MM_SHUFFLE(0, 0, 1, 0));
    unsigned lit = _mm_movemask_ps(_mm_cmplt_ps(lhs, rhs));
    asm("" : "+r"(lit));
    // The normal is read for every point, lit or not: callers walk arrays of
    // points and normals, and reading the normals of the few lit points only
    // would turn that walk into scattered reads. The empty statement keeps
    // the compiler from moving the read behind the test; one component keeps
    // the walk in step, and the dot product is formed for the lit points only.
    asm("" : : "x"(direction.X()));
    if (lit != 3 || !HasBeam()) {
      out = Color(0, 0, 0, 1);
      return;
    }
    const Vector3P v(_mm_cvtss_f32(w), _mm_cvtss_f32(_mm_shuffle_ps(w, w, 0x55)), _mm_cvtss_f32(_mm_movehl_ps(w, w)));
    const float axial = _mm_cvtss_f32(_mm_shuffle_ps(sums, sums, 0x55));
    const float axial2 = axial * axial;
    const float outer2 = _cosOuter2 * d2;
    const float dot = direction.DotProduct(v);
    // A point in front of the light is never at its position: d2 > 0 here.
    const float inner2 = _cosInner2 * d2;
    _mm_storeu_ps(&out.r, LitLanes(d2, r2, dot, axial2 - outer2, inner2 - outer2, axial2 > inner2));
  }
  // As a point light's with the range for the start distance; ranked at
  // its importance.
  float GetImportance() const override;
  float GetImportanceWeighted(const float *weights) const override;
  // Within margin + 10 m of the light every point counts; beyond, a point
  // farther from the beam axis (at 10 m nearer the light) than margin +
  // tan(half angle) x its distance lies outside. Everything lies outside a
  // beam without cone.
  bool IsOutsideBeam(const Vector3P &point, float margin) const override;
  // The flare, when the scene's light-flare visibility is at least 0.01.
  void Draw(int clipFlags, bool skip) override;
  void Describe(LightDescription &out, float factor) const override;

  ~LightReflector() override;

private:
  // The fade between the outer and the inner cone for (D . v)^2 and d^2: 1
  // inside the inner cone.
  float ConeFade(float axial2, float d2) const;

  float _angle = 0;
  float _tanHalfAngle = 0, _cosOuter = 1, _cosInner = 1;
  // The squares of the two cone cosines.
  float _cosOuter2 = 1, _cosInner2 = 1;
  float _range = DefaultRange;
  Ref<LODShapeWithShadow> _flareModel;
  float _flareSize = 1;
  uint8_t _flareFlag = 0;
};
