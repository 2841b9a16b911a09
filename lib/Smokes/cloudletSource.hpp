#pragma once
// Cloudlet emitters: plain value objects inside their owners (weapon
// states, vehicles, shells, wreck smoke) that release cloudlets at the
// position their owner steps them with. The farther the camera, the rarer
// and bigger the cloudlets: each emission moves the countdown on by the
// interval x k^2 and the cloudlet is made k times bigger, k being the
// distance factor (distance x field-of-view factor x level-of-detail
// factor) clamped as each kind of source does. The plain source, dust,
// water spray, exhaust and smoke live here; the muzzle sources in
// weaponSources.hpp.
#include <cfloat>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Smokes/cloudletType.hpp"
#include "lib/Smokes/smoke.hpp"

namespace CloudletSourceStatement {
// The statement text the saved state reports when the base part fails.
constexpr const char *Base = "base::Serialize(ar)";
} // namespace CloudletSourceStatement

class CloudletSource : public SerializeClass {
public:
  // A countdown that still lies at or below 0 after this many emissions in
  // one step starts again from 0: a loaded countdown far below 0 (or minus
  // infinity) would otherwise emit without end.
  static constexpr int MaxEmissionsPerStep = 1000;
  // The length inverse a load gives a fade or flash length that is not
  // positive.
  static constexpr float LoadedUnsetInverse = 1e9f;

  // No shape for null; the cloudlet type is the bank's type of an empty
  // table.
  CloudletSource(LODShapeWithShadow *shape, float interval);
  ~CloudletSource() override;
  CloudletSource(const CloudletSource &) = delete;
  CloudletSource &operator=(const CloudletSource &) = delete;

  // Reads the keys of the configuration class (a missing key is reported
  // by the configuration and reads as 0); the cloudlet type becomes the
  // bank's type of this very class, and "cloudletShape" (mapped through
  // "CfgCloudletShapes") is loaded as a sprite. An empty or refused name
  // leaves no shape.
  virtual void Load(const ParamEntry &cls);
  // The same for an entry that may be missing or no class: then nothing is
  // read and the source keeps what it has.
  void Load(const ParamEntryPtr &cls) {
    if (cls && cls->IsClass()) Load(*cls);
  }

  // One cloudlet of the source's values at the position with the speed
  // (added to the source's own) and k times the size; null without a
  // shape. The caller adds it to the world's cloudlet list.
  Ref<Cloudlet> CreateCloudlet(const Vector3P &position, const Vector3P &speed, float factor);
  // One cloudlet each time the countdown runs out, the countdown then set
  // to the interval x k^2 with k = clamp(0.2 x distance factor, 1, 3).
  void Simulate(const Vector3P &position, const Vector3P &speed, float deltaT);

  // The base keys, the shape as its model name and the type as the class
  // path of its configuration class.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // The distance factor of a position: distance from the camera x the
  // camera's field-of-view factor x the scene's level-of-detail factor; 1
  // without a scene and for a product that is not finite.
  static float DistanceFactor(const Vector3P &position);
  // min(max(DistanceFactor(position), low), high), exactly. Where the
  // squared distance already puts the factor well below low or above high,
  // the bound is answered without the distance itself, whose table lookup
  // is the dearest part (most sources are either near or far); otherwise,
  // and for a camera, level-of-detail factor or bound outside the sane
  // range, it is computed in full.
  static float BoundedDistanceFactor(const Vector3P &position, float low, float high);

  float GetInterval() const { return _interval; }
  void SetInterval(float interval) { _interval = interval; }
  float GetNextTime() const { return _nextTime; }
  LODShapeWithShadow *GetShape() const { return _cloudletShape; }
  void SetShape(LODShapeWithShadow *shape) { _cloudletShape = shape; }
  CloudletType *GetCloudletType() const { return _cloudletType; }
  float GetCloudletDuration() const { return _cloudletDuration; }
  float GetCloudletAnimPeriod() const { return _cloudletAnimPeriod; }
  float GetCloudletSize() const { return _cloudletSize; }
  float GetCloudletAlpha() const { return _cloudletAlpha; }
  float GetCloudletGrowUp() const { return _cloudletGrowUp; }
  float GetCloudletFadeIn() const { return _cloudletFadeIn; }
  float GetCloudletFadeOut() const { return _cloudletFadeOut; }
  float GetCloudletAccY() const { return _cloudletAccY; }
  float GetCloudletMinYSpeed() const { return _cloudletMinYSpeed; }
  float GetCloudletMaxYSpeed() const { return _cloudletMaxYSpeed; }
  const Color &GetCloudletColor() const { return _cloudletColor; }
  void SetColor(const Color &color) { _cloudletColor = color; }
  const Vector3P &GetCloudletSpeed() const { return _cloudletSpeed; }
  void SetCloudletSpeed(const Vector3P &speed) { _cloudletSpeed = speed; }
  float GetCloudletInitT() const { return _cloudletInitT; }
  float GetCloudletDeltaT() const { return _cloudletDeltaT; }

protected:
  // CreateCloudlet with the cloudlet's whole speed given: the kinds whose
  // step replaces the speed set it once (setting an entity's speed costs
  // an inverse of its orientation).
  Ref<Cloudlet> CreateCloudletWithSpeed(const Vector3P &position, const Vector3P &speed, float factor);
  // The shape of a saved or configured model name: the name mapped
  // through "CfgCloudletShapes", then refused when it would lead outside
  // the working folder; null for an empty, refused or unusable model.
  static Ref<LODShapeWithShadow> LoadShapeOfName(const RString &name);
  // The emission loop of the dust, weapon cloud and smoke steps: counts the
  // countdown down and calls emit(k) while it is at or below 0, moving it
  // on by the interval x k^2. The clamped distance factor k comes from
  // factor() only once a cloudlet is due: most steps emit nothing. An
  // interval (or a step) that is not above 0 emits nothing and leaves the
  // countdown at 0.
  template <class Factor, class Emit> void EmitWhileDue(float deltaT, Factor &&factor, Emit &&emit);
  // The part of EmitWhileDue once a cloudlet is due, kept out of line so
  // that the steps that only count down stay short. The two functions come
  // by value, so a step that emits nothing does not build them in memory.
  template <class Factor, class Emit> [[gnu::noinline]] void EmitDue(Factor factor, Emit emit);

  Ref<LODShapeWithShadow> _cloudletShape;
  float _cloudletDuration = 1.0f;
  float _cloudletAnimPeriod = 3.0f;
  float _cloudletSize = 1.0f;
  float _cloudletAlpha = 1.0f;
  float _cloudletGrowUp = 1.0f;
  float _cloudletFadeIn = 0.5f;
  float _cloudletFadeOut = 2.0f;
  float _cloudletAccY = 0;
  float _cloudletMinYSpeed = -10;
  float _cloudletMaxYSpeed = 10;
  Color _cloudletColor{1, 1, 1, 1};
  Vector3P _cloudletSpeed{0, 0, 0};
  float _cloudletInitT = 0;
  float _cloudletDeltaT = 0;
  Ref<CloudletType> _cloudletType;
  // Last, next to the fields a derived step reads first: a step that emits
  // nothing then mostly reads one cache line of the source.
  float _interval;
  float _nextTime = 0;
};

template <class Factor, class Emit> void CloudletSource::EmitWhileDue(float deltaT, Factor &&factor, Emit &&emit) {
  // Also NaN: such a countdown would never move on.
  if (!(_interval > 0)) {
    _nextTime = 0;
    return;
  }
  _nextTime -= deltaT;
  if (!(_nextTime <= 0)) return;
  EmitDue(factor, emit);
}

template <class Factor, class Emit> void CloudletSource::EmitDue(Factor factor, Emit emit) {
  const float k = factor();
  const float step = _interval * k * k;
  if (!(step > 0)) {
    _nextTime = 0;
    return;
  }
  for (int count = 0; _nextTime <= 0; ++count) {
    if (count >= MaxEmissionsPerStep) {
      _nextTime = 0;
      break;
    }
    _nextTime += step;
    emit(k);
  }
}

// Dust raised by a moving object: cloudlets around the position that
// drift with the wind, more and bigger with the intensity.
class DustSource : public CloudletSource {
public:
  // The scene's "cloudletBasic" when no shape is given.
  DustSource(LODShapeWithShadow *shape, float interval);
  explicit DustSource(float interval) : DustSource(nullptr, interval) {}
  // The shape as given, also none (for kinds with a default of their own).
  struct ExactShape {};
  DustSource(ExactShape, LODShapeWithShadow *shape, float interval);

  // The base keys, then "size" and "sourceSize".
  void Load(const ParamEntry &cls) override;
  using CloudletSource::Load;
  // Nothing below an intensity of 0.01; else the cloudlets that are due,
  // with k = clamp(distance factor, 1, maxGeneralize).
  void Simulate(const Vector3P &position, const Vector3P &speed, float intensity, float deltaT);
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  float GetSize() const { return _size; }
  void SetSize(float size) { _size = size; }
  float GetSourceSize() const { return _sourceSize; }
  void SetSourceSize(float size) { _sourceSize = size; }
  float GetMaxGeneralize() const { return _maxGeneralize; }
  void SetMaxGeneralize(float value) { _maxGeneralize = value; }
  float GetWindCoef() const { return _windCoef; }
  void SetWindCoef(float value) { _windCoef = value; }

protected:
  // The distance factor clamped to 1 .. maxGeneralize (maxGeneralize wins
  // when it is below 1).
  float ClampedFactor(const Vector3P &position) const;
  // The draws of a cloudlet's size: (2 + r) x max(size, 3 x size x I).
  void DrawCloudletSize(float intensity);
  // The starting offset: (2r - 1) x sourceSize on each axis.
  Vector3P DrawOffset() const;

  float _size = 0.5f;
  float _sourceSize = 0.5f;
  float _maxGeneralize = 3;
  float _windCoef = 0.5f;
};

// Water spray: a dust source of small white cloudlets that rise briefly.
class WaterSource : public DustSource {
public:
  // The scene's "cloudletWater" when no shape is given.
  WaterSource(LODShapeWithShadow *shape, float interval);
  explicit WaterSource(float interval) : WaterSource(nullptr, interval) {}
};

// Exhaust fumes: a dust source of small bluish-grey cloudlets.
class ExhaustSource : public DustSource {
public:
  // The scene's "cloudletBasic" when no shape is given.
  ExhaustSource(LODShapeWithShadow *shape, float interval);
  explicit ExhaustSource(float interval) : ExhaustSource(nullptr, interval) {}
};

// A column of smoke that fades in, stays at full strength and fades out
// once, then reports its end.
class SmokeSource : public CloudletSource {
public:
  // The interval every density is taken from.
  static constexpr float BaseInterval = 0.3f;

  // No shape and interval 0.3 s; Load gives it the rest.
  SmokeSource();

  // The base keys, then "initYSpeed" (the speed's y), "density",
  // "cloudletSize" (the size), "size" (the source size), "timeToLive", "in"
  // and "out" (each both length and remaining time), and the inverses.
  void Load(const ParamEntry &cls) override;
  using CloudletSource::Load;
  // The fade, then (near enough to the camera) the cloudlets that are due,
  // with k = clamp(distance factor, 1, 3). True once the fade-out has
  // ended.
  bool Simulate(const Vector3P &position, const Vector3P &speed, float deltaT, SimulationImportance precision);
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // A density above 0 sets the density and the interval 0.3 / density.
  void SetDensity(float density);
  // The source size, the rising speed 2 s + 1.5 and the size min(s, 1.5).
  void SetSize(float size);
  // The fade-in, full-strength and fade-out lengths with their remaining
  // times and inverses (0 for lengths that are not positive).
  void SetTimes(float in, float timeToLive, float out);

  const Vector3P &GetSpeed() const { return _speed; }
  float GetDensity() const { return _density; }
  float GetSize() const { return _size; }
  float GetSourceSize() const { return _sourceSize; }
  float GetInOutDensity() const { return _inOutDensity; }
  float GetTimeToLive() const { return _timeToLive; }
  float GetIn() const { return _in; }
  float GetInTime() const { return _inTime; }
  float GetOut() const { return _out; }
  float GetOutTime() const { return _outTime; }
  float GetInvIn() const { return _invIn; }
  float GetInvOut() const { return _invOut; }

protected:
  // One cloudlet of the step at the clamped distance factor k.
  void EmitCloudlet(const Vector3P &position, float k);

  // The fields every step reads come first, right after the base's
  // countdown.
  float _inOutDensity = 1.0f;
  float _timeToLive = 0;
  float _in = 0, _inTime = 0;
  float _out = 0, _outTime = 0;
  Vector3P _speed{0, 0, 0};
  float _density = 0;
  float _size = 0;
  float _sourceSize = 0;
  float _invIn = 0, _invOut = 0;
};

// Inline: the sources step every frame and most steps emit nothing, so the
// fade, the camera range test and the countdown are kept at the caller.
inline bool SmokeSource::Simulate(const Vector3P &position, const Vector3P &speed, float deltaT,
                                  SimulationImportance precision) {
  float strength;
  // A fade whose length is not above 0 (a loaded one may be) stands at its
  // end value instead of dividing by 0.
  if (_inTime > 0) {
    _inTime -= deltaT;
    strength = _in > 0 ? 1 - _inTime / _in : 1;
  } else if (_timeToLive > 0) {
    _timeToLive -= deltaT;
    strength = 1;
  } else if (_outTime > 0) {
    _outTime -= deltaT;
    strength = _out > 0 ? _outTime / _out : 0;
  } else {
    return true;
  }
  _inOutDensity = strength;
  if (!Entity::IsInViewRangeOfCamera(position)) return false;
  const auto factor = [&] { return BoundedDistanceFactor(position, 1.0f, 3.0f); };
  EmitWhileDue(deltaT, factor, [&](float k) { EmitCloudlet(position, k); });
  return false;
}
