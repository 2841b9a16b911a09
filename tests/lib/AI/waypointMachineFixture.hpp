#pragma once
// The waypoint machine of the tests: "Turn" and "Succeed" at their state
// numbers, plain steps between, and a record of every state it is set to.
#include <memory>
#include <vector>

#include "lib/AI/aiMission.hpp"
#include "lib/Buildings/fsm.hpp"

namespace wpmachinetest {

class WpTestMachine : public FSMCoded {
public:
  static constexpr int StateCount = WaypointStateSucceed + 1;
  static const StateInfo *States() {
    static StateInfo states[StateCount];
    for (int i = 0; i < StateCount; ++i) states[i] = {"Step", nullptr, nullptr};
    states[WaypointStateTurn].name = "Turn";
    states[WaypointStateSucceed].name = "Succeed";
    return states;
  }
  WpTestMachine() : FSMCoded(States(), StateCount, nullptr, 0) {}
  void SetState(int state, void *context) override {
    states.push_back(state);
    FSMCoded::SetState(state, context);
  }
  static std::unique_ptr<FSM> Make(Mission &) { return std::make_unique<WpTestMachine>(); }
  std::vector<int> states;
};

} // namespace wpmachinetest
