/*
 * Chooses the state machine that runs a mission, and saves or loads the mission itself. One
 * function pointer, shared by the whole program, decides the choice: while it is set it makes the
 * machine, otherwise CreateArcadeFSM does. A group without missions gets a machine whose single
 * state has no functions and no conditions.
 */
#include "lib/AI/aiMission.hpp"

#include "El/ParamArchive/paramArchiveMath.hpp"

namespace {

MissionFSMCreator &MissionFSMSlot() {
  static MissionFSMCreator slot = nullptr;
  return slot;
}

const FSMCoded::StateInfo NoMissionStates[] = {{"Wait", nullptr, nullptr}};

// Declared ahead because TypeInfo stores its address, while its body needs the finished class.
std::unique_ptr<FSM> NewNoMissionMachine();

class NoMissionMachine : public FSMCoded {
public:
  NoMissionMachine() : FSMCoded(NoMissionStates, 1, nullptr, 0) {}
  RString GetName() const override { return RString("Wait"); }
  const FSMTypeInfo *GetTypeInfo() const override { return &TypeInfo; }
  static const FSMTypeInfo TypeInfo;
};
const FSMTypeInfo NoMissionMachine::TypeInfo("GroupNoMission", NewNoMissionMachine);

std::unique_ptr<FSM> NewNoMissionMachine() { return std::make_unique<NoMissionMachine>(); }

} // namespace

// Pass the answer back in later to restore the earlier maker; machines already made are not
// touched.
MissionFSMCreator SetMissionFSMCreator(MissionFSMCreator creator) {
  const MissionFSMCreator previous = MissionFSMSlot();
  MissionFSMSlot() = creator;
  return previous;
}

std::unique_ptr<FSM> CreateMissionFSM(Mission &mission) {
  const MissionFSMCreator creator = MissionFSMSlot();
  return creator ? creator(mission) : CreateArcadeFSM(mission);
}

std::unique_ptr<FSM> CreateNoMissionFSM() { return NewNoMissionMachine(); }

const EnumNameEntry Mission::ActionNames[] = {{NoMission, "NO MISSION"}, {Arcade, "ARCADE"}, {-1, ""}};

LSError Mission::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.SerializeEnum("action", _action, 1, ActionNames, int32_t(Arcade)));
  // A name outside the table is no mission: it is not run again.
  if (ar.IsLoading() && GetEnumName(ActionNames, _action).IsEmpty()) _action = NoMission;
  PAR_CHECK(ar.SerializeRef("Target", _target, 1));
  PAR_CHECK(::Serialize(ar, "destination", _destination, 1, Vector3P(0, 0, 0)));
  PAR_CHECK(ar.Serialize("precision", _precision, 1, 0.0f));
  return LSOK;
}
