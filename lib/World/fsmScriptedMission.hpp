#pragma once
// The scripted state machines a mission runs for itself rather than for a
// unit or a group. The world lists them (World::AddFSM) under the handle
// the command that starts one gives it; script commands find a machine by
// that handle. Each machine has its own variables; all of them share one
// context object. Saved games re-create one through the class record
// "FSMScriptedMission".
#include <cstdint>

#include "lib/AI/fsmScripted.hpp"

class FSMScriptedMission : public FSMScripted {
  using base = FSMScripted;

public:
  // For loading from a save: Serialize gives the definition.
  FSMScriptedMission() = default;
  FSMScriptedMission(FSMScriptedType *type, GameDataNamespace *ns, GameVarSpace *parentVars)
      : base(type, ns, parentVars) {}

  // The machine's fields, then "id" (the handle, from archive version 1).
  // A failing part reports its statement and returns its code.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  const FSMTypeInfo *GetTypeInfo() const override;

  // 0 until the world's handle is given.
  int32_t GetId() const { return _id; }
  void SetId(int32_t id) { _id = id; }

  // The context every mission machine runs with.
  static void *GetContext();
  // One step with the mission context; true when the machine has finished.
  bool UpdateMission() { return Update(GetContext()); }
  // Mission machines open no external viewer.
  void Debug() override {}

private:
  int32_t _id = 0;
};
