/*
 * Produces the flash and the puffs of a firing weapon for a limited time after a start call. The
 * light source counts down its own time, creates a point light when it first needs one and sets
 * its place and brightness at each step. The cloud source emits cloudlets that burst away from the
 * muzzle, with their rise and size set after creation. The fire source joins both: it starts,
 * steps and saves the light together with the clouds, and uses its own model and cloudlet
 * settings.
 */
#include "lib/Smokes/weaponSources.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Math/random.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/world.hpp"

namespace {

namespace LightStatement {
// These texts name the statement that failed when a saved state is transferred.
constexpr const char *TimeToLight = "ar.Serialize(\"timeToLight\", _timeToLight, 1)";
constexpr const char *InvTotalTimeToLight = "ar.Serialize(\"invTotalTimeToLight\", _invTotalTimeToLight, 1)";
constexpr const char *LightIntensity = "ar.Serialize(\"lightIntensity\", _lightIntensity, 1)";
} // namespace LightStatement

constexpr const char *TimeToLiveStatement = "ar.Serialize(\"timeToLive\", _timeToLive, 1)";
constexpr const char *LightSubclassStatement = "ar.Serialize(\"light\", _light, 1)";

// The farthest a cloudlet of the muzzle flies off from it, in m/s, and how
// fast it flies per metre of its starting offset.
constexpr float MaxBurstSpeed = 25.0f, BurstSpeedPerMetre = 4.0f;

} // namespace

// ---- WeaponLightSource ---------------------------------------------------------------------

WeaponLightSource::WeaponLightSource() = default;
WeaponLightSource::~WeaponLightSource() = default;

void WeaponLightSource::Start(float time, float intensity, bool flicker) {
  // 1 / (3 t) is not finite for t = 0, and a brightness of t = inf x 0
  // would be NaN.
  if (!(time > 0)) return;
  // The flash runs for three times the given time: 0.1 s gives a flash of 0.3 s, with its peak
  // after 0.15 s when it does not flicker.
  _timeToLight = 3 * time;
  _invTotalTimeToLight = 1 / (3 * time);
  _lightIntensity = intensity;
  _flicker = flicker;
}

void WeaponLightSource::Simulate(const Vector3P &position, float deltaT) {
  // Also a NaN time (from a saved game) ends the flash.
  if (!(_timeToLight >= 0)) {
    // Only this reference is dropped. It happens one step after the time turns negative; the step
    // that crosses zero still updates the light.
    _light = nullptr;
    return;
  }
  _timeToLight -= deltaT;
  // The light is not among the saved keys, so a flash loaded midway gets a new one at its next
  // step.
  if (!_light) {
    _light = new LightPoint(FlashDiffuse, FlashAmbient);
    if (GScene) GScene->AddLight(_light);
  }
  float brightness;
  if (_flicker) {
    // Flicker ignores the time left: a draw of 0.5 gives 0.8 of the intensity, early or late in
    // the flash.
    brightness = _lightIntensity * (0.6f + 0.4f * GRandGen.NextFloat());
  } else {
    const float t = _invTotalTimeToLight * _timeToLight;
    // A triangle over the time left, peaking at the half. With intensity 10, t = 0.75 gives 5, t =
    // 0.5 gives 10, and an overrun to t = -0.1 gives -2, which is cut to 0 below.
    brightness = _lightIntensity * 2 * (0.5f - std::fabs(t - 0.5f));
  }
  // Negative and not-a-number results alike give no light.
  if (!(brightness > 0)) brightness = 0;
  _light->SetPosition(position);
  _light->SetBrightness(brightness);
}

LSError WeaponLightSource::Serialize(ParamArchive &ar) {
  namespace S = LightStatement;
  PAR_CHECK_AS(ar.Serialize("timeToLight", _timeToLight, 1), S::TimeToLight);
  PAR_CHECK_AS(ar.Serialize("invTotalTimeToLight", _invTotalTimeToLight, 1), S::InvTotalTimeToLight);
  PAR_CHECK_AS(ar.Serialize("lightIntensity", _lightIntensity, 1), S::LightIntensity);
  return LSOK;
}

// ---- WeaponCloudsSource --------------------------------------------------------------------

WeaponCloudsSource::WeaponCloudsSource(LODShapeWithShadow *shape, float interval)
    : WeaponCloudsSource(ExactShape{}, shape ? shape : GScene ? GScene->GetCloudletBasicModel() : nullptr, interval) {}

// Takes the shape as it is, null included, so a derived source can choose its own fallback without
// the basic model being put in its place.
WeaponCloudsSource::WeaponCloudsSource(ExactShape, LODShapeWithShadow *shape, float interval)
    : DustSource(ExactShape{}, shape, interval) {
  _size = 0.2f;
  _sourceSize = 0.2f;
  _cloudletAccY = 0.4f;
  _cloudletMinYSpeed = 0.2f;
  _cloudletMaxYSpeed = 0.8f;
  _cloudletGrowUp = 0.1f;
  _cloudletFadeIn = 0.01f;
  _cloudletFadeOut = 0.3f;
  _cloudletDuration = 0.3f;
  _cloudletAnimPeriod = 1.0f;
}

void WeaponCloudsSource::Simulate(const Vector3P &position, const Vector3P &speed, float intensity, float deltaT) {
  // Inactive until started, and again once the time has run out.
  if (!(_timeToLive >= 0)) return;
  // Time runs on even when the intensity is too low to emit, and the step that crosses zero may
  // still emit.
  _timeToLive -= deltaT;
  if (intensity < 0.01f) return;
  EmitWhileDue(deltaT, [&] { return ClampedFactor(position); }, [&](float factor) {
    const Vector3P offset = DrawOffset();
    DrawCloudletSize(intensity);
    // Away from the muzzle, never downwards: the speed the cloudlet is made
    // with is replaced by that burst.
    const Vector3P start = position + offset;
    Vector3P away = start - position;
    // Flattened before the length is measured, so an offset straight down has no length left and
    // the cloudlet keeps just the source's speed.
    away[1] = std::max(away[1], 0.0f);
    const float size2 = away.SquareSize();
    Vector3P burst = speed;
    if (size2 > FLT_MIN) {
      const float size = std::sqrt(size2);
      // An offset of 0.2 m gives 0.8 m/s, and the cap takes over from 6.25 m. The source's speed
      // is added after the cap and is not limited by it.
      burst = away * (std::min(BurstSpeedPerMetre * size, MaxBurstSpeed) / size) + speed;
    }
    Ref<Cloudlet> cloudlet = CreateCloudletWithSpeed(start, burst, factor);
    if (!cloudlet) return;
    // The random factor is centred on the set size: a draw of 0.5 gives exactly _size times
    // factor.
    cloudlet->SetSize(_cloudletGrowUp, (GRandGen.NextFloat() + 0.5f) * _size * factor);
    // Cloudlet::Simulate holds the vertical speed within these limits, so from the first step the
    // upward part of the burst is cut to at most _cloudletMaxYSpeed.
    cloudlet->SetRise(_cloudletAccY * intensity * 1.5f, _cloudletMinYSpeed, _cloudletMaxYSpeed);
    cloudlet->SetFriction(0, 0);
    if (GWorld) GWorld->AddCloudlet(cloudlet);
  });
}

LSError WeaponCloudsSource::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(DustSource::Serialize(ar), CloudletSourceStatement::Base);
  PAR_CHECK_AS(ar.Serialize("timeToLive", _timeToLive, 1), TimeToLiveStatement);
  return LSOK;
}

// ---- WeaponFireSource ----------------------------------------------------------------------

WeaponFireSource::WeaponFireSource(LODShapeWithShadow *shape, float interval)
    : WeaponCloudsSource(ExactShape{}, shape ? shape : GScene ? GScene->GetCloudletFireModel() : nullptr, interval) {
  // Assigned after the cloud source's constructor has set its own values; those not named here,
  // such as the rise limits and the fade-in, stay as it left them.
  _size = 0.5f;
  _sourceSize = 0.5f;
  _cloudletGrowUp = 0.2f;
  _cloudletFadeOut = 0.5f;
  _cloudletDuration = 0.2f;
}

// The two parts run for different lengths: the light glows for three times the time given to the
// clouds. A time that is not positive leaves the light as it was.
void WeaponFireSource::Start(float time, float intensity, bool flicker) {
  _light.Start(time, intensity, flicker);
  WeaponCloudsSource::Start(time);
}

void WeaponFireSource::Simulate(const Vector3P &position, const Vector3P &speed, float intensity, float deltaT) {
  // Stepped on its own, because the cloud step returns early at low intensity or after its time is
  // up, while the flash must still fade and release its light.
  _light.Simulate(position, deltaT);
  WeaponCloudsSource::Simulate(position, speed, intensity, deltaT);
}

LSError WeaponFireSource::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(WeaponCloudsSource::Serialize(ar), CloudletSourceStatement::Base);
  // The light is stored as an object under its own key, apart from the keys of the cloud source.
  PAR_CHECK_AS(ar.SerializeObject("light", _light, 1), LightSubclassStatement);
  return LSOK;
}
