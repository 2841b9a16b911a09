/*
 * Gives scripts control of high command: the bar of groups a unit commands, the interface's
 * high-command mode, the group icon flags and the two events a script can handle. The bar lives in
 * the unit as AIHCGroup entries; adding, removing and clearing change it locally first and then go
 * to the network manager when a network game is running. Selecting a group marks its entry and
 * raises an event, which runs the globally stored handler with its own local variables. The
 * commands that list groups walk the same entries and leave out those whose group is gone.
 */
#include "lib/Commands/highCommandCommands.hpp"

#include "Es/Strings/crt.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/world.hpp"

namespace {

// Null without a world, without an interface, or with an interface of another class, so callers
// need to test just one pointer.
InGameUI *GroupIconsUI() { return GWorld ? dynamic_cast<InGameUI *>(GWorld->GetInGameUI()) : nullptr; }

// Decides whether a change to a bar is also passed to the network manager; in other modes the
// local change is all that happens.
bool InNetworkGame() { return GWorld && GWorld->GetMode() == World::GModeNetware; }

// Runs a stored high-command handler. The value is copied first: the copy
// holds the code while it runs, so a handler that stores another one (the
// handler commands replace the stored value) does not free the code being
// evaluated.
template <class SetLocals>
void RunHighCommandHandler(const GameValue &stored, SetLocals setLocals) {
  const GameValue handler = stored;
  GameData *data = handler.GetData();
  if (!data || handler.IsNil()) return;
  // Stays null for a string handler, and so later picks which of the two evaluation calls is made.
  const GameDataCode *code = nullptr;
  RString text;
  if (data->GetType() == GameCode) {
    code = static_cast<const GameDataCode *>(data);
    // Code that is not compiled or has no instructions counts as no handler, like the empty string
    // below; both leave before a context is opened, so nothing has to be closed.
    if (!code->IsCompiled() || code->_value._instructions.Size() == 0) return;
  } else if (data->GetType() == GameString) {
    text = data->GetString();
    if (text.IsEmpty()) return;
  } else {
    return;
  }
  GameState &state = GlobalGameState();
  GameDataNamespace *ns = GWorld ? GWorld->GetMissionNamespace() : nullptr;
  GameVarSpace vars(nullptr, false);
  // The context must be open before setLocals runs, so that the handler's variables land in vars
  // and not in the scope of the script that raised the event. EndContext has to follow while vars
  // still exists.
  state.BeginContext(&vars);
  setLocals(state);
  // The handler's result is dropped. It runs in the mission namespace, or with a null one when
  // there is no world.
  if (code) (void)state.EvaluateCompiledBool(code->GetCode().Data(), code->_value._instructions, nullptr, ns, "");
  else (void)state.EvaluateMultipleBool(text.Data(), nullptr, ns);
  state.EndContext();
}

// The living groups of the unit's bar entries that pass the test, in bar
// order; nil without a unit.
template <class Keep> GameValue HCBarGroups(const GameValue &unitValue, Keep keep) {
  const AIUnit *unit = GetValueUnit(unitValue);
  // Nil means there is no unit; a unit with no matching groups gives [] instead.
  if (!unit) return GameValue();
  GameArrayType result;
  for (const AIHCGroup &entry : unit->GetHCGroups()) {
    // The entry holds its group by a link that reads null once the group is gone. Such an entry is
    // skipped here but stays in the bar.
    AIGroup *group = entry.group.GetLink();
    if (group && keep(entry)) result.Add(GameValueExt(group));
  }
  return GameValue(result);
}

} // namespace

int32_t HCTeamFromName(const RString &name) {
  // The place in the table plus one is the team number: "TeamBlue" matches at index 2, whatever
  // its case, and gives 3. Reordering the names would break the match with HCTeamName.
  static const char *const names[] = {"teamred", "teamgreen", "teamblue", "teamyellow"};
  // The string's data may be null, which stricmp must not be given.
  const char *text = name.Data() ? name.Data() : "";
  for (int32_t i = 0; i < 4; ++i)
    if (stricmp(text, names[i]) == 0) return i + 1;
  // "teammain", "teamwhite" and any other text.
  return 0;
}

// The reverse of HCTeamFromName for 1 to 4. Names that became 0 are not kept apart, so "teamwhite"
// comes back as "teammain".
const char *HCTeamName(int32_t team) {
  switch (team) {
  case 1: return "teamred";
  case 2: return "teamgreen";
  case 3: return "teamblue";
  case 4: return "teamyellow";
  default: return "teammain";
  }
}

GameValue HCAddGroup(GameState *state, const GameValue &unitValue, const GameValue &entryValue) {
  AIUnit *unit = GetValueUnit(unitValue);
  if (!unit) return GameValue();
  const GameArrayType &array = entryValue.GetArray();
  const int n = array.Size();
  AIHCGroup entry;
  if (n == 0) {
    // With no element there is no actual type to name in the error, so GameAny takes its place.
    state->TypeError(GameGroup, GameAny);
    return GameValue();
  }
  if (n <= 3) {
    // From the last element down: only a bad group stops the command.
    if (n == 3 && CheckType(state, array[2], GameString)) entry.team = HCTeamFromName(array[2].GetString());
    if (n >= 2 && CheckType(state, array[1], GameString)) entry.name = array[1].GetString();
    if (!CheckType(state, array[0], GameGroup)) return GameValue();
    // Nil is tested on its own, apart from the type check, so that a group variable without a
    // value is reported and adds no entry.
    if (array[0].IsNil()) {
      state->TypeError(GameGroup, array[0].GetType());
      return GameValue();
    }
    entry.group = GetValueGroup(array[0]);
  }
  unit->AddHCGroup(entry);
  // The finished entry given to the unit is also the one sent, so both carry the same name and
  // team.
  if (InNetworkGame()) NetworkManager::GetInstance().HCSetGroup(unit, entry);
  return GameValue();
}

GameValue HCRemoveGroup(GameState *, const GameValue &unitValue, const GameValue &groupValue) {
  AIUnit *unit = GetValueUnit(unitValue);
  if (!unit) return GameValue();
  AIGroup *group = GetValueGroup(groupValue);
  unit->RemoveHCGroup(group);
  // Nothing tests whether the bar held the group, so the removal is passed on in either case.
  if (InNetworkGame()) NetworkManager::GetInstance().HCRemoveGroup(unit, group);
  return GameValue();
}

GameValue HCClearGroups(GameState *, const GameValue &unitValue) {
  AIUnit *unit = GetValueUnit(unitValue);
  if (!unit) return GameValue();
  unit->ClearHCGroups();
  // One message stands for the whole bar, with no removal sent for the single entries.
  if (InNetworkGame()) NetworkManager::GetInstance().HCClearGroups(unit);
  return GameValue();
}

GameValue HCGroupparams(GameState *, const GameValue &unitValue, const GameValue &groupValue) {
  const AIUnit *unit = GetValueUnit(unitValue);
  AIGroup *group = GetValueGroup(groupValue);
  if (!unit || !group) return GameValue();
  GameArrayType result;
  // A group outside the bar gives [], while a missing unit or group gives nil. For an entry named
  // "Alpha" in team 3 the result is ["Alpha", "teamblue"], spelled as in the table however the
  // script wrote it.
  if (const AIHCGroup *entry = unit->FindHCGroup(group)) {
    result.Add(GameValue(entry->name));
    result.Add(GameValue(RString(HCTeamName(entry->team))));
  }
  return GameValue(result);
}

GameValue HCSelectGroup(GameState *state, const GameValue &unitValue, const GameValue &selection) {
  AIUnit *unit = GetValueUnit(unitValue);
  if (!unit) return GameValue();
  const GameArrayType &array = selection.GetArray();
  const int n = array.Size();
  if (n == 0) {
    state->TypeError(GameGroup, GameAny);
    return GameValue();
  }
  // Too many elements end the command without a report, unlike the empty array above.
  if (n > 2) return GameValue();
  // [group] alone selects; a second element that is not a BOOL is reported and then selects as
  // well.
  bool selected = true;
  if (n == 2 && CheckType(state, array[1], GameBool)) selected = array[1].GetBool();
  if (!CheckType(state, array[0], GameGroup)) return GameValue();
  if (array[0].IsNil()) {
    state->TypeError(GameGroup, array[0].GetType());
    return GameValue();
  }
  AIGroup *group = GetValueGroup(array[0]);
  // The entry found is the unit's own, not a copy, so writing to it changes the bar. A group that
  // is not in the bar cannot be selected.
  AIHCGroup *entry = unit->FindHCGroup(group);
  if (!entry) return GameValue();
  entry->selected = selected;
  // The flag is set before the event, so a handler that asks for the selected groups sees the new
  // state. The event comes even when the flag already had this value. The handler may change the
  // bar, so entry must not be used after this call.
  HCGroupSelectionChangedEvent(group, selected);
  return GameValue();
}

GameValue HCSelectedGroups(GameState *, const GameValue &unitValue) {
  return HCBarGroups(unitValue, [](const AIHCGroup &entry) { return entry.selected; });
}

GameValue HCAllGroups(GameState *, const GameValue &unitValue) {
  return HCBarGroups(unitValue, [](const AIHCGroup &) { return true; });
}

GameValue HCShowBar(GameState *, const GameValue &show) {
  InGameUI *ui = GroupIconsUI();
  if (!ui) return GameValue();
  // Leaving the mode needs no unit, so it is dealt with before the camera is looked at.
  if (!show.GetBool()) {
    ui->SetHighCommandMode(false);
    return GameValue();
  }
  // GWorld exists here, since GroupIconsUI would have given null without it. The unit the camera
  // is on decides: with no entry in its bar, the request to enter the mode is ignored.
  AIBrain *brain = GWorld->GetCameraOnBrain();
  const AIUnit *unit = brain ? brain->GetUnit() : nullptr;
  if (unit && unit->GetHCGroups().Size() > 0) ui->SetHighCommandMode(true);
  return GameValue();
}

GameValue HCLeader(GameState *, const GameValue &groupValue) {
  const AIGroup *group = GetValueGroup(groupValue);
  const AIBrain *commander = group ? group->GetHCCommander() : nullptr;
  // A missing group and a group without a commander both end in CreateGameObject with null, so
  // scripts get an object value either way.
  return CreateGameObject(commander ? commander->GetPerson() : nullptr);
}

GameValue ShowGroupIcons(GameState *state, const GameValue &flags) {
  const GameArrayType &array = flags.GetArray();
  if (array.Size() != 2) return GameValue();
  InGameUI *ui = GroupIconsUI();
  // The type check stands before the test of ui, so a wrong type is reported even without an
  // interface. The flags are independent: a bad first element does not stop the second.
  if (CheckType(state, array[0], GameBool) && ui) ui->groupIconsOnMap = array[0].GetBool();
  if (CheckType(state, array[1], GameBool) && ui) ui->groupIconsShown = array[1].GetBool();
  return GameValue();
}

GameValue SelectableGroupIcons(GameState *, const GameValue &selectable) {
  if (InGameUI *ui = GroupIconsUI()) ui->groupIconsSelectable = selectable.GetBool();
  return GameValue();
}

void HCGroupSelectionChangedEvent(AIGroup *group, bool selected) {
  if (!group) return;
  // The locals are passed as a function because they can be set only once the runner has opened
  // its context; without a usable handler they are not built at all.
  RunHighCommandHandler(GHCGroupSelectionChanged, [&](GameState &state) {
    state.VarSetLocal("_group", GameValueExt(group), false, true);
    state.VarSetLocal("_isSelected", GameValue(selected), false, true);
  });
}

void CommandModeChangedEvent() {
  // The mode is read from the interface at this moment, so the event must be raised after the
  // switch, or the handler would get the old mode. No interface counts as false.
  const InGameUI *ui = GroupIconsUI();
  const bool highCommand = ui && ui->highCommandMode;
  RunHighCommandHandler(GOnCommandModeChanged, [&](GameState &state) {
    state.VarSetLocal("_isHighCommand", GameValue(highCommand), false, true);
  });
}
