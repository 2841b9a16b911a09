// The least in-game interface: recorded state only.
#include "lib/Ui/inGameUI.hpp"

#include <cstdio>
#include <utility>

#include "El/Evaluator/gameState.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/World/glob.hpp"

// Keeps a bounded log of head-up display calls and the interface's recorded state: selection,
// teams, notices, hints and key handlers. Most notifications only stamp the global time into a
// field that getters later hand out. The selection lives in two parallel arrays, units and their
// times, so every add or delete must touch both at the same index. Units are held through links
// that read as null once the unit is gone, which is why null is tested before links are compared.
const EnumNameEntry InGameUIEventNames[] = {
    {UIEPrevAction, "PrevAction"},
    {UIENextAction, "NextAction"},
    {UIEAction, "Action"},
    {-1, ""},
};

namespace {
// Formats one log entry; the step time is appended only when given, so type 2 with 0.05 gives
// "simulateAI 2 0.05" and a drawing gives "drawAI 2".
RString HUDCall(const char *what, int cameraType, const float *deltaT = nullptr) {
  char text[96];
  if (deltaT) std::snprintf(text, sizeof text, "%s %d %g", what, cameraType, double(*deltaT));
  else std::snprintf(text, sizeof text, "%s %d", what, cameraType);
  return RString(text);
}
} // namespace

void AbstractUI::RecordHUDCall(RString call) {
  // Makes room before the append, so the log never exceeds the limit: at 256 entries it deletes
  // 256 - 256 + 1 = 1 from the front, then adds one.
  if (_hudCalls.Size() >= KeptHUDCalls) _hudCalls.Delete(0, _hudCalls.Size() - KeptHUDCalls + 1);
  _hudCalls.Add(std::move(call));
}

void AbstractUI::SimulateHUD(const Camera *, int cameraType, float deltaT) {
  RecordHUDCall(HUDCall("simulateAI", cameraType, &deltaT));
}
void AbstractUI::SimulateHUD(const Camera *, Entity *, int cameraType, float deltaT) {
  RecordHUDCall(HUDCall("simulateEntity", cameraType, &deltaT));
}
void AbstractUI::DrawHUD(const Camera *, int cameraType) { RecordHUDCall(HUDCall("drawAI", cameraType)); }
void AbstractUI::DrawHUD(const Camera *, Entity *, int cameraType) {
  RecordHUDCall(HUDCall("drawEntity", cameraType));
}
void AbstractUI::DrawHUDCameraEffect(const Camera *, int cameraType) {
  RecordHUDCall(HUDCall("drawCameraEffect", cameraType));
}

InGameUI::InGameUI() : groupDirectionTime(Glob().time - 120000) {}

void InGameUI::ResetAll() {
  ResetForMission();
  showHUD = showCursors = true;
  highCommandMode = groupIconsOnMap = groupIconsShown = groupIconsSelectable = false;
  hitIndicatorTexture = tagTexture = RString();
  hitIndicatorColor = enemyColor = neutralColor = friendlyColor = PackedColor(0);
  _player = nullptr;
}

// Leaves _player alone, so the player's unit survives a mission reset; ResetAll drops it as well.
void InGameUI::ResetForMission() {
  _fireTargetChanges = _weaponChoices = _weaponsChanges = 0;
  _lockedTarget = nullptr;
  _weaponChoiceFor = SoftLink<EntityAI>();
  _weaponsChangedFor = SoftLink<EntityAI>();
  _camera = SoftLink<EntityAI>();
  _targetOrderTime = _mainOrderTime = _otherOrderTime = _waypointsTime = _unitNoticeTime = 0;
  _commandMarkerTime = _meMarkerTime = _healerMarkerTime = 0;
  _lastCommandId = -1;
  _selected.Clear();
  _selectedTimes.Clear();
  for (auto &team : _teams) team.Clear();
  for (RString &handler : _handlers) handler = RString();
  _hintDisplay.SetHint(RString(), nullptr);
  _hintTime = 0;
  _hintSound = false;
  _taskHintDisplay.Clear();
  menuStack.Clear();
  unitsMenu = unitsColumn = nullptr;
  menuHideProgress = 0;
  unitsMenuSelectFirst = false;
  unitBarFirst = hcBarFirst = 0;
  // -1 means no focus, since 0 is a valid index.
  unitBarFocused = hcBarFocused = -1;
  for (UnitBarSlot &slot : _unitBar) slot = UnitBarSlot();
  _actionMenu = UIActionMenu();
}

void InGameUI::NoteTargetOrder() { _targetOrderTime = Glob().time; }

void InGameUI::UpdateEntryTimes() {
  // Unmarked entries and those whose object is gone keep their last stamp.
  for (InGameUITrackedEntry &entry : _trackedEntries)
    if (entry.marked && entry.object.GetLink()) entry.time = Glob().time;
}

// Any order shows the command's marker again.
void InGameUI::NoteOrder(bool mainSubgroup) {
  (mainSubgroup ? _mainOrderTime : _otherOrderTime) = Glob().time;
  _commandMarkerTime = Glob().time;
}

void InGameUI::OnCameraChanged(EntityAI *camera) {
  _camera = camera;
  _meMarkerTime = Glob().time;
}

void InGameUI::MarkWaypointsChanged() { _waypointsTime = Glob().time; }

void InGameUI::NoteUnitNotice() { _unitNoticeTime = Glob().time; }

// Selecting a unit again changes neither its place in the order nor its first selection time.
void InGameUI::SelectUnit(AIBrain *unit) {
  if (!unit) return;
  for (int i = 0; i < _selected.Size(); ++i) {
    if (_selected[i].GetLink() == unit) return;
  }
  _selected.Add(LLink<AIBrain>(unit));
  _selectedTimes.Add(Glob().time);
}

void InGameUI::UnselectUnit(AIBrain *unit) {
  for (int i = 0; i < _selected.Size(); ++i)
    if (_selected[i].GetLink() == unit) {
      _selected.Delete(i);
      _selectedTimes.Delete(i);
      // One match is enough, because SelectUnit admits no duplicates.
      return;
    }
}

bool InGameUI::IsSelected(const AIBrain *unit) const {
  // Without this test a null argument would match an entry whose unit is gone.
  if (!unit) return false;
  for (int i = 0; i < _selected.Size(); ++i)
    if (_selected[i].GetLink() == unit) return true;
  return false;
}

void InGameUI::ListSelectedUnits(AutoArray<AIBrain *> &out) {
  out.Clear();
  AIBrain *player = _player.GetLink();
  // The index advances only past a kept entry, because a deletion moves the next one into the same
  // place: with [gone, A], index 0 is examined twice.
  for (int i = 0; i < _selected.Size();) {
    AIBrain *unit = _selected[i].GetLink();
    if (!unit || unit == player) {
      _selected.Delete(i);
      _selectedTimes.Delete(i);
      continue;
    }
    out.Add(unit);
    ++i;
  }
}

int32_t InGameUI::GetSelectionTime(const AIBrain *unit) const {
  for (int i = 0; unit && i < _selected.Size(); ++i)
    if (_selected[i].GetLink() == unit) return _selectedTimes[i];
  return 0;
}

void InGameUI::ListCommandedUnits(AutoArray<AIBrain *> &out) {
  ListSelectedUnits(out);
  AIBrain *player = _player.GetLink();
  AIGroup *group = player ? player->GetGroup() : nullptr;
  // Without a group, or with another slot focused, the selection alone is the result.
  if (!group || group->GetUnit(unitBarFocused) != player) return;
  for (int i = 0; i < group->NUnits(); ++i) {
    AIBrain *unit = group->GetUnit(i);
    // An empty slot counts as already listed, so one flag skips empty slots, the player and the
    // units the selection has already supplied.
    bool listed = !unit || unit == player;
    for (int k = 0; !listed && k < out.Size(); ++k) listed = out[k] == unit;
    if (!listed) out.Add(unit);
  }
}

int32_t InGameUI::GetTeam(const AIBrain *unit) const {
  if (!unit) return 0;
  for (int32_t team = 0; team < TeamCount; ++team) {
    for (int i = 0; i < _teams[team].Size(); ++i) {
      // Teams are numbered from 1 outside and from 0 in the array, which leaves 0 free for "no
      // team".
      if (_teams[team][i].GetLink() == unit) return team + 1;
    }
  }
  return 0;
}

void InGameUI::SetTeam(AIBrain *unit, int32_t team) {
  if (!unit) return;
  // Clearing all four lists first keeps a unit in at most one team; team 3 then lands in
  // _teams[2], while team 0 only removes.
  for (auto &list : _teams) {
    for (int i = 0; i < list.Size();) {
      if (list[i].GetLink() == unit) list.Delete(i);
      else ++i;
    }
  }
  if (team >= 1 && team <= TeamCount) _teams[team - 1].Add(LLink<AIBrain>(unit));
}

namespace {
// One runner shared by all interface objects. Constant initialization means no later start-up
// initializer can overwrite a runner installed early.
constinit InGameUI::CommandModeChangedRunner GCommandModeChangedRunner = nullptr;
} // namespace

void InGameUI::SetHighCommandMode(bool on) {
  // Stored before the runner is called, so the handler reads the new mode. The runner is called
  // even when the value stays the same.
  highCommandMode = on;
  if (GCommandModeChangedRunner) GCommandModeChangedRunner();
}

InGameUI::CommandModeChangedRunner InGameUI::SetCommandModeChangedRunner(CommandModeChangedRunner runner) {
  // After the swap the parameter holds the former runner, which the caller can keep and install
  // again; passing null switches the call off.
  std::swap(GCommandModeChangedRunner, runner);
  return runner;
}

void InGameUI::SetEventHandler(const char *name, const RString &text) {
  const int32_t event = GetEnumValue(InGameUIEventNames, name);
  // Guards the array index: only 0 to 2 have a slot in _handlers.
  if (event < 0 || event >= UIEventCount) return;
  _handlers[event] = text;
}

const RString &InGameUI::GetEventHandler(int32_t event) const {
  // A static empty string, because the method returns a reference and a local one would be gone by
  // then.
  static const RString none;
  return event >= 0 && event < UIEventCount ? _handlers[event] : none;
}

bool InGameUI::ProcessEventHandler(int32_t event) {
  const RString &text = GetEventHandler(event);
  // An empty text means no handler, so storing an empty string through SetEventHandler removes
  // one.
  if (text.IsEmpty()) return false;
  GameState &state = GlobalGameState();
  GameVarSpace locals;
  // The context must be closed again on the way out, and locals has to outlive it; the condition
  // is therefore evaluated into result before EndContext.
  state.BeginContext(&locals);
  const bool result = state.EvaluateCondition(text.Data());
  state.EndContext();
  return result;
}

void InGameUI::ShowHint(const RString &text, bool sound) {
  _hintDisplay.SetHint(text, nullptr);
  _hintTime = Glob().time;
  _hintSound = sound;
}

void InGameUI::ShowHint(INode *text, bool sound) {
  // A null node gives an empty hint, and the plain text is extracted only from a node that exists.
  _hintDisplay.SetHint(text ? GetPlainText(text, nullptr) : RString(), text);
  _hintTime = Glob().time;
  _hintSound = sound;
}

void InGameUI::ShowTaskHint(const RString &text, PackedColor color, const RString &icon) {
  TaskHint hint;
  hint.text = text;
  hint.color = color;
  hint.icon = icon;
  // The time goes in with the entry, separate from _hintTime, so a task hint does not restart the
  // ordinary hint's clock.
  _taskHintDisplay.AddEntry(hint, Glob().time);
}
