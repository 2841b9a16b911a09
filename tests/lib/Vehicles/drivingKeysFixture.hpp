#pragma once
// The player's keys in the tests of the driven vehicles: the actions the
// tests hold, the keys and the forced commanding mode set for a test and
// put back when it ends, and a world double whose camera mode the tests
// give.
#include <initializer_list>
#include <utility>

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

// The world double with the camera mode the tests give.
class ViewWorld : public entitytest::WorldDouble {
public:
  int GetViewMode() const override { return viewMode; }
  int viewMode = 0;
};

} // namespace drivingtest
