#pragma once
// The main light of the world, standing for the sun by day and the moon by
// night: the directions of sun and moon, the direction that lights the
// scene and casts the shadows, the main light's colours, the sky colours,
// the moon's colours and phase, and how far the day has turned into dusk or
// night. The scene's lighting update sets the colours (SetLighting); the
// clock sets the directions (Recalculate). It also gives the eye
// accommodation the world feeds to the camera's exposure.
#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"

class TLMaterial;
class ParamEntry;
class World;

class LightSun {
public:
  LightSun();
  LightSun(const LightSun &) = delete;
  LightSun &operator=(const LightSun &) = delete;

  // The main light's colours from the landscape's lighting: ambient A,
  // diffuse D, sky colour K and the light level m (0.5 or more: the sun
  // lights the scene). The moon lights the night by the part of it that is
  // lit and by how high it stands. Returns the factor the ambient colour
  // was scaled by.
  float SetLighting(const Color &ambient, const Color &diffuse, const Color &sky, float level);

  // The latitude of the sky without a world: -40 degrees.
  static constexpr float DefaultLatitude = -0.69813174f;
  // The five colours and the three angles (degrees) of the world's
  // lighting class.
  void Load(const ParamEntry &cls);
  // The directions of sun and moon from the world's latitude (or
  // DefaultLatitude without a world) and the clock, then
  // RecalculatePhases.
  void Recalculate(const World *world);
  // From the current sun and moon directions: the moon's phase, the dusk
  // and night factors, the main light and shadow directions (by the light
  // level) and the moon's colours by its height.
  void RecalculatePhases();
  // The eye-accommodation target for a view along the unit view direction
  // with the camera's vertical field-of-view value (the horizontal one is
  // not used): how much the exposure must lift the scene's brightness,
  // within [0.0003, 4]. Glare from the main light counts unless the terrain,
  // the camera's own vehicle or (unless skipped, or while the world's flag
  // says so) an object hides it.
  float GetAccommodation(const Vector3P &view, float fovHorizontal, float fovVertical, bool skipSunTest) const;

  // As a point light's: combined ambient = (material diffuse x diffuse +
  // material ambient x ambient) x factor, combined diffuse = diffuse x the
  // material's emissive colour x factor.
  void PrepareColors(const TLMaterial &material, float factor);
  // Diffuse x x + ambient (alpha included): the main light's colour on a
  // surface lit at the cosine x.
  Color LitColorAmbient(float x) const { return _diffuse * x + _ambient; }
  // Combined diffuse x x + combined ambient: the same for the material
  // PrepareColors was given.
  Color LitColorCombined(float x) const { return _combinedDiffuse * x + _combinedAmbient; }

  // ---- directions (from the light towards the ground) ----
  const Vector3P &SunDirection() const { return _sunDirection; }
  const Vector3P &MoonDirection() const { return _moonDirection; }
  const Vector3P &LightDirection() const { return _lightDirection; }
  const Vector3P &ShadowDirection() const { return _shadowDirection; }
  void SetSunDirection(const Vector3P &d) { _sunDirection = d; }
  void SetMoonDirection(const Vector3P &d) { _moonDirection = d; }
  // Sets the main light direction and the shadow direction from it: its y
  // replaced by min(y, -0.2), then normalised.
  void SetLightDirection(const Vector3P &d);
  // Sets the shadow direction alone (the light's own direction stays).
  void SetShadowDirection(const Vector3P &d) { _shadowDirection = d; }
  const Vector3P &SunDirectionCopy() const { return _sunDirectionCopy; }
  const Vector3P &MoonMinusSun() const { return _moonMinusSun; }
  // The orientation of the star field (the sky's rotation).
  const Matrix3P &SkyOrientation() const { return _skyOrientation; }
  void SetSkyOrientation(const Matrix3P &orientation) { _skyOrientation = orientation; }
  // The axis the moon's disc is turned about (its up direction when drawn).
  const Vector3P &MoonAxis() const { return _moonAxis; }
  void SetMoonAxis(const Vector3P &axis) { _moonAxis = axis; }

  // ---- colours ----
  const Color &GetDiffuse() const { return _diffuse; }
  const Color &GetAmbient() const { return _ambient; }
  // The sky colour the lighting last gave (SetLighting's sky), and the two
  // sky colours made from it.
  const Color &GetSkyColor() const { return _skyColor; }
  const Color &GetSkyColorA() const { return _skyColorA; }
  const Color &GetSkyColorB() const { return _skyColorB; }
  const Color &GetMoonObjectColor() const { return _moonObjectColor; }
  const Color &GetMoonHaloColor() const { return _moonHaloColor; }
  const Color &GetCombinedAmbient() const { return _combinedAmbient; }
  const Color &GetCombinedDiffuse() const { return _combinedDiffuse; }
  void SetDiffuse(const Color &c) { _diffuse = c; }
  void SetAmbient(const Color &c) { _ambient = c; }

  // ---- factors ----
  float MoonPhase() const { return _moonPhase; }
  float DuskFactor() const { return _duskFactor; }
  float NightFactor() const { return _nightFactor; }
  void SetNightFactor(float f) { _nightFactor = f; }
  void SetDuskFactor(float f) { _duskFactor = f; }
  float LightLevel() const { return _lightLevel; }
  // How visible the stars are (0 by day .. 1 at night).
  float StarsVisibility() const { return _starsVisibility; }
  void SetStarsVisibility(float visibility) { _starsVisibility = visibility; }
  void SetLightLevel(float level) { _lightLevel = level; }
  // The cap of the flares' brightness this light allows.
  float FlareCap() const { return _flareCap; }
  void SetFlareCap(float cap) { _flareCap = cap; }

  // ---- configured values ----
  Color _groundReflection{0.085f, 0.068f, 0.034f, 1};
  Color _moonObjectColorFull{0.9f, 0.9f, 1.0f, 0.7f};
  Color _moonHaloObjectColorFull{0.9f, 0.9f, 1.0f, 0.05f};
  Color _moonsetObjectColor{0.9f, 0.75f, 0.4f, 1};
  Color _moonsetHaloObjectColor{0.9f, 0.5f, 0.2f, 1};
  // An angle in radians with its sine and the inverse of the sine.
  struct Angle {
    float radians, sine, invSine;
    explicit Angle(float degrees);
  };
  Angle _sunSunset{20}, _endSunset{10}, _nightAngle{5};

private:
  // -(sun . moon) within [-1, 1]: 1 with the moon opposite the sun.
  float Opposition() const;

  Vector3P _sunDirection{0, -1, 0};
  Vector3P _moonDirection{0, 1, 0};
  Vector3P _lightDirection{0, -1, 0};
  Vector3P _shadowDirection{0, -1, 0};
  Vector3P _sunDirectionCopy{0, -1, 0};
  Vector3P _moonMinusSun{0, 2, 0};
  Matrix3P _skyOrientation = M3Identity;
  Vector3P _moonAxis{0, 1, 0};
  Color _diffuse, _ambient;
  Color _skyColor{1, 1, 1, 1}, _skyColorA{1, 1, 1, 1}, _skyColorB{1, 1, 1, 1};
  Color _moonObjectColor{0.9f, 0.9f, 1.0f, 0.7f}, _moonHaloColor{0.9f, 0.9f, 1.0f, 0.05f};
  Color _combinedAmbient, _combinedDiffuse;
  float _moonPhase = 0;
  float _duskFactor = 0, _nightFactor = 0;
  float _lightLevel = 1;
  float _starsVisibility = 0;
  float _flareCap = 1;
};
