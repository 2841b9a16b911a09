#pragma once
// The gunnery arithmetic of ground and water vehicles that needs no
// vehicle: the ballistic flight of a shot towards an aim point in 0.2 s
// steps, and the phase of the machine-gun muzzle flash.

#include "El/Math/math3dP.hpp"

// The ammunition values the ballistic lead reads.
struct BallisticShot {
  float initSpeed = 0;       // the magazine's "initSpeed" (m/s)
  float timeToLive = 0;      // the ammunition's "timeToLive" (s)
  float airFriction = 0;     // "airFriction"
  float gravityCoef = 0;     // "coefGravity"
};

// What the ballistic flight gives: the flight time to the aim point and the
// drop, the height by which the aim point must rise.
struct BallisticLead {
  float time = 0;
  float drop = 0;
};

// The steps the flight takes at most: 2000 s of flight. A shot whose speed
// does not carry it towards the point and whose life does not run out in
// single precision would otherwise never end the integration.
constexpr int MaxBallisticSteps = 10000;

// Flies the shot from `from` towards `to` in 0.2 s steps (air friction,
// gravity) until the next step would pass the point; false when its life
// runs out first, when its speed along the line falls below 1 % of the
// initial speed, or after MaxBallisticSteps steps.
bool FlyBallistic(const Vector3P &from, const Vector3P &to, const BallisticShot &shot, BallisticLead &lead);

// The machine-gun flash phase (0, 1 or 2) for a random value in [0, 1]:
// round(3 x random - 0.5), rounding halves up and clamped, so that the
// ends of the random range pick no frame outside the three.
int MachineGunFlashPhase(float random);
