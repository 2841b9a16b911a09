/*
 * Reads the angle and field of view limits of a view from a config class and keeps a steered view
 * inside them. Load has to run first, since GetInitAngles and Limit work from the loaded degrees
 * and convert them on each call. The ViewPars methods run their ViewAngleLimits namesake first,
 * then handle the field of view, which is used without conversion.
 */
#include "lib/Entities/viewPars.hpp"

#include <algorithm>

#include "El/Math/fastScalar.hpp"

namespace {

// A member read as a float; a missing one reports "No entry '%s'." and
// reads as 0.
float ViewParsFloat(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = cls >> name;
  return member && !member->IsError() ? member->GetFloat() : 0.0f;
}

// A heading range of 337.5 degrees or more leaves the heading free.
constexpr float FreeHeadingRange = 5.8904862f;

} // namespace

void ViewAngleLimits::Load(const ParamEntry &cls) {
  _initAngleY = ViewParsFloat(cls, "initAngleY");
  _minAngleY = ViewParsFloat(cls, "minAngleY");
  _maxAngleY = ViewParsFloat(cls, "maxAngleY");
  _initAngleX = ViewParsFloat(cls, "initAngleX");
  _minAngleX = ViewParsFloat(cls, "minAngleX");
  _maxAngleX = ViewParsFloat(cls, "maxAngleX");
}

void ViewAngleLimits::GetInitAngles(float &heading, float &dive) const {
  heading = _initAngleY * DegToRad;
  dive = _initAngleX * DegToRad;
}

void ViewAngleLimits::Limit(float &heading, float &dive) const {
  const float minY = _minAngleY * DegToRad;
  const float maxY = _maxAngleY * DegToRad;
  const float initY = _initAngleY * DegToRad;
  if (maxY - minY < FreeHeadingRange) {
    // Heading and limits are compared as differences from the initial heading, and the result is
    // rebuilt from it: with an initial 0 and limits of -60 and 60 degrees, a heading of 90 comes
    // back as 60.
    const float lo = AngleDifference(minY, initY);
    const float hi = AngleDifference(maxY, initY);
    const float d = AngleDifference(heading, initY);
    heading = initY + std::min(std::max(d, lo), hi);
  }
  const float minX = _minAngleX * DegToRad;
  const float maxX = _maxAngleX * DegToRad;
  if (dive < minX) dive = minX;
  if (dive > maxX) dive = maxX;
}

void ViewPars::Load(const ParamEntry &cls) {
  ViewAngleLimits::Load(cls);
  _initFov = ViewParsFloat(cls, "initFov");
  _minFov = ViewParsFloat(cls, "minFov");
  _maxFov = ViewParsFloat(cls, "maxFov");
  // The limits are widened to take in the initial value before the floor is applied: initFov 0.7
  // with minFov 0.9 and maxFov 0.5 gives 0.7 for both, and with no keys both end at 0.0001.
  _maxFov = std::max(_maxFov, _initFov);
  _minFov = std::min(_minFov, _initFov);
  _minFov = std::max(_minFov, 0.0001f);
  _maxFov = std::max(_maxFov, 0.0001f);
}

void ViewPars::GetInitAngles(float &heading, float &dive, float &fov) const {
  ViewAngleLimits::GetInitAngles(heading, dive);
  fov = _initFov;
}

void ViewPars::Limit(float &heading, float &dive, float &fov) const {
  ViewAngleLimits::Limit(heading, dive);
  if (fov < _minFov) fov = _minFov;
  if (fov > _maxFov) fov = _maxFov;
}
