/*
 * Works out where sun and moon stand, which of them lights the scene and in what colours, and how
 * far the eye adapts to the result. Recalculate turns the clock and latitude into directions and
 * passes them on to RecalculatePhases, which derives the factors and the moon's colours.
 * SetLighting reads those stored directions, so it should follow Recalculate when the clock has
 * moved. Directions run from the light to the ground, so a negative y means the body is above the
 * horizon. GetAccommodation only reads this state.
 */
#include "lib/Scene/lightSun.hpp"

#include <algorithm>
#include <cmath>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {
constexpr float DegreesToRadians = 0.017453292f;
// The moon lights nothing below 0.006 under the horizon and fully from 0.07
// above it (1 / 0.076 between).
constexpr float MoonFullHeight = -0.07f, MoonSetHeight = 0.006f, MoonRiseScale = 13.157895f;

constexpr float SkyTwoPi = 6.28318530718f;
// The moon's revolutions a year, counted from an epoch three days into
// 1985; the year's turn starts 11 days into the year.
constexpr float MoonRevolutionsPerYear = 13.035714f, MoonEpochYear = 1985.0f, MoonEpochOffset = 0.008219179f;
constexpr float YearOffset = 0.030136988f;

// The fixed turns of the sky: the earth's axial tilt (23 degrees), the
// moon's orbit tilt (5 degrees) and the turn from the sky's frame to the
// world's.
struct SkyRotations {
  Matrix3P tilt, moonTilt, base;
  SkyRotations() {
    tilt.SetRotationX(0.4014257f);
    moonTilt.SetRotationZ(0.08726647f);
    base.SetRotationX(-SkyTwoPi / 4);
  }
};

// The accommodation: the main light can dazzle while its direction has y
// below this; its ray reaches this far beyond the view distance; the
// geometry kinds of the object test; the range of the result.
constexpr float AccommodationSunAbove = 0.02f;
constexpr float AccommodationRayReach = 1.1f;
constexpr int32_t AccommodationCollisionKind = 1, AccommodationFallbackKind = 4;
constexpr float AccommodationMin = 0.0003f, AccommodationMax = 4.0f;
} // namespace

// The initialisers run in declaration order, each using the one before it. A zero angle would make
// invSine infinite.
LightSun::Angle::Angle(float degrees)
    : radians(degrees * DegreesToRadians), sine(std::sin(radians)), invSine(1.0f / sine) {}

LightSun::LightSun() : _diffuse(1, 1, 1, 1), _ambient(1, 1, 1, 1) {}

void LightSun::SetLightDirection(const Vector3P &d) {
  _lightDirection = d;
  Vector3P shadow = d;
  // For a unit direction this keeps shadows at most five times as long as the caster is high,
  // since the horizontal part is at most 1 against a drop of 0.2.
  if (shadow.Y() > -0.2f) shadow[1] = -0.2f;
  _shadowDirection = shadow.Normalized();
}

float LightSun::SetLighting(const Color &ambient, const Color &diffuse, const Color &sky, float level) {
  const float w = _moonDirection.Y();
  float moonFactor;
  // Between the two heights the factor falls linearly: at w = -0.032 it is 1 - 0.038 * 13.16,
  // about 0.5.
  if (w < MoonFullHeight)
    moonFactor = 1;
  else if (w > MoonSetHeight)
    moonFactor = 0;
  else
    moonFactor = 1 - (w - MoonFullHeight) * MoonRiseScale;
  // The lit part of the moon: 1 when it stands opposite the sun.
  const float opposite = Opposition();
  // A half moon has opposite = 0 and gives half the light; a new moon has -1 and gives none.
  const float moonLight = moonFactor * (opposite + 1) * 0.5f;
  // Full daylight leaves the ambient colour as it is. At level 0 it is scaled by 0.1 without
  // moonlight and by 1.1 under a high full moon.
  const float scale = level + (1 - level) * (moonLight + 0.1f);
  _ambient = ambient * scale;
  // RecalculatePhases chooses the main light by the same 0.5 threshold from the stored level. The
  // two must agree, or the light direction would jump between calls.
  if (level >= 0.5f) {
    _diffuse = diffuse;
    SetLightDirection(_sunDirection);
  } else {
    _diffuse = diffuse * moonLight;
    SetLightDirection(_moonDirection);
  }
  _skyColor = sky;
  _skyColorA = sky * 1.2f;
  _skyColorB = sky * 0.7f;
  _lightLevel = level;
  return scale;
}

void LightSun::PrepareColors(const TLMaterial &material, float factor) {
  // The products are taken now, so LitColorCombined keeps using the old light after a colour
  // change until this is called again.
  _combinedAmbient = (material.diffuse * _diffuse + material.ambient * _ambient) * factor;
  _combinedDiffuse = _diffuse * material.emissive * factor;
}

// ---- configuration ----

void LightSun::Load(const ParamEntry &cls) {
  // The moon's current colours are mixed from these only in RecalculatePhases, so loaded values
  // show after its next run.
  GetColor(_groundReflection, *(cls >> "groundReflection"));
  GetColor(_moonObjectColorFull, *(cls >> "moonObjectColorFull"));
  GetColor(_moonHaloObjectColorFull, *(cls >> "moonHaloObjectColorFull"));
  GetColor(_moonsetObjectColor, *(cls >> "moonsetObjectColor"));
  GetColor(_moonsetHaloObjectColor, *(cls >> "moonsetHaloObjectColor"));
  _sunSunset = Angle((cls >> "sunSunset")->GetFloat());
  _endSunset = Angle((cls >> "endSunset")->GetFloat());
  _nightAngle = Angle((cls >> "nightAngle")->GetFloat());
}

// ---- directions ----

void LightSun::Recalculate(const World *world) {
  const float latitude = world ? world->GetLatitude() : DefaultLatitude;
  const Clock &clock = Glob().clock;
  // Despite the variable's name this is used as a fraction of the year: one whole unit makes a
  // full turn of yearTurn. The time of day is likewise a fraction of a day.
  const float dayOfYear = clock.GetTimeInYear();
  const float year = float(clock.GetYear());
  const float timeOfDay = clock.GetTimeOfDay();

  static const SkyRotations rotations;
  Matrix3P moonOrbit, yearTurn, dayTurn, latitudeTurn;
  moonOrbit.SetRotationY(((dayOfYear + year - MoonEpochYear - MoonEpochOffset) * MoonRevolutionsPerYear + 0.5f) *
                         SkyTwoPi);
  yearTurn.SetRotationY((dayOfYear - YearOffset) * SkyTwoPi);
  dayTurn.SetRotationY(timeOfDay * SkyTwoPi);
  latitudeTurn.SetRotationX(latitude);

  const Matrix3P place = dayTurn * yearTurn * latitudeTurn;
  // Transposing a rotation inverts it, which takes directions into the observer's frame. The axial
  // tilt enters here for sun and moon, while the star field's matrix below is built without it.
  const Matrix3P toSky = rotations.base * (rotations.tilt * place).Transposed();
  Vector3P sun = toSky * yearTurn.Direction();
  Vector3P moon = toSky * (rotations.moonTilt * moonOrbit).Direction();

  Matrix3P sky = rotations.base * place.Transposed();
  for (int column = 0; column < 3; ++column) {
    Vector3P c = column == 0 ? sky.DirectionAside() : column == 1 ? sky.DirectionUp() : sky.Direction();
    // Negating x and z is a half turn about the vertical. Sun and moon get the same turn below,
    // which keeps them in line with the star field.
    c = Vector3P(-c.X(), c.Y(), -c.Z());
    if (column == 0) sky.SetDirectionAside(c);
    else if (column == 1) sky.SetDirectionUp(c);
    else sky.SetDirection(c);
  }
  _skyOrientation = sky;

  sun = Vector3P(-sun.X(), sun.Y(), -sun.Z()).Normalized();
  moon = Vector3P(-moon.X(), moon.Y(), -moon.Z());
  _sunDirection = sun;
  _moonDirection = moon;
  _sunDirectionCopy = sun;
  _moonMinusSun = moon - sun;
  // Has to come last, since it reads both new directions.
  RecalculatePhases();
}

float LightSun::Opposition() const {
  // Rounding can take the product of two unit vectors just beyond 1; the
  // arc cosine of the phase needs it within [-1, 1].
  return std::clamp(-_sunDirection.DotProduct(_moonDirection), -1.0f, 1.0f);
}

void LightSun::RecalculatePhases() {
  const float p = Opposition();
  // A full moon gives 0.5, a half moon 0.75 and a new moon 1. The arc cosine does not tell a
  // waxing moon from a waning one.
  _moonPhase = std::acos(p) / SkyTwoPi + 0.5f;
  const float s = std::fabs(_sunDirection.Y());
  // A positive y means the sun is below the horizon. With the default angles the night factor
  // reaches about 0.5 at 5 degrees below and 1 at 10. Above the horizon the dusk factor falls from
  // 1 to 0 over the first 5 degrees, being 0.5 at about 2.5.
  if (_sunDirection.Y() > 0) {
    _nightFactor = std::min(1.0f, s * _endSunset.invSine);
    _duskFactor = 1;
  } else {
    _duskFactor = s > _nightAngle.sine ? 0.0f : 1 - s * _nightAngle.invSine;
    _nightFactor = 0;
  }
  SetLightDirection(_lightLevel >= 0.5f ? _sunDirection : _moonDirection);

  const float h = -_moonDirection.Y();
  if (h < 0) {
    _moonObjectColor = _moonsetObjectColor;
    _moonHaloColor = _moonsetHaloObjectColor;
  } else if (h > _sunSunset.sine) {
    _moonObjectColor = _moonObjectColorFull;
    _moonHaloColor = _moonHaloObjectColorFull;
  } else {
    // t runs from 1 at the horizon, the moonset colour, to 0 at the sunSunset angle. With the
    // default 20 degrees, h = 0.171 gives an even mix.
    const float t = 1 - h * _sunSunset.invSine;
    _moonObjectColor = _moonObjectColorFull + (_moonsetObjectColor - _moonObjectColorFull) * t;
    _moonHaloColor = _moonHaloObjectColorFull + (_moonsetHaloObjectColor - _moonHaloObjectColorFull) * t;
  }
  // These replace the blended alpha, so the alpha of the moonset colours has no effect. With the
  // defaults a half moon has p = 0, which leaves the disc at its full 0.7 but halves the halo to
  // 0.025.
  _moonObjectColor.a = _moonObjectColorFull.a * std::min(p + 1, 1.0f);
  _moonHaloColor.a = _moonHaloObjectColorFull.a * (p + 1) * 0.5f;
}

// ---- eye accommodation ----

float LightSun::GetAccommodation(const Vector3P &view, float, float fovVertical, bool skipSunTest) const {
  const Vector3P &d = _lightDirection;
  const float diffuseLight = 0.5f * _diffuse.Luminance();
  const float ambientLight = 0.5f * _ambient.Luminance();
  const float c = d.DotProduct(view);
  // A level view counts as half sky. Looking up with y = 0.5 and a field-of-view value of 1.2
  // raises the share to 0.75, and looking down far enough brings it to 0.
  const float skyShare = std::max(0.0f, 0.6f / fovVertical * view.Y() + 0.5f);

  // The pair from SetLighting stands in when there is no landscape to ask.
  Color skyA = _skyColorA, skyB = _skyColorB;
  if (GLandscape) GLandscape->GetSkyColors(-_sunDirection.Y(), skyA, skyB);
  const float sky = 0.65f * skyA.Luminance();

  float glareKept = 0, diffuseShare = 1;
  if (d.Y() < AccommodationSunAbove) {
    if (skipSunTest) {
      glareKept = 1;
    } else {
      const float range = GViewDistance;
      // The ray is longer than the range it is compared with, so a missing landscape or world,
      // which yields reach, passes the test below.
      const float reach = range * AccommodationRayReach;
      const Vector3P camera = GScene ? GScene->GetCameraPosition() : VZero;
      const Vector3P towards = -d;
      const float ground = GLandscape ? GLandscape->IntersectWithGroundOrSea(nullptr, camera, towards, 0, reach) : reach;
      const float vehicle = GWorld ? GWorld->IntersectCameraVehicle(camera, towards, 0, reach) : reach;
      if (range <= ground && range <= vehicle) {
        float visible = 1;
        Object *linked = GWorld ? GWorld->GetCameraLinkedObject() : nullptr;
        // A linked object is found only through a world, so GWorld is known to be set here.
        if (linked && GLandscape && !GWorld->IsSunObjectTestSkipped()) {
          CollisionBuffer hits;
          GLandscape->ObjectCollision(hits, linked, nullptr, camera, camera + towards * range, 0, AccommodationCollisionKind,
                                      AccommodationFallbackKind);
          for (const CollisionInfo &hit : hits)
            if (hit.object && hit.object->GetShape()) visible = 0;
        }
        // Visible 1 gives 0.1 and a full diffuse share; visible 0 gives 1 and a share of 0.3.
        glareKept = 1 - 0.9f * visible;
        diffuseShare = 0.7f * visible + 0.3f;
      }
    }
  }

  const float height = std::clamp(-1.6f * d.Y(), 0.0f, 1.0f);
  const float facing = std::max(-c, 0.0f);
  // With d.Y() = -0.5, a view straight into the light and glareKept at 0.1, height is 0.8 and the
  // root of 1 - 0.72 is about 0.53. With glareKept at 1 the numerator is 1 whatever the view.
  const float numerator = std::sqrt(1 - height * facing * (1 - glareKept));
  // Both branches give 0.06 at c = 0, so the weight has no jump. It reaches 0.4 with the light
  // directly behind the viewer and 0.02 when facing it.
  const float w = c > 0 ? 0.34f * c + 0.06f : 0.04f * (c + 1) + 0.02f;
  const float brightness = (w * diffuseShare * diffuseLight + ambientLight) * (1 - skyShare) + skyShare * sky;
  // The limits are compared by multiplication, so a zero brightness with a positive numerator
  // returns the maximum without a division.
  if (numerator < AccommodationMin * brightness) return AccommodationMin;
  if (numerator > AccommodationMax * brightness) return AccommodationMax;
  return numerator / brightness;
}
