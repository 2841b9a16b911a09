/*
 * Ties the mission machine to saved games: one static class record supplies both the factory and
 * the answer of GetTypeInfo, and Serialize adds the handle after the base fields.
 */
#include "lib/World/fsmScriptedMission.hpp"

#include <memory>

namespace {

// Saved games re-create mission machines by this name.
const FSMTypeInfo FSMScriptedMissionRegistration("FSMScriptedMission", []() -> std::unique_ptr<FSM> {
  return std::make_unique<FSMScriptedMission>();
});

} // namespace

const FSMTypeInfo *FSMScriptedMission::GetTypeInfo() const { return &FSMScriptedMissionRegistration; }

LSError FSMScriptedMission::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(base::Serialize(ar), "base::Serialize(ar)");
  PAR_CHECK_AS(ar.Serialize("id", _id, 1), "ar.Serialize(\"id\", _id, 1)");
  return LSOK;
}
