#pragma once
// Recoil curves: how a weapon's recoil plays out over time after a shot, a
// piecewise linear function of time with three channels, read by name from
// "CfgRecoils" and shared by reference.
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

// One point of a curve: the time (cumulative, in seconds) and the three
// channel values there.
struct RecoilPoint {
  float time = 0;
  float channel1 = 0, channel2 = 0, channel3 = 0;
  // The total of the three channels.
  float Sum() const { return channel1 + channel2 + channel3; }
};

// The part of a curve a time lies in: where it starts, how long it lasts
// and the channel sums at its two ends.
struct RecoilSegment {
  float start = 0;
  float duration = 0;
  float startSum = 0;
  float endSum = 0;
};

class RecoilFunction : public RefCount {
public:
  // A curve without points.
  RecoilFunction() = default;
  // Reads "CfgRecoils" >> name: an array of numbers taken in triples
  // (time step, v, w), each adding a point at the previous point's time
  // plus the step with the channels w, -0.33 w and v. An incomplete triple
  // at the end is ignored; a missing entry is reported ("No entry '%s'.")
  // and gives no points. A null or empty name reads nothing.
  explicit RecoilFunction(const char *name);
  // A curve of the points as given (a curve made by the program).
  explicit RecoilFunction(const AutoArray<RecoilPoint> &points) : _points(points) {}

  // The name of the entry the curve was read from; empty without one.
  RString GetName() const;
  int NPoints() const { return _points.Size(); }
  const RecoilPoint &GetPoint(int i) const { return _points[i]; }

  // The index of the point that starts the segment containing t: -1 before
  // the first point, the last index at or after the last point.
  int GetSegment(float t) const;
  // The three channels at t in segment i, linear between its two points
  // (the position clamped to the segment); all 0 for an i that has no next
  // point.
  void Sample(int segment, float t, float &channel1, float &channel2, float &channel3) const;
  // True for an i that has no next point, or once t reached the next point.
  bool IsSegmentDone(int segment, float t) const;
  // The segment containing t; false when t lies before the curve. After the
  // last point the recoil fades out for 0.2 s, then lies still.
  bool GetSegmentDescription(float t, RecoilSegment &segment) const;
  // True for a curve of at most one point, or at or after its last point.
  bool IsFinished(float t) const;
  // The neutral curve, which moves nothing: one without points (read from
  // a missing entry or from none).
  bool IsNeutral() const { return _points.Size() == 0; }
  // The curve at t: the two offsets (the first two channels) and the third
  // value; false before the curve and once it is finished.
  bool GetValue(float t, float &offsetX, float &offsetY, float &value) const;

private:
  // The entry, held with its owner locked while the curve lives.
  ParamEntryPtr _entry;
  AutoArray<RecoilPoint> _points;
};

// The recoil curves by name (ignoring case): a curve is read on the first
// request for its name and shared afterwards; the bank keeps it until
// Clear.
class RecoilBank {
public:
  RecoilBank();
  ~RecoilBank();
  RecoilBank(const RecoilBank &) = delete;
  RecoilBank &operator=(const RecoilBank &) = delete;

  Ref<RecoilFunction> New(const char *name);
  int Size() const { return _curves.Size(); }
  void Clear() { _curves.Clear(); }

private:
  // The name asked for: a curve of a missing entry has none of its own.
  struct Entry {
    RString name;
    Ref<RecoilFunction> curve;
  };
  AutoArray<Entry> _curves;
};

// The one recoil bank, empty at start-up; built on first use.
RecoilBank &Recoils();
