/*
 * Steps a countdown in each source and, when it runs out, builds a cloudlet from the source's
 * stored values and hands it to the world. The camera distance gives a factor that makes cloudlets
 * rarer and bigger at the same time. Dust and smoke redraw _cloudletSize, and smoke also
 * _cloudletAlpha, just before creation reads them, so there those members are working values and
 * not settings. Random draws come from one global generator, so their number and order affect
 * whatever draws next. Load fills a source from a configuration class; Serialize stores the shape
 * by name and the type by class path and resolves both again while loading.
 */
#include "lib/Smokes/cloudletSource.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Smokes/particleShape.hpp"
#include "lib/World/world.hpp"

namespace {

namespace CloudletStatement {
// These texts are handed to PAR_CHECK_AS beside the matching calls. They are plain strings, not
// made from the calls, so a renamed key must be changed here by hand as well.
constexpr const char *Interval = "ar.Serialize(\"interval\", _interval, 1)";
constexpr const char *NextTime = "ar.Serialize(\"nextTime\", _nextTime, 1)";
constexpr const char *Shape = "ar.Serialize(\"cloudletShape\", shapeName, 1)";
constexpr const char *Duration = "ar.Serialize(\"cloudletDuration\", _cloudletDuration, 1)";
constexpr const char *AnimPeriod = "ar.Serialize(\"cloudletAnimPeriod\", _cloudletAnimPeriod, 1)";
constexpr const char *Size = "ar.Serialize(\"cloudletSize\", _cloudletSize, 1)";
constexpr const char *Alpha = "ar.Serialize(\"cloudletAlpha\", _cloudletAlpha, 1)";
constexpr const char *GrowUp = "ar.Serialize(\"cloudletGrowUp\", _cloudletGrowUp, 1)";
constexpr const char *FadeIn = "ar.Serialize(\"cloudletFadeIn\", _cloudletFadeIn, 1)";
constexpr const char *FadeOut = "ar.Serialize(\"cloudletFadeOut\", _cloudletFadeOut, 1)";
constexpr const char *AccY = "ar.Serialize(\"cloudletAccY\", _cloudletAccY, 1)";
constexpr const char *MinYSpeed = "ar.Serialize(\"cloudletMinYSpeed\", _cloudletMinYSpeed, 1)";
constexpr const char *MaxYSpeed = "ar.Serialize(\"cloudletMaxYSpeed\", _cloudletMaxYSpeed, 1)";
constexpr const char *ColorKey = "ar.Serialize(\"cloudletColor\", _cloudletColor, 1)";
constexpr const char *Speed = "ar.Serialize(\"cloudletSpeed\", _cloudletSpeed, 1)";
constexpr const char *InitT = "ar.Serialize(\"cloudletInitT\", _cloudletInitT, 1, 0)";
constexpr const char *DeltaT = "ar.Serialize(\"cloudletDeltaT\", _cloudletDeltaT, 1, 0)";
constexpr const char *Config = "ar.Serialize(\"config\", config, 1, \"\")";
} // namespace CloudletStatement

namespace DustStatement {
constexpr const char *Size = "ar.Serialize(\"size\", _size, 1)";
constexpr const char *SourceSize = "ar.Serialize(\"sourceSize\", _sourceSize, 1)";
constexpr const char *MaxGeneralize = "ar.Serialize(\"maxGeneralize\", _maxGeneralize, 1)";
constexpr const char *WindCoef = "ar.Serialize(\"windCoef\", _windCoef, 1)";
} // namespace DustStatement

namespace SmokeStatement {
constexpr const char *Speed = "ar.Serialize(\"speed\", _speed, 1)";
constexpr const char *Density = "ar.Serialize(\"density\", _density, 1)";
constexpr const char *Size = "ar.Serialize(\"size\", _size, 1)";
constexpr const char *SourceSize = "ar.Serialize(\"sourceSize\", _sourceSize, 1, 0)";
constexpr const char *InOutDensity = "ar.Serialize(\"inOutDensity\", _inOutDensity, 1, 1)";
constexpr const char *TimeToLive = "ar.Serialize(\"timeToLive\", _timeToLive, 1)";
constexpr const char *In = "ar.Serialize(\"in\", _in, 1)";
constexpr const char *InTime = "ar.Serialize(\"inTime\", _inTime, 1)";
constexpr const char *Out = "ar.Serialize(\"out\", _out, 1)";
constexpr const char *OutTime = "ar.Serialize(\"outTime\", _outTime, 1)";
} // namespace SmokeStatement

// The first part of a saved class path: the global configuration.
constexpr const char *ConfigPathRoot = "cfg";

// The bank's type of the class; the type of an empty table for none.
Ref<CloudletType> CloudletTypeOf(const ParamClass *cls) {
  return CloudletTypes().New(ParamClassPtr(&Pars()), cls);
}

// A float key read directly: a missing key is reported by the
// configuration and reads as 0.
float ReadFloat(const ParamEntry &cls, const char *key) { return (cls >> key)->GetFloat(); }

// "cfg/A/B" of the class B inside A of the global configuration; empty
// for none.
RString ClassPathOf(const ParamClass *cls) {
  if (!cls) return RString();
  std::string path;
  for (const ParamClass *c = cls; c; c = c->GetParentPointer()) {
    // The root has no parent and adds no part of its own; ConfigPathRoot stands for it. For B
    // inside A the path grows from "/B" to "/A/B" and ends as "cfg/A/B".
    if (!c->GetParentPointer()) break;
    const char *name = c->GetName().Data();
    path = std::string("/") + (name ? name : "") + path;
  }
  return RString((ConfigPathRoot + path).c_str());
}

// The class a saved path names, each part a class of the one before in
// the global configuration; null when a part is missing or the path does
// not begin with "cfg".
const ParamClass *ClassOfPath(const char *path) {
  std::string rest = path ? path : "";
  size_t slash = rest.find('/');
  // The root part is compared without regard to case. A path with no slash, "cfg" alone included,
  // gives null.
  if (slash == std::string::npos || stricmp(rest.substr(0, slash).c_str(), ConfigPathRoot) != 0) return nullptr;
  const ParamClass *cls = &Pars();
  while (slash != std::string::npos) {
    rest = rest.substr(slash + 1);
    slash = rest.find('/');
    // At the last part slash is npos, so substr takes all that is left and the loop then ends.
    // "cfg/A/B" gives the parts "A" and "B"; a doubled or trailing slash gives an empty part and
    // so null.
    const std::string part = rest.substr(0, slash);
    if (part.empty()) return nullptr;
    ParamEntryPtr found = cls->FindEntry(part.c_str());
    if (!found || !found->IsClass()) return nullptr;
    cls = found->GetClassInterface();
  }
  return cls;
}

// The colour as 8 bits per channel would hold it, each channel clamped to
// 0..1.
Color QuantizedColor(const Color &color) { return UnpackColor(PackedColor(color)); }

// A uniform draw in [0, 1) of the global generator.
float Draw() { return GRandGen.NextFloat(); }

// The wind the cloudlets drift with.
Vector3P WindAt(const Vector3P &position) {
  // Only the world's wind depends on the position; without a world the landscape's single wind
  // serves, and without either the air is still.
  if (GWorld) return GWorld->GetWind(position);
  return GLandscape ? GLandscape->GetWind() : VZero;
}

// Null is accepted because creation returns none for a source without a shape, which lets the
// steps pass their result straight on.
void AddToWorld(Cloudlet *cloudlet) {
  if (cloudlet && GWorld) GWorld->AddCloudlet(cloudlet);
}

} // namespace

// ---- CloudletSource ------------------------------------------------------------------------

CloudletSource::CloudletSource(LODShapeWithShadow *shape, float interval)
    : _cloudletShape(shape), _cloudletType(CloudletTypeOf(nullptr)), _interval(interval) {}

CloudletSource::~CloudletSource() = default;

Ref<LODShapeWithShadow> CloudletSource::LoadShapeOfName(const RString &name) {
  if (name.IsEmpty()) return nullptr;
  const RString file = CloudletShapeName(name.Data());
  // The check is made on the mapped name, not the one passed in, because the mapped name is the
  // one that gets opened.
  if (file.IsEmpty() || !AcceptDataFileName(file.Data())) return nullptr;
  Ref<LODShapeWithShadow> shape;
  if (!LoadParticleShape(file.Data(), 0, shape, true, true)) return nullptr;
  return shape;
}

// The countdown and _cloudletSpeed are not read here and keep their values, so loading again does
// not restart the emission.
void CloudletSource::Load(const ParamEntry &cls) {
  _interval = ReadFloat(cls, "interval");
  _cloudletShape = LoadShapeOfName((cls >> "cloudletShape")->GetValue());
  _cloudletDuration = ReadFloat(cls, "cloudletDuration");
  _cloudletAnimPeriod = ReadFloat(cls, "cloudletAnimPeriod");
  _cloudletSize = ReadFloat(cls, "cloudletSize");
  _cloudletAlpha = ReadFloat(cls, "cloudletAlpha");
  _cloudletGrowUp = ReadFloat(cls, "cloudletGrowUp");
  _cloudletFadeIn = ReadFloat(cls, "cloudletFadeIn");
  _cloudletFadeOut = ReadFloat(cls, "cloudletFadeOut");
  _cloudletAccY = ReadFloat(cls, "cloudletAccY");
  _cloudletMinYSpeed = ReadFloat(cls, "cloudletMinYSpeed");
  _cloudletMaxYSpeed = ReadFloat(cls, "cloudletMaxYSpeed");
  _cloudletColor = GetColor(cls >> "cloudletColor");
  // The configuration names these two keys without the "cloudlet" prefix that the saved state uses
  // for the same fields.
  _cloudletInitT = ReadFloat(cls, "initT");
  _cloudletDeltaT = ReadFloat(cls, "deltaT");
  // The type remembers the class it was made from; Serialize asks it for that class to write the
  // "config" path.
  _cloudletType = CloudletTypeOf(cls.GetClassInterface());
}

float CloudletSource::DistanceFactor(const Vector3P &position) {
  if (!GScene) return 1.0f;
  const Camera *camera = GScene->GetCamera();
  // Without a camera the view factor counts as 1. At distance 100 with a view factor of 0.5 and a
  // level-of-detail factor of 0.1 the result is 5.
  const float fov = camera ? camera->Left() : 1.0f;
  const float factor = position.Distance(GScene->GetCameraPosition()) * fov * GScene->GetLodFactor();
  // A factor that is not finite (a camera or position of a broken state)
  // counts as near.
  return std::isfinite(factor) ? factor : 1.0f;
}

float CloudletSource::BoundedDistanceFactor(const Vector3P &position, float low, float high) {
  // Distance and the float products are accurate to a few parts in a
  // million; the 2 % margins leave the answer exact. The ranges keep every
  // product of the full computation finite and normal, so the full factor
  // lies on the same side of the bound as the estimate.
  constexpr float MinBound = 1e-3f, MaxBound = 1e3f, MaxScale = 1e4f, MaxDistance2 = 1e30f;
  // A NaN bound fails these comparisons too and falls through to the full computation.
  if (GScene && low >= MinBound && low <= MaxBound && high >= MinBound && high <= MaxBound) {
    const Camera *camera = GScene->GetCamera();
    const float fov = camera ? camera->Left() : 1.0f;
    const float lod = GScene->GetLodFactor();
    const float distance2 = position.Distance2(GScene->GetCameraPosition());
    const float scale = fov * lod;
    // The scale must be above 0 because squaring loses its sign: a negative factor belongs at the
    // low bound but would look far away. A NaN distance also fails here and is left to
    // DistanceFactor.
    if (std::fabs(fov) <= MaxScale && std::fabs(lod) <= MaxScale && scale > 0 && distance2 <= MaxDistance2) {
      const float factor2 = distance2 * (scale * scale);
      // With bounds 1 and 3, a squared factor below 0.98 answers 1 and one above 9.18 answers 3; a
      // factor of 2 squares to 4 and is computed in full. The min keeps the rule that high wins
      // when low is above it.
      if (factor2 < 0.98f * (low * low)) return std::min(low, high);
      if (factor2 > 1.02f * (high * high)) return high;
    }
  }
  return std::min(std::max(DistanceFactor(position), low), high);
}

Ref<Cloudlet> CloudletSource::CreateCloudlet(const Vector3P &position, const Vector3P &speed, float factor) {
  // The source's own speed is added only on this path; smoke calls CreateCloudletWithSpeed
  // directly and so leaves _cloudletSpeed out.
  return CreateCloudletWithSpeed(position, _cloudletSpeed + speed, factor);
}

Ref<Cloudlet> CloudletSource::CreateCloudletWithSpeed(const Vector3P &position, const Vector3P &speed, float factor) {
  if (!_cloudletShape) return nullptr;
  Ref<Cloudlet> cloudlet = new Cloudlet(_cloudletShape, _cloudletAnimPeriod, _cloudletDuration);
  cloudlet->SetFadeInOut(_cloudletFadeIn, _cloudletFadeOut);
  // Only the size is scaled by the distance factor; growth time, fades and alpha stay as they are
  // at any distance.
  cloudlet->SetSize(_cloudletGrowUp, _cloudletSize * factor);
  cloudlet->SetAlpha(_cloudletAlpha);
  cloudlet->SetSpeed(speed);
  cloudlet->SetRise(_cloudletAccY, _cloudletMinYSpeed, _cloudletMaxYSpeed);
  cloudlet->SetColor(QuantizedColor(_cloudletColor));
  // Each cloudlet steps through its table at 0.7 to 1.3 times the set pace, so neighbours do not
  // change in unison: a _cloudletDeltaT of 0.1 gives 0.07 to 0.13. The draw is made even when
  // _cloudletDeltaT is 0, so every cloudlet created uses one number of the generator.
  const float phaseStep = (0.7f + 0.6f * Draw()) * _cloudletDeltaT;
  cloudlet->SetTimeTable(_cloudletInitT, phaseStep, _cloudletType ? _cloudletType->GetTable() : nullptr);
  cloudlet->SetPosition(position);
  return cloudlet;
}

void CloudletSource::Simulate(const Vector3P &position, const Vector3P &speed, float deltaT) {
  _nextTime -= deltaT;
  // Written as a negation so that a NaN countdown emits nothing.
  if (!(_nextTime <= 0)) return;
  // The factor stays 1 up to a distance factor of 5 and reaches 3 at 15. At 10 it is 2: the next
  // cloudlet comes after four intervals and is twice as big.
  const float factor = std::clamp(0.2f * DistanceFactor(position), 1.0f, 3.0f);
  // Set, not added: one cloudlet a step at most.
  _nextTime = _interval * factor * factor;
  // The countdown has already been set again, so a source without a shape keeps its rhythm and
  // just produces nothing.
  Ref<Cloudlet> cloudlet = CreateCloudlet(position, speed, factor);
  AddToWorld(cloudlet);
}

LSError CloudletSource::Serialize(ParamArchive &ar) {
  namespace S = CloudletStatement;
  PAR_CHECK_AS(ar.Serialize("interval", _interval, 1), S::Interval);
  PAR_CHECK_AS(ar.Serialize("nextTime", _nextTime, 1), S::NextTime);
  // The name is taken from the model itself, not from the configuration entry it was loaded
  // through. It is held in a local because the shape can only be rebuilt from it further down.
  RString shapeName = _cloudletShape ? RString(_cloudletShape->GetName()) : RString();
  PAR_CHECK_AS(ar.Serialize("cloudletShape", shapeName, 1), S::Shape);
  PAR_CHECK_AS(ar.Serialize("cloudletDuration", _cloudletDuration, 1), S::Duration);
  PAR_CHECK_AS(ar.Serialize("cloudletAnimPeriod", _cloudletAnimPeriod, 1), S::AnimPeriod);
  PAR_CHECK_AS(ar.Serialize("cloudletSize", _cloudletSize, 1), S::Size);
  PAR_CHECK_AS(ar.Serialize("cloudletAlpha", _cloudletAlpha, 1), S::Alpha);
  PAR_CHECK_AS(ar.Serialize("cloudletGrowUp", _cloudletGrowUp, 1), S::GrowUp);
  PAR_CHECK_AS(ar.Serialize("cloudletFadeIn", _cloudletFadeIn, 1), S::FadeIn);
  PAR_CHECK_AS(ar.Serialize("cloudletFadeOut", _cloudletFadeOut, 1), S::FadeOut);
  PAR_CHECK_AS(ar.Serialize("cloudletAccY", _cloudletAccY, 1), S::AccY);
  PAR_CHECK_AS(ar.Serialize("cloudletMinYSpeed", _cloudletMinYSpeed, 1), S::MinYSpeed);
  PAR_CHECK_AS(ar.Serialize("cloudletMaxYSpeed", _cloudletMaxYSpeed, 1), S::MaxYSpeed);
  PAR_CHECK_AS(::Serialize(ar, "cloudletColor", _cloudletColor, 1), S::ColorKey);
  PAR_CHECK_AS(::Serialize(ar, "cloudletSpeed", _cloudletSpeed, 1), S::Speed);
  // This key and the next carry a default of 0, unlike the ones above.
  PAR_CHECK_AS(ar.Serialize("cloudletInitT", _cloudletInitT, 1, 0.0f), S::InitT);
  PAR_CHECK_AS(ar.Serialize("cloudletDeltaT", _cloudletDeltaT, 1, 0.0f), S::DeltaT);
  ParamClassPtr file;
  const ParamClass *cls = nullptr;
  if (_cloudletType) _cloudletType->GetSource(file, cls);
  // The path is built only for saving; a load starts from an empty string, which stands for no
  // class.
  RString config = ar.IsSaving() ? ClassPathOf(cls) : RString();
  PAR_CHECK_AS(ar.Serialize("config", config, 1, RString()), S::Config);
  // Name and path are turned back into objects in this one pass only, so the model is not loaded
  // again in another.
  if (ar.IsLoading() && ar.GetPass() == 1) {
    // The saved name comes from a saved game: the same rule as names of
    // the configuration, so it cannot lead outside the working folder.
    _cloudletShape = LoadShapeOfName(shapeName);
    // An empty path and one that no longer leads to a class end alike, with the type of an empty
    // table, so a changed configuration does not leave the source without a type.
    _cloudletType = CloudletTypeOf(config.IsEmpty() ? nullptr : ClassOfPath(config.Data()));
  }
  return LSOK;
}

// ---- DustSource ----------------------------------------------------------------------------

DustSource::DustSource(LODShapeWithShadow *shape, float interval)
    : DustSource(ExactShape{}, shape ? shape : GScene ? GScene->GetCloudletBasicModel() : nullptr, interval) {}

// Takes the shape as it comes, so that a derived kind can choose its own default model without the
// basic one stepping in when that is null. Derived constructors run after this body and overwrite
// what differs. _cloudletSize is not set because each emission draws it.
DustSource::DustSource(ExactShape, LODShapeWithShadow *shape, float interval) : CloudletSource(shape, interval) {
  _cloudletAccY = -2;
  _cloudletMinYSpeed = -3;
  _cloudletMaxYSpeed = 3;
  _cloudletColor = Color(0.51f, 0.46f, 0.33f, 1);
  _cloudletGrowUp = 0.2f;
  _cloudletFadeIn = 0.2f;
  _cloudletFadeOut = 1.0f;
  _cloudletDuration = 0.5f;
  _cloudletAnimPeriod = 1.0f;
  _cloudletAlpha = 0.6f;
}

// The wind coefficient and the distance limit have no configuration key here; they keep their
// defaults or what the setters gave. The "cloudletSize" read by the base is replaced at the first
// emission.
void DustSource::Load(const ParamEntry &cls) {
  CloudletSource::Load(cls);
  _size = ReadFloat(cls, "size");
  _sourceSize = ReadFloat(cls, "sourceSize");
}

float DustSource::ClampedFactor(const Vector3P &position) const {
  // A limit below 1 wins over the lower bound: 0.5 gives k = 0.5 at every distance, so cloudlets
  // come four times as often at half the size.
  return BoundedDistanceFactor(position, 1.0f, _maxGeneralize);
}

// Intensity enlarges the cloudlets only above one third. With _size 0.5, intensity 0.2 draws 1 to
// 1.5 and intensity 1 draws 3 to 4.5. The result goes into _cloudletSize, so this must run before
// CreateCloudlet.
void DustSource::DrawCloudletSize(float intensity) { _cloudletSize = (2 + Draw()) * std::max(_size, 3 * _size * intensity); }

Vector3P DustSource::DrawOffset() const {
  // One statement for each draw fixes the order x, y, z; as constructor arguments their order of
  // evaluation would be unspecified.
  const float x = (2 * Draw() - 1) * _sourceSize;
  const float y = (2 * Draw() - 1) * _sourceSize;
  const float z = (2 * Draw() - 1) * _sourceSize;
  return Vector3P(x, y, z);
}

void DustSource::Simulate(const Vector3P &position, const Vector3P &speed, float intensity, float deltaT) {
  // Returns before the countdown is touched, so a source at rest resumes where it stopped instead
  // of catching up on the idle time.
  if (intensity < 0.01f) return;
  EmitWhileDue(deltaT, [&] { return ClampedFactor(position); }, [&](float factor) {
    // The sideways draws are symmetric while ay is never negative for a _size of 0 or more, so the
    // scatter lifts the dust. With _size 0.5 and intensity 1, after the scaling below, sideways
    // speed lies within 0.75 and upward speed between 0.5 and 1.
    const float ax = (2 * Draw() - 1) * (_size + 1);
    const float ay = Draw() + 2 * _size;
    const float az = (2 * Draw() - 1) * (_size + 1);
    const Vector3P offset = DrawOffset();
    DrawCloudletSize(intensity);
    const Vector3P cloudletSpeed = speed + WindAt(position) * _windCoef + Vector3P(ax, ay, az) * (0.5f * intensity);
    Ref<Cloudlet> cloudlet = CreateCloudlet(position + offset, cloudletSpeed, factor);
    // Leaves only this one emission; the loop in EmitDue has already moved the countdown on and
    // continues.
    if (!cloudlet) return;
    cloudlet->SetRise(_cloudletAccY, _cloudletMinYSpeed, _cloudletMaxYSpeed);
    cloudlet->SetFriction(0, 0);
    AddToWorld(cloudlet);
  });
}

LSError DustSource::Serialize(ParamArchive &ar) {
  namespace S = DustStatement;
  PAR_CHECK_AS(CloudletSource::Serialize(ar), CloudletSourceStatement::Base);
  PAR_CHECK_AS(ar.Serialize("size", _size, 1), S::Size);
  PAR_CHECK_AS(ar.Serialize("sourceSize", _sourceSize, 1), S::SourceSize);
  PAR_CHECK_AS(ar.Serialize("maxGeneralize", _maxGeneralize, 1), S::MaxGeneralize);
  PAR_CHECK_AS(ar.Serialize("windCoef", _windCoef, 1), S::WindCoef);
  return LSOK;
}

// ---- WaterSource and ExhaustSource ---------------------------------------------------------

WaterSource::WaterSource(LODShapeWithShadow *shape, float interval)
    : DustSource(ExactShape{}, shape ? shape : GScene ? GScene->GetCloudletWaterModel() : nullptr, interval) {
  // The dust constructor has already run, so whatever is not set here, such as the alpha of 0.6
  // and the wind coefficient, stays as for dust.
  _cloudletAccY = -3;
  _cloudletMinYSpeed = -0.1f;
  _cloudletMaxYSpeed = 2;
  _cloudletColor = Color(1, 1, 1, 1);
  _cloudletGrowUp = 0.5f;
  _cloudletFadeIn = 0.2f;
  _cloudletFadeOut = 1.3f;
  _cloudletDuration = 0.5f;
  _cloudletAnimPeriod = 1.0f;
  _size = 0.1f;
  _sourceSize = 0.1f;
}

ExhaustSource::ExhaustSource(LODShapeWithShadow *shape, float interval) : DustSource(shape, interval) {
  _cloudletAccY = -2;
  _cloudletMinYSpeed = -2;
  _cloudletMaxYSpeed = 2;
  _cloudletColor = Color(0.2f, 0.2f, 0.5f, 1);
  // With this size DrawCloudletSize gives 0.6 to 0.9 up to an intensity of one third, and 1.8 to
  // 2.7 at intensity 1.
  _size = 0.3f;
  _sourceSize = 0.1f;
  _cloudletGrowUp = 0.1f;
  _cloudletDuration = 0.1f;
  _cloudletFadeIn = 0.2f;
  _cloudletFadeOut = 1.0f;
  _cloudletAnimPeriod = 1.0f;
}

// ---- SmokeSource ---------------------------------------------------------------------------

SmokeSource::SmokeSource() : CloudletSource(nullptr, BaseInterval) {}

void SmokeSource::Load(const ParamEntry &cls) {
  CloudletSource::Load(cls);
  // Only the vertical speed comes from the configuration; x and z keep their values.
  _speed[1] = ReadFloat(cls, "initYSpeed");
  // Assigned directly and not through SetDensity, which would replace the "interval" the base has
  // just read with 0.3 / density.
  _density = ReadFloat(cls, "density");
  _size = ReadFloat(cls, "cloudletSize");
  // The key "size" means the source size here, whereas for dust it fills _size; smoke takes _size
  // from "cloudletSize".
  _sourceSize = ReadFloat(cls, "size");
  const float timeToLive = ReadFloat(cls, "timeToLive");
  const float in = ReadFloat(cls, "in");
  const float out = ReadFloat(cls, "out");
  SetTimes(in, timeToLive, out);
}

void SmokeSource::SetDensity(float density) {
  // Zero, negative and NaN densities are ignored and leave both density and interval unchanged,
  // which also keeps the division below from 0. A density of 2 gives an interval of 0.15.
  if (!(density > 0)) return;
  _density = density;
  _interval = BaseInterval / density;
}

void SmokeSource::SetSize(float size) {
  _sourceSize = size;
  // Bigger sources rise faster, but the cloudlet size stops growing at 1.5: size 1 gives speed 3.5
  // and size 1, size 4 gives speed 9.5 and size 1.5.
  _speed[1] = 2 * size + 1.5f;
  _size = std::min(size, 1.5f);
  _cloudletSize = _size;
}

void SmokeSource::SetTimes(float in, float timeToLive, float out) {
  // The remaining times start at the full lengths, so a call restarts the whole course. Simulate
  // uses them up in turn: with 2, 10 and 4 the smoke rises for 2 s, holds for 10 s and fades for 4
  // s. _timeToLive is itself counted down, so its original length is not kept.
  _in = _inTime = in;
  _timeToLive = timeToLive;
  _out = _outTime = out;
  _invIn = in > 0 ? 1 / in : 0;
  _invOut = out > 0 ? 1 / out : 0;
}

void SmokeSource::EmitCloudlet(const Vector3P &position, float k) {
  // Half the width of the sideways spread, which centres the draws on 0: a source size of 3 gives
  // speeds from -2 to 2. The vertical scatter stays within 0.5 whatever the size.
  const float h = (_sourceSize + 1) * 0.5f;
  const float ax = Draw() * (_sourceSize + 1) - h;
  const float ay = Draw() - 0.5f;
  const float az = Draw() * (_sourceSize + 1) - h;
  const Vector3P a = Vector3P(ax, ay, az) + _speed;
  const float ox = (2 * Draw() - 1) * _sourceSize;
  const float oy = (2 * Draw() - 1) * _sourceSize;
  const float oz = (2 * Draw() - 1) * _sourceSize;
  // Four to six times _size, so 6 to 9 at the largest size SetSize allows. Size and alpha must be
  // stored before the call below, which reads them from the members.
  _cloudletSize = 2 * (2 + Draw()) * _size;
  // The fade reaches a cloudlet only through the alpha it is born with: at half strength and
  // density 0.8 it is 0.28. Those already released keep theirs.
  _cloudletAlpha = _inOutDensity * _density * 0.7f;
  // The speed a the step gives the cloudlet becomes a + half the wind.
  Ref<Cloudlet> cloudlet = CreateCloudletWithSpeed(position + Vector3P(ox, oy, oz), a + WindAt(position) * 0.5f, k);
  AddToWorld(cloudlet);
}

LSError SmokeSource::Serialize(ParamArchive &ar) {
  namespace S = SmokeStatement;
  PAR_CHECK_AS(CloudletSource::Serialize(ar), CloudletSourceStatement::Base);
  PAR_CHECK_AS(::Serialize(ar, "speed", _speed, 1), S::Speed);
  PAR_CHECK_AS(ar.Serialize("density", _density, 1), S::Density);
  PAR_CHECK_AS(ar.Serialize("size", _size, 1), S::Size);
  PAR_CHECK_AS(ar.Serialize("sourceSize", _sourceSize, 1, 0.0f), S::SourceSize);
  // The default of 1 means full strength; the next Simulate that is still fading or holding
  // replaces it.
  PAR_CHECK_AS(ar.Serialize("inOutDensity", _inOutDensity, 1, 1.0f), S::InOutDensity);
  PAR_CHECK_AS(ar.Serialize("timeToLive", _timeToLive, 1), S::TimeToLive);
  PAR_CHECK_AS(ar.Serialize("in", _in, 1), S::In);
  PAR_CHECK_AS(ar.Serialize("inTime", _inTime, 1), S::InTime);
  PAR_CHECK_AS(ar.Serialize("out", _out, 1), S::Out);
  PAR_CHECK_AS(ar.Serialize("outTime", _outTime, 1), S::OutTime);
  // The inverses are not saved but derived again from the lengths. A length that is not above 0
  // gets LoadedUnsetInverse here, while SetTimes gives 0, so the inverse alone does not tell how
  // such a length was set.
  if (ar.IsLoading() && ar.GetPass() == 1) {
    _invIn = _in > 0 ? 1 / _in : LoadedUnsetInverse;
    _invOut = _out > 0 ? 1 / _out : LoadedUnsetInverse;
  }
  return LSOK;
}
