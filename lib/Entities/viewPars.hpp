#pragma once
// View definitions of crew positions: where the view starts and how far the
// heading, the dive and the field of view may be steered. Angles are kept
// in degrees as configured; every answer is in radians.
#include "El/ParamFile/paramFile.hpp"

// The heading and dive limits of free looking ("HeadLimits").
class ViewAngleLimits {
public:
  // Degrees to radians, as the view code converts.
  static constexpr float DegToRad = 0.017453292f;

  // "initAngleY", "minAngleY", "maxAngleY", "initAngleX", "minAngleX",
  // "maxAngleX", each read as a float (a missing key reads as 0).
  void Load(const ParamEntry &cls);
  void GetInitAngles(float &heading, float &dive) const;
  // The heading kept within [min, max] around the initial heading (free
  // when the range is 337.5 degrees or more), then the dive clamped.
  void Limit(float &heading, float &dive) const;

  float _initAngleY = 0, _minAngleY = 0, _maxAngleY = 0;
  float _initAngleX = 0, _minAngleX = 0, _maxAngleX = 0;
};

// A full view definition ("ViewPilot"): the angles and the field of view.
class ViewPars : public ViewAngleLimits {
public:
  // The six angle keys, then "initFov", "minFov", "maxFov"; the minimal
  // field of view is at most the initial one, the maximal at least it, and
  // both at least 0.0001.
  void Load(const ParamEntry &cls);
  void GetInitAngles(float &heading, float &dive, float &fov) const;
  void Limit(float &heading, float &dive, float &fov) const;

  float _initFov = 0, _minFov = 0, _maxFov = 0;
};
