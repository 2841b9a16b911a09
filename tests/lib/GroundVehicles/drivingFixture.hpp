#pragma once
// The pieces of the driven vehicles' tests: the player's keys (the
// actions the tests hold, the keys and the forced commanding mode set for
// a test and put back when it ends), a vehicle whose steering queries
// answer what the test gives, one whose driving state the tests set, and a
// world double whose camera mode the
// tests give.
#include <initializer_list>
#include <utility>

#include "lib/Entities/entityAI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"

namespace drivingtest {

using Keyset = std::initializer_list<std::pair<UserAction, float>>;

// Only the given actions held.
inline void Keys(Keyset actions) {
  GInput().ClearKeys();
  for (const auto &[action, value] : actions) GInput().FeedActionValue(action, value);
}

// No key held and the commanding mode not forced while a test runs; the
// keys are cleared again and the mode put back when it ends.
class DrivingKeys {
public:
  void Set() {
    _commanding = GForceCommandingMode;
    GForceCommandingMode = false;
    GInput().ClearKeys();
  }
  void Restore() {
    GInput().ClearKeys();
    GForceCommandingMode = _commanding;
  }

private:
  bool _commanding = false;
};

// What the steering queries answer: the wanted speed, the heading change
// and the second heading (the curvature or bend ahead).
struct Steering {
  float speedWanted = 0, headingWanted = 0, secondHeading = 0;
};

// The vehicle whose pilot's and keys' steering queries answer the test's
// steering; the queries are counted.
template <class Vehicle> class Steered : public Vehicle {
public:
  using Vehicle::Vehicle;
  bool DriverSteering(PilotOutput &out) override {
    ++steeringCalls;
    Fill(out);
    return true;
  }
  void DriverSteeringKeys(PilotOutput &out) override {
    ++keysCalls;
    Fill(out);
  }

  Steering steering;
  int steeringCalls = 0, keysCalls = 0;

private:
  void Fill(PilotOutput &out) const {
    out.speedWanted = steering.speedWanted;
    out.headingWanted = steering.headingWanted;
    out.secondHeading = steering.secondHeading;
  }
};

// The vehicle whose driving state the tests set: thrust, turn and turn by
// speed (a bike's lean), and the timers of reversing and of driving on.
template <class Vehicle> class DrivingState : public Vehicle {
public:
  using Vehicle::Vehicle;
  void SetDriving(float thrust, float turn, float turnBySpeed) {
    this->_thrust = thrust;
    this->_turn = turn;
    this->_turnBySpeed = turnBySpeed;
  }
  void SetTimers(float reverse, float forward) {
    this->_reverseTimeLeft = reverse;
    this->_forwardTimeLeft = forward;
  }
};

// The world double with the camera mode the tests give.
class ViewWorld : public entitytest::WorldDouble {
public:
  int GetViewMode() const override { return viewMode; }
  int viewMode = 0;
};

} // namespace drivingtest
