// The world's AI step: passes that give the groups of all side centres a
// few milliseconds in order of their priority, the radio channels of the
// world, the centres and the groups, and the check whether the mission has
// ended and how.
#include "lib/World/worldAI.hpp"

#include <algorithm>

#include "El/Common/highResTimer.hpp"
#include "El/Common/perfLog.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/world.hpp"

namespace {

// The budget of one pass (s): the limit of a group of priority 1.
constexpr float AIPassBudget = 0.007f;
// Passes per second of simulated time.
constexpr float AIPassesPerSecond = 5.0f;

// The sides whose centres step and speak, in their order; the logic centre
// only thinks.
constexpr int SteppedSides[] = {TEast, TWest, TGuerrila, TCivilian};
constexpr int ThinkingSides[] = {TEast, TWest, TGuerrila, TCivilian, TLogic};

// The end cheat and the pending cheat command that ends the mission.
constexpr int32_t EndMissionCheat = 3;
constexpr int32_t EndMissionCommand = 3;

// The network states in which a mission does not end for want of a living
// player.
constexpr int32_t ClientStateBriefing = 2, ClientStateGame = 3;

// The trigger actions the check reads.
constexpr int32_t FirstEndAction = 5, EndActions = 6, LoseAction = 11;

// The values of _endMission.
constexpr int EndNone = 0, EndKilled = 1, EndLost = 2, EndFirst = 3;

// The check line of a game mode the check does not know.
constexpr const char *ModeCheckFile = "lib/world";
constexpr int ModeCheckLine = 3502;
constexpr const char *UnknownMode = "Unknown mode";

const HighResTimer *GAITimer = nullptr;
WorldTriggerQuery GTriggerQuery = nullptr;

// Steps a channel the holder may not have.
void StepRadio(RadioChannel *channel, float deltaT) {
  if (channel) channel->Simulate(deltaT, nullptr);
}

} // namespace

void SetWorldAITimer(const HighResTimer *timer) { GAITimer = timer; }

const HighResTimer &WorldAITimer() { return GAITimer ? *GAITimer : GlobalHighResTimer(); }

WorldTriggerQuery SetWorldTriggerQuery(WorldTriggerQuery query) {
  const WorldTriggerQuery previous = GTriggerQuery;
  GTriggerQuery = query;
  return previous;
}

void AIThinkList::Add(AIGroup *group, float priority) {
  SoftLinkTracker<ObjectIdTraits> *tracker = SoftLinkTracker<ObjectIdTraits>::Of(group);
  tracker->AddRef();
  _entries.Add(Entry{tracker, priority});
}

AIGroup *AIThinkList::Group(int i) const { return static_cast<AIGroup *>(_entries[i].tracker->GetObject()); }

void AIThinkList::Clear() {
  for (const Entry &entry : _entries) entry.tracker->Release();
  _entries.Resize(0);
}

void AIThinkList::SortByPriority() {
  std::sort(_entries.begin(), _entries.end(),
            [](const Entry &a, const Entry &b) { return a.priority > b.priority; });
}

void World::SimulateAI(float deltaT) {
  PROFILE_SCOPE(aiAll, "*");
  if (deltaT > 0) {
    const HighResTimer &timer = WorldAITimer();
    const int passes = std::max(RoundToInt(deltaT * AIPassesPerSecond), 1);
    const float radioStep = deltaT / float(passes);
    if (!_aiThinkList) _aiThinkList = std::make_unique<AIThinkList>();
    AIThinkList &list = *_aiThinkList;
    for (int pass = 0; pass < passes; ++pass) {
      const int64_t start = timer.GetTicks();
      // Each centre is held for the pass: thinking and radio notices may
      // change the world's centres and a centre's groups.
      Ref<AICenter> centers[std::size(ThinkingSides)];
      for (size_t i = 0; i < std::size(ThinkingSides); ++i) centers[i] = GetCenter(ThinkingSides[i]);
      for (size_t i = 0; i < std::size(SteppedSides); ++i)
        if (centers[i]) centers[i]->Simulate();

      int groups = 0;
      for (const Ref<AICenter> &center : centers)
        if (center)
          for (int id = 1; id <= center->NGroupSlots(); ++id) groups += center->GetGroup(id) ? 1 : 0;
      list.Reserve(groups);
      for (const Ref<AICenter> &center : centers)
        if (center)
          for (int id = 1; id <= center->NGroupSlots(); ++id)
            if (AIGroup *group = center->GetGroup(id)) list.Add(group, group->GetThinkPriority());
      list.SortByPriority();
      for (int i = 0; i < list.Size(); ++i) {
        const float priority = list.Priority(i);
        const float limit = AIPassBudget - timer.GetSecondsSince(start) * (1.0f - priority);
        if (limit <= 0) break;
        if (AIGroup *group = list.Group(i)) group->Think(limit);
      }

      StepRadio(_radio.GetRef(), radioStep);
      for (size_t i = 0; i < std::size(SteppedSides); ++i) {
        AICenter *center = centers[i].GetRef();
        if (!center) continue;
        StepRadio(center->GetSideRadio(), radioStep);
        StepRadio(center->GetCommandRadio(), radioStep);
        for (int id = 1; id <= center->NGroupSlots(); ++id)
          if (AIGroup *group = center->GetGroup(id)) StepRadio(group->GetOrderChannel(), radioStep);
      }
      list.Clear();
    }
  }
  if (_endMission == EndNone) CheckEndMission();
}

bool World::HasLivingPlayerUnit(const AICenter *center) {
  if (!center) return false;
  for (int id = 1; id <= center->NGroupSlots(); ++id) {
    const AIGroup *group = center->GetGroup(id);
    if (!group) continue;
    for (int i = 0; i < group->NUnits(); ++i) {
      const AIBrain *unit = group->GetUnit(i);
      if (unit && unit->IsAnyPlayer() && unit->GetLifeState() != LifeDead) return true;
    }
  }
  return false;
}

void World::CheckEndMission() {
  Input &input = GInput();
  // The end cheat: a pending command is taken only when it ends the
  // mission, so that another pending command stays for its own reader.
  bool cheated = false;
  if (input.cheatCommand == EndMissionCommand) {
    input.TakeCheatCommand();
    cheated = true;
  } else {
    cheated = input.GetCheat(EndMissionCheat, true);
  }
  if (cheated) {
    _endMission = EndFirst;
    _endMissionCheated = true;
    return;
  }

  switch (_mode) {
  case 0: {
    const int32_t state = NetworkManager::GetInstance().GetClientState();
    if (state != ClientStateBriefing && state != ClientStateGame && !IsTeamSwitchOpen()) {
      bool living = false;
      for (int side : SteppedSides) living = living || HasLivingPlayerUnit(GetCenter(side));
      if (!living) {
        _endMission = EndLost;
        return;
      }
    }
    break;
  }
  case 1: {
    EntityAI *person = CastToEntityAI(GetRealPlayer());
    const AIBrain *brain = person ? person->GetBrain() : nullptr;
    if (!brain || brain->GetLifeState() == LifeDead) {
      _endMission = EndKilled;
      return;
    }
    break;
  }
  case 2: break;
  default:
    FailedCheck(ModeCheckFile, ModeCheckLine, UnknownMode);
    _endMission = EndNone;
    _endMissionCheated = false;
    return;
  }

  int count[EndActions] = {}, active[EndActions] = {};
  for (int i = 0; i < _sensorsMap.Size(); ++i) {
    WorldTriggerState state;
    if (!GTriggerQuery || !GTriggerQuery(_sensorsMap[i].GetLink(), state)) continue;
    if (state.action == LoseAction && state.active) {
      _endMission = EndLost;
      return;
    }
    const int end = state.action - FirstEndAction;
    if (end < 0 || end >= EndActions) continue;
    ++count[end];
    if (state.active) ++active[end];
  }
  for (int end = 0; end < EndActions; ++end)
    if (count[end] > 0 && active[end] == count[end]) {
      _endMission = EndFirst + end;
      return;
    }
  _endMission = EndNone;
  _endMissionCheated = false;
}
