#include "lib/Entities/recoilFunction.hpp"

#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"

namespace {

// The share of the first channel that the second one takes, negated.
constexpr float SecondChannelFactor = -0.33f;
// After the last point the recoil fades out over this time, then the
// description stands still for this long.
constexpr float FadeOutTime = 0.2f;
constexpr float StillDuration = 1000.0f;

} // namespace

RecoilFunction::RecoilFunction(const char *name) {
  if (!name || !*name) return;
  _entry = (Pars() >> "CfgRecoils") >> name;
  if (!_entry || _entry->IsError() || !_entry->IsArray()) return;
  const int size = _entry->GetSize();
  float time = 0;
  for (int i = 0; i + 2 < size; i += 3) {
    const ParamEntry &array = *_entry;
    RecoilPoint point;
    time += array[i].GetFloat();
    point.time = time;
    const float v = array[i + 1].GetFloat();
    const float w = array[i + 2].GetFloat();
    point.channel1 = w;
    point.channel2 = SecondChannelFactor * w;
    point.channel3 = v;
    _points.Add(point);
  }
  _points.Realloc(_points.Size());
}

RString RecoilFunction::GetName() const {
  if (!_entry || _entry->IsError()) return RString();
  return RString(_entry->GetName().Data());
}

int RecoilFunction::GetSegment(float t) const {
  const int n = _points.Size();
  int i = 0;
  // Four points a step while four remain, then one at a time.
  for (; i + 4 <= n; i += 4) {
    if (_points[i].time > t) return i - 1;
    if (_points[i + 1].time > t) return i;
    if (_points[i + 2].time > t) return i + 1;
    if (_points[i + 3].time > t) return i + 2;
  }
  for (; i < n; ++i)
    if (_points[i].time > t) return i - 1;
  return n - 1;
}

void RecoilFunction::Sample(int segment, float t, float &channel1, float &channel2, float &channel3) const {
  if (segment < 0 || segment + 1 >= _points.Size()) {
    channel1 = channel2 = channel3 = 0;
    return;
  }
  const RecoilPoint &a = _points[segment];
  const RecoilPoint &b = _points[segment + 1];
  float f = (t - a.time) / (b.time - a.time);
  // A segment of no length (or a time that is no number) starts at its
  // first point.
  f = f > 0 ? (f < 1 ? f : 1) : 0;
  channel1 = (1 - f) * a.channel1 + f * b.channel1;
  channel2 = (1 - f) * a.channel2 + f * b.channel2;
  channel3 = (1 - f) * a.channel3 + f * b.channel3;
}

bool RecoilFunction::IsSegmentDone(int segment, float t) const {
  if (segment < 0 || segment + 1 >= _points.Size()) return true;
  return _points[segment + 1].time <= t;
}

bool RecoilFunction::GetSegmentDescription(float t, RecoilSegment &segment) const {
  const int i = GetSegment(t);
  if (i < 0) {
    segment = RecoilSegment{0, StillDuration, 0, 0};
    return false;
  }
  const RecoilPoint &a = _points[i];
  if (i + 1 < _points.Size()) {
    const RecoilPoint &b = _points[i + 1];
    segment = RecoilSegment{a.time, b.time - a.time, a.Sum(), b.Sum()};
  } else if (t > a.time + FadeOutTime) {
    segment = RecoilSegment{a.time, StillDuration, 0, 0};
  } else {
    segment = RecoilSegment{a.time, FadeOutTime, a.Sum(), 0};
  }
  return true;
}

bool RecoilFunction::IsFinished(float t) const {
  const int n = _points.Size();
  return n <= 1 || t >= _points[n - 1].time;
}

bool RecoilFunction::GetValue(float t, float &offsetX, float &offsetY, float &value) const {
  const int segment = GetSegment(t);
  if (segment < 0 || IsFinished(t)) {
    offsetX = offsetY = value = 0;
    return false;
  }
  Sample(segment, t, offsetX, offsetY, value);
  return true;
}

RecoilBank::RecoilBank() = default;
RecoilBank::~RecoilBank() = default;

Ref<RecoilFunction> RecoilBank::New(const char *name) {
  const char *key = name ? name : "";
  for (const Entry &entry : _curves)
    if (stricmp(entry.name.Data(), key) == 0) return entry.curve;
  Entry entry{RString(key), Ref<RecoilFunction>(new RecoilFunction(key))};
  _curves.Add(entry);
  return entry.curve;
}

RecoilBank &Recoils() {
  // The curves lock classes of the configuration: it is built first, so it
  // is destroyed after the bank at exit.
  (void)Pars();
  static RecoilBank bank;
  return bank;
}
