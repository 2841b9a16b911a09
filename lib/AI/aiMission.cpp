#include "lib/AI/aiMission.hpp"

namespace {

MissionFSMCreator &MissionFSMSlot() {
  static MissionFSMCreator slot = nullptr;
  return slot;
}

const FSMCoded::StateInfo NoMissionStates[] = {{"Wait", nullptr, nullptr}};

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

MissionFSMCreator SetMissionFSMCreator(MissionFSMCreator creator) {
  const MissionFSMCreator previous = MissionFSMSlot();
  MissionFSMSlot() = creator;
  return previous;
}

std::unique_ptr<FSM> CreateMissionFSM(Mission &mission) {
  const MissionFSMCreator creator = MissionFSMSlot();
  return creator ? creator(mission) : nullptr;
}

std::unique_ptr<FSM> CreateNoMissionFSM() { return NewNoMissionMachine(); }
