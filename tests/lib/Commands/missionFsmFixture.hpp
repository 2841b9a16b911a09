#pragma once
// The FSM definition the tests and the fuzz target of the mission's state
// machines start.

namespace missionfsmtest {

// "Start" (its init sets the machine's _x and the global entered) with a
// link to the final state "End" while the machine's _go holds.
constexpr const char *MissionFsmText = R"(
class FSM {
  fsmName = "m";
  initState = "Start";
  finalStates[] = {"End"};
  class States {
    class Start {
      name = "Start";
      init = "_x = 1; entered = 1";
      class Links { class Go { priority = 1; to = "End"; condition = "_go"; action = ""; }; };
    };
    class End { name = "End"; init = ""; };
  };
};
)";

} // namespace missionfsmtest
