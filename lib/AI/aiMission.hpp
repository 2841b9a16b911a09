#pragma once
// A group's mission: its kind, the entity it is aimed at, where the group
// is sent and how near counts as there. Shared by counted references; the
// group's mission stack (lib/AI/aiMachine.hpp) keeps its own copy of each
// mission pushed on it and runs it with a state machine. Main thread only.
#include <memory>

#include "El/Enum/enumNames.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/aiMachine.hpp"
#include "lib/Objects/object.hpp"

class AIGroup;

class Mission : public RefCount, public SerializeClass {
public:
  // The kinds of missions; the waypoint mission is the only one there is.
  enum Action { NoMission = 0, Arcade = 1 };
  static const EnumNameEntry ActionNames[];

  Mission() = default;
  explicit Mission(int action) : _action(action) {}
  // The copy carries all four members.
  Mission(const Mission &other)
      : RefCount(other), SerializeClass(other), _action(other._action), _target(other._target), _destination(other._destination),
        _precision(other._precision) {}
  Mission &operator=(const Mission &) = delete;

  int _action = NoMission;
  // The current target (written by the mission's machine).
  SoftLink<Object> _target;
  // Where the group is sent.
  Vector3P _destination{0, 0, 0};
  // How near to the destination counts as there, in metres.
  float _precision = 0.0f;

  // "action" (by name, default the waypoint mission), the reference
  // "Target", "destination" and "precision".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// What a mission's machine works with: the mission, its group and the
// machine itself.
struct AIGroupContext {
  Mission *_task = nullptr;
  AIGroup *_group = nullptr;
  FSM *_fsm = nullptr;
};

// The machine that carries out a mission comes from the maker set here;
// without one a mission gets the waypoint machine (CreateArcadeFSM).
using MissionFSMCreator = std::unique_ptr<FSM> (*)(Mission &mission);
// Sets the maker (null removes it); answers the one it replaces.
MissionFSMCreator SetMissionFSMCreator(MissionFSMCreator creator);
std::unique_ptr<FSM> CreateMissionFSM(Mission &mission);
// The waypoint machine of a mission (lib/AI/aiArcade.hpp); a mission that
// is not a waypoint mission is reported and gets it all the same. Used
// while no maker is set.
std::unique_ptr<FSM> CreateArcadeFSM(Mission &mission);
// The states of the waypoint machine that waypoint changes look at: "Turn"
// takes up the current waypoint again, "Succeed" is reached after the
// last one.
constexpr int WaypointStateTurn = 1;
constexpr int WaypointStateSucceed = 64;
// The waypoint machine goes on at "Turn".
void RestartWaypoint(FSM &fsm, void *context);
// The machine of a group without missions: one state "Wait".
std::unique_ptr<FSM> CreateNoMissionFSM();

template <> struct AIMachineTraits<Mission> {
  static bool IsRunnable(const Mission &mission) { return mission._action > Mission::NoMission; }
  static bool IsRunnableEntry(const Mission &mission) { return IsRunnable(mission); }
  static std::unique_ptr<FSM> CreateTaskFSM(Mission &mission) { return CreateMissionFSM(mission); }
  static std::unique_ptr<FSM> CreateNoTaskFSM() { return CreateNoMissionFSM(); }
};
