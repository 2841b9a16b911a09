/*
 * Carries out the script commands that ask about groups and units, list them, and change, create
 * or join groups, along with player selection and the end of healing. An operand is first turned
 * into a group, or into the commanding brain of an entity, and the rest of the work goes through
 * that brain's unit, group and centre. An operand that leads nowhere gives a null object, an
 * unknown side, an empty list or no action, so scripts may pass links whose target is gone. Joins
 * run here when the target group is local or null; otherwise a request goes out, and
 * ReceiveAskForJoinUnits completes it on the owning machine. The commands share the global world,
 * which may be absent and is tested before use.
 */
#include "lib/Commands/groupCommands.hpp"

#include <optional>

#include "El/Enum/enumNames.hpp"
#include "El/Evaluator/vmContext.hpp"
#include "Es/Framework/appFrame.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "lib/AI/aiArcade.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/unitRequestMessages.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/world.hpp"

namespace {

// The real sides whose centres the lists walk, in order.
constexpr int GrpListedSides[] = {TEast, TWest, TGuerrila, TCivilian};

// The commands that change something return this both after doing their work and after giving up
// on an operand, so a script can't tell the two apart from the result.
GameValue GrpNothing() { return GameValue(); }

// The commanding brain of the operand's entity; null for anything else.
AIBrain *GrpBrainOf(const GameValue &object) {
  const EntityAI *entity = CastToEntityAI(GetValueObject(object));
  // A vehicle operand stands for its commander here, so a join or a leader change made through a
  // vehicle concerns that one brain and not the rest of the crew.
  return entity ? entity->GetCommanderBrain() : nullptr;
}

// Accepts a null brain and gives a null object value, so callers can pass on the result of a
// lookup without testing it.
GameValue GrpPersonOf(const AIBrain *brain) { return CreateGameObject(brain ? brain->GetPerson() : nullptr); }

// Alive, asleep or unconscious.
bool GrpIsPresent(const AIBrain &unit) {
  const int state = unit.GetLifeState();
  return state == LifeAlive || state == LifeAsleep || state == LifeUnconscious;
}

// Walks side, then group id, then slot, which fixes the order of the result. Without a world the
// list is empty, not nil.
GameValue GrpUnitList(bool playableOnly) {
  GameArrayType units;
  if (!GWorld) return GameValue(units);
  for (int side : GrpListedSides) {
    const AICenter *center = GWorld->GetCenter(side);
    if (!center) continue;
    // Group ids start at 1 and the last slot is included: with 3 slots the ids asked for are 1, 2
    // and 3. A slot may be vacant, hence the null test below.
    for (int id = 1; id <= center->NGroupSlots(); ++id) {
      const AIGroup *group = center->GetGroup(id);
      if (!group) continue;
      for (int i = 0; i < group->NUnits(); ++i) {
        const AIBrain *unit = group->GetUnit(i);
        if (!unit || !GrpIsPresent(*unit)) continue;
        // A role index of 0 is a valid role; only negative values mean that the unit has none.
        if (playableOnly && unit->GetPlayerRoleIndex() < 0) continue;
        units.Add(GrpPersonOf(unit));
      }
    }
  }
  return GameValue(units);
}

} // namespace

// ---- links ----

GameValue ObjLeader(GameState *, const GameValue &object) {
  // Answers with the leader of the subgroup, not of the whole group as ObjGroupLeader does. A
  // brain without a subgroup counts as its own leader, while a subgroup that has no leader gives a
  // null object.
  AIBrain *brain = GrpBrainOf(object);
  if (!brain) return CreateGameObject(nullptr);
  const AISubgroup *subgroup = brain->GetSubgroup();
  return GrpPersonOf(subgroup ? subgroup->Leader() : brain);
}

GameValue ObjGroupLeader(GameState *, const GameValue &object) {
  const AIBrain *brain = GrpBrainOf(object);
  const AIGroup *group = brain ? brain->GetGroup() : nullptr;
  return GrpPersonOf(group ? group->Leader() : nullptr);
}

GameValue GrpLeader(GameState *, const GameValue &group) {
  const AIGroup *grp = GetValueGroup(group);
  return GrpPersonOf(grp ? grp->Leader() : nullptr);
}

GameValue ObjGroup(GameState *, const GameValue &object) {
  const AIBrain *brain = GrpBrainOf(object);
  return GameValueExt(brain ? brain->GetGroup() : static_cast<AIGroup *>(nullptr));
}

GameValue GrpUnits(GameState *, const GameValue &groupOrObject) {
  GameArrayType units;
  const AIGroup *group = GetValueGroup(groupOrObject);
  if (!group) return GameValue(units);
  // The reservation uses the number of units, but the loop below runs over the slots, because some
  // slots may be vacant. Life state is not tested here, so a dead member that still holds a slot
  // is listed, unlike in GrpUnitList.
  units.Realloc(group->CountUnits());
  for (int i = 0; i < group->NUnits(); ++i)
    if (const AIBrain *unit = group->GetUnit(i)) units.Add(GrpPersonOf(unit));
  return GameValue(units);
}

GameValue ObjSide(GameState *, const GameValue &object) {
  const EntityAI *entity = CastToEntityAI(GetValueObject(object));
  // The side comes from the entity itself and not from its group's centre, so an entity without a
  // group still has one. GrpSide takes the centre's side instead.
  return CreateGameSide(entity ? entity->GetTargetSide() : TSideUnknown);
}

GameValue GrpSide(GameState *, const GameValue &group) {
  const AIGroup *grp = GetValueGroup(group);
  const AICenter *center = grp ? grp->GetCenter() : nullptr;
  return CreateGameSide(center ? center->GetSide() : TSideUnknown);
}

// ---- lists ----

GameValue GetAllUnits(GameState *) { return GrpUnitList(false); }

GameValue GetPlayableUnits(GameState *) { return GrpUnitList(true); }

// Groups without units are listed too, since only vacant slots are skipped.
GameValue GetAllGroups(GameState *) {
  GameArrayType groups;
  if (!GWorld) return GameValue(groups);
  for (int side : GrpListedSides) {
    const AICenter *center = GWorld->GetCenter(side);
    if (!center) continue;
    for (int id = 1; id <= center->NGroupSlots(); ++id)
      if (AIGroup *group = center->GetGroup(id)) groups.Add(GameValueExt(group));
  }
  return GameValue(groups);
}

// ---- switchable and playable units ----

GameValue AddSwitchableUnit(GameState *, const GameValue &object) {
  if (AIBrain *brain = GrpBrainOf(object); brain && GWorld) GWorld->AddSwitchableUnit(brain);
  return GrpNothing();
}

GameValue RemoveSwitchableUnit(GameState *, const GameValue &object) {
  if (AIBrain *brain = GrpBrainOf(object); brain && GWorld) GWorld->RemoveSwitchableUnit(brain);
  return GrpNothing();
}

GameValue GetSwitchableUnits(GameState *) {
  GameArrayType result;
  if (!GWorld) return GameValue(result);
  // Both sources below pass through this one filter, so the result holds only present units that
  // have a person, whichever list they came from.
  auto add = [&](const AIBrain *unit) {
    if (unit && GrpIsPresent(*unit) && unit->GetPerson()) result.Add(GrpPersonOf(unit));
  };
  if (GWorld->GetMode() == World::GModeNetware) {
    // The network game's list is the manager's, for the real player's unit.
    Person *player = CastToPerson(GWorld->GetRealPlayer());
    // A player without a brain is passed to the manager as no player at all.
    if (player && !player->GetBrain()) player = nullptr;
    AutoArray<Person *> persons;
    NetworkManager::GetInstance().GetSwitchableUnits(persons, player);
    for (Person *person : persons) add(person ? person->GetBrain() : nullptr);
  } else {
    for (const Ref<AIBrain> &unit : GWorld->SwitchableUnits()) add(unit.GetRef());
  }
  return GameValue(result);
}

GameValue SetPlayable(GameState *, const GameValue &object) {
  // The operand itself has to be a person: unlike the neighbouring commands, this one does not
  // look up a vehicle's commander.
  if (Person *person = CastToPerson(GetValueObject(object))) NetworkManager::GetInstance().SetPlayable(person);
  return GrpNothing();
}

GameValue GroupSelectedUnits(GameState *, const GameValue &object) {
  AIBrain *brain = GrpBrainOf(object);
  const AIUnit *unit = brain ? brain->GetUnit() : nullptr;
  // An operand without a unit gives no list at all, while a unit without a group, or a missing
  // in-game interface, gives an empty list.
  if (!unit) return GrpNothing();
  GameArrayType result;
  const AIGroup *group = unit->GetGroup();
  auto *ui = GWorld ? dynamic_cast<InGameUI *>(GWorld->GetInGameUI()) : nullptr;
  if (!group || !ui) return GameValue(result);
  AutoArray<AIBrain *> selected;
  ui->ListSelectedUnits(selected);
  // The interface reports its whole selection; members of groups other than the operand's are left
  // out.
  for (const AIBrain *member : selected)
    if (member && member->GetGroup() == group) result.Add(GrpPersonOf(member));
  return GameValue(result);
}

// ---- changes to groups ----

GameValue GroupDelete(GameState *, const GameValue &group) {
  AIGroup *grp = GetValueGroup(group);
  // A group that still has units is left alone, so a script must move them out before deleting it.
  if (grp && grp->CountUnits() == 0) grp->RemoveFromCenter();
  return GrpNothing();
}

GameValue GrpSelectLeader(GameState *, const GameValue &group, const GameValue &object) {
  AIGroup *grp = GetValueGroup(group);
  AIBrain *brain = GrpBrainOf(object);
  AIUnit *unit = brain ? brain->GetUnit() : nullptr;
  // A leader from outside would lead a group that holds no slot for it.
  if (!grp || !unit || unit->GetGroup() != grp || !grp->FindSlot(unit)) return GrpNothing();
  grp->SetLeader(unit);
  AutoArray<AIWaypoint> &waypoints = grp->Waypoints();
  // The first waypoint moves to where the new leader stands; the later ones keep their positions.
  // Without waypoints only the leader changes.
  if (waypoints.Size() > 0) {
    if (const Object *person = unit->GetPerson()) waypoints[0].position = person->Position();
  }
  return GrpNothing();
}

GameValue GrpAllowFleeing(GameState *, const GameValue &groupOrObject, const GameValue &value) {
  AIGroup *grp = GetValueGroup(groupOrObject);
  if (!grp) return GrpNothing();
  // A nil or empty value counts as 0, which means full courage.
  const float fleeing = value.IsNil() || !value.GetData() ? 0.0f : value.GetScalar();
  AIGroup::State &state = grp->GetState();
  // Courage is the complement of the fleeing value: 0.25 gives 0.75 in both fields.
  state._forceCourage = 1.0f - fleeing;
  state._courage = 1.0f - fleeing;
  return GrpNothing();
}

GameValue GrpSetIdentity(GameState *state, const GameValue &group, const GameValue &identity) {
  AIGroup *g = GetValueGroup(group);
  if (!g) return GameValue();
  const GameArrayType &args = identity.GetArray();
  if (args.Size() < 1) {
    // The size named is 2 although the format alone will do.
    state->SetError(EvalDim, args.Size(), 2);
    return GameValue();
  }
  // Every element is checked before anything is set, so one element of a wrong type leaves the old
  // name in place.
  for (int i = 0; i < args.Size(); ++i)
    if (!CheckType(state, args[i], GameString)) return GameValue();
  // The first string is the format and the others are its parts: three strings give a format and
  // two parts, a single string gives a format and none.
  AutoArray<RString> parts;
  for (int i = 1; i < args.Size(); ++i) parts.Add(args[i].GetString());
  g->SetName(args[0].GetString(), parts.Data(), parts.Size());
  return GameValue();
}

GameValue GrpAddVehicle(GameState *, const GameValue &group, const GameValue &vehicle) {
  AIGroup *grp = GetValueGroup(group);
  Object *object = GetValueObject(vehicle);
  if (!grp || !object) return GrpNothing();
  grp->AddVehicle(dynamic_cast<Transport *>(object));
  return GrpNothing();
}

namespace {

// What the log line of a group creation names: the centre's group count
// after the new one (-1 without a centre), the most groups a side may hold,
// the side's name, and the script and the place in it that asked.
struct GrpCreationLog {
  int count = -1;
  int limit = 0;
  RString side, script, file;
  int line = 0;
};

// Null when the evaluator runs no script context.
std::optional<GrpCreationLog> GrpCreationLogOf(const GameState *state, const AICenter *center, int side) {
  // The context supplies the script name and source position; without it there is nothing useful
  // to log and callers skip the line.
  const VMContext *context = state ? state->_context : nullptr;
  if (!context) return std::nullopt;
  GrpCreationLog log;
  // The group does not exist yet when this is taken, so one is added: a centre with 12 groups logs
  // 13.
  log.count = center ? center->CountGroups() + 1 : -1;
  log.limit = AIGroup::GetNameCount();
  log.side = GetEnumName(SideNames, side);
  log.script = context->_scriptName;
  log.file = context->_lastInstruction._sourceFile;
  log.line = context->_lastInstruction._sourceLine;
  return log;
}

// The text goes to a %s format, which must not receive a null pointer; a string without data
// becomes an empty one.
const char *GrpText(const RString &text) { return text.Data() ? text.Data() : ""; }

} // namespace

GameValue GroupCreate(GameState *state, const GameValue &side) {
  const int32_t number = GetValueSide(side);
  AICenter *center = GWorld ? GWorld->GetCenter(number) : nullptr;
  const int count = center ? center->CountGroups() : 0;
  const int maxGroups = AIGroup::GetNameCount();
  // Logged before the limit is tested, so refused attempts appear as well: with 10 groups and a
  // limit of 10 the line reads 11/10.
  if (const auto log = GrpCreationLogOf(state, center, number))
    LogDebugLine("createGroup: (%d/%d) side: %s, %s, file=\"%s\", line: %d", log->count, log->limit,
                 GrpText(log->side), GrpText(log->script), GrpText(log->file), log->line);
  // A typed null is needed to pick the group constructor, since a bare nullptr would fit several
  // pointer overloads of GameValueExt.
  AIGroup *none = nullptr;
  if (!center || count >= maxGroups) return GameValueExt(none);
  // The reference owns the new group until the centre has taken it, and releases it on the early
  // return below. The id asked for is one past the highest in use, so gaps are not filled: ids 1,
  // 2 and 5 lead to 6, and the centre can refuse that id even while the count is under the limit.
  Ref<AIGroup> group = new AIGroup(true);
  // The centre refuses ids above its limit: the group is then dropped
  // whole, never left half-added or announced.
  if (!center->AddGroup(group, center->HighestGroupId() + 1)) return GameValueExt(none);
  // Waypoints and mission are set up before the network part, so the group is complete when it is
  // announced.
  group->ResetWaypoints();
  center->NewMission(group, Mission(Mission::Arcade));
  // A creator of 0 means the centre has no network identity, and its new group then stays
  // unannounced.
  if (center->GetNetworkId().creator != 0) {
    NetworkManager &network = NetworkManager::GetInstance();
    AISubgroup *subgroup = group->GetMainSubgroup();
    // Both objects are created before either is updated, so no update goes out for an object that
    // has not been announced. The main subgroup may be missing, and its steps are then skipped.
    network.CreateObject(static_cast<NetworkObject *>(group.GetRef()), true);
    if (subgroup) network.CreateObject(static_cast<NetworkObject *>(subgroup), true);
    if (subgroup) network.UpdateObject(subgroup);
    network.UpdateObject(group.GetRef());
  }
  return GameValueExt(group.GetRef());
}

// ---- joining groups ----

namespace {

// The unit of the operand's entity's commander; null for anything else.
AIUnit *GrpUnitOf(const GameValue &object) {
  AIBrain *brain = GrpBrainOf(object);
  return brain ? brain->GetUnit() : nullptr;
}

AutoArray<NetworkId> GrpNetworkIdsOf(const AIGroup::UnitList &units) {
  AutoArray<NetworkId> ids;
  // Links whose unit is gone are skipped, so the result can be shorter than the list of units.
  for (int i = 0; i < units.Size(); ++i)
    if (const AIUnit *unit = units[i].GetLink()) ids.Add(unit->GetAINetworkId());
  return ids;
}

// The units join the group here, or on the machine that owns it.
void GrpJoinOrAsk(const AIGroup::UnitList &units, AIGroup *group, bool silent, int number) {
  // A null group takes the local path, where JoinUnitsToGroup receives the null. For a remote
  // group the units travel as network ids, because pointers mean nothing on another machine.
  if (group && !group->IsLocal())
    NetworkManager::GetInstance().AskForJoinUnits(group, GrpNetworkIdsOf(units), silent, number);
  else
    JoinUnitsToGroup(units, group, silent, number);
}

GameValue GrpListJoin(GameState *state, const GameValue &list, const GameValue &groupValue, bool silent) {
  AIGroup::UnitList units;
  const GameArrayType &array = list.GetArray();
  // Elements that lead to no unit are dropped without an error, and the others still join.
  for (int i = 0; i < array.Size(); ++i)
    if (AIUnit *unit = GrpUnitOf(array[i])) units.Add(LLink<AIUnit>(unit));
  AIGroup *group = GetValueGroup(groupValue);
  // The centre is looked up only for the log line: it is that of the first unit whose group has
  // one. The join itself still receives the null group.
  if (!group) {
    const AICenter *center = nullptr;
    for (int i = 0; i < units.Size() && !center; ++i) {
      // The links were made from existing units just above, so they are followed without a null
      // test.
      const AIGroup *own = units[i].GetLink()->GetGroup();
      center = own ? own->GetCenter() : nullptr;
    }
    if (const auto log = GrpCreationLogOf(state, center, center ? center->GetSide() : TSideUnknown))
      LogDebugLine("createGroup: (after cmd 'join'): (%d/%d) %s %s, file=\"%s\", line: %d", log->count, log->limit,
                   center ? GrpText(log->side) : "", GrpText(log->script), GrpText(log->file), log->line);
  }
  // The -1 asks for no particular number in the group.
  GrpJoinOrAsk(units, group, silent, -1);
  return GrpNothing();
}

GameValue GrpUnitJoinAs(GameState *state, const GameValue &object, const GameValue &target, bool silent) {
  const GameArrayType &array = target.GetArray();
  // The right operand must be exactly a group and a number; any other length is reported with 2 as
  // the expected size.
  if (array.Size() != 2) {
    state->SetError(EvalDim, array.Size(), 2);
    return GrpNothing();
  }
  if (!CheckType(state, array[1], GameScalar)) return GrpNothing();
  // Numbers past the slot limit (and not numbers) ask for none; within
  // it they round to the nearest, halves to even.
  const float wanted = array[1].GetScalar();
  const int limit = AIGroup::MaxUnitId + 1;
  // The range is tested before rounding, so a huge value never reaches the conversion to int. A
  // NaN fails both comparisons and becomes -1; 2.5 becomes 2 and 3.5 becomes 4, provided both lie
  // within the limit.
  const int number = wanted > -limit && wanted < limit ? RoundToInt(wanted) : -1;
  AIGroup *group = GetValueGroup(array[0]);
  // The unit is looked up only when there is a group, so the single test below covers both. Here a
  // null group ends the command, whereas GrpListJoin passes it on.
  AIUnit *unit = group ? GrpUnitOf(object) : nullptr;
  if (!unit) return GrpNothing();
  AIGroup::UnitList units;
  units.Add(LLink<AIUnit>(unit));
  GrpJoinOrAsk(units, group, silent, number);
  return GrpNothing();
}

// The unit of a network id: the brain of that id among the groups of the
// world's centres; null for an id of none or one no group holds.
AIUnit *GrpUnitOfNetworkId(const NetworkId &id) {
  // A default id stands for no id and must be refused first, otherwise it could match a brain that
  // has none.
  if (!GWorld || id == NetworkId{}) return nullptr;
  // All sides are searched, not just the four that the list commands walk, so a unit of any centre
  // can be found.
  for (int side = 0; side < AICenter::SideCount; ++side) {
    const AICenter *center = GWorld->GetCenter(side);
    if (!center) continue;
    for (int g = 1; g <= center->NGroupSlots(); ++g) {
      const AIGroup *group = center->GetGroup(g);
      if (!group) continue;
      for (int i = 0; i < group->NUnits(); ++i)
        if (AIBrain *brain = group->GetUnit(i); brain && brain->GetAINetworkId() == id) return brain->GetUnit();
    }
  }
  return nullptr;
}

} // namespace

GameValue ListJoinVerbose(GameState *state, const GameValue &units, const GameValue &group) {
  return GrpListJoin(state, units, group, false);
}

GameValue ListJoinSilent(GameState *state, const GameValue &units, const GameValue &group) {
  return GrpListJoin(state, units, group, true);
}

GameValue UnitJoinAsVerbose(GameState *state, const GameValue &unit, const GameValue &target) {
  return GrpUnitJoinAs(state, unit, target, false);
}

GameValue UnitJoinAsSilent(GameState *state, const GameValue &unit, const GameValue &target) {
  return GrpUnitJoinAs(state, unit, target, true);
}

bool ReceiveAskForJoinUnits(NetworkMessageContext &context) {
  AskForJoinUnitsMessage request;
  if (TransferFailed(request.TransferMsg(context))) return false;
  // The group and the units come from a peer: only a group this machine
  // owns takes units, only units known here join, and the number goes
  // through the join's own limit.
  auto *group = dynamic_cast<AIGroup *>(NetworkManager::GetInstance().GetNetworkObject(request.join));
  // A request for a group owned elsewhere is refused, not forwarded.
  if (!group || !group->IsLocal()) return false;
  AIGroup::UnitList units;
  for (int i = 0; i < request.units.Size(); ++i)
    if (AIUnit *unit = GrpUnitOfNetworkId(request.units[i])) units.Add(LLink<AIUnit>(unit));
  // The join is called directly because the group is known to be local, so no further request can
  // arise. Ids that match no unit have been left out, and the result is true even if none remain.
  JoinUnitsToGroup(units, group, request.silent, request.id);
  return true;
}

GameValue SelectPlayer(GameState *, const GameValue &object) {
  EntityAI *entity = CastToEntityAI(GetValueObject(object));
  AIBrain *brain = entity ? entity->GetCommanderBrain() : nullptr;
  if (!brain || !GWorld) return GrpNothing();
  // Set ahead of the mode test, so an intro changes the player's side too.
  GPlayerSide = entity->GetTargetSide();
  Object *vehicle = brain->GetVehicle();
  // An intro only moves its camera.
  if (GWorld->GetMode() == 2) {
    GWorld->SwitchCameraTo(vehicle, World::CamExternal, true);
    return GrpNothing();
  }
  GWorld->SwitchCameraTo(vehicle, World::CamInternal, true);
  AIUnit *unit = brain->GetUnit();
  const AIUnitHeader &recorded = GStats._campaign._playerInfo;
  // In mode 0 the rank and experience come from the chosen unit. In other modes, or when the brain
  // has no unit, the values recorded for the campaign are used, and the unit passed may then be
  // null.
  if (GWorld->GetMode() == 0 && unit) GStats.SelectPlayer(unit, unit->GetRank(), unit->GetExperience());
  else GStats.SelectPlayer(unit, recorded.rank, recorded.experience);
  GWorld->SetPlayerManual(true);
  Object *person = brain->GetPerson();
  // The camera follows the brain's vehicle, but the player is tied to the person, who stays the
  // same when the vehicle changes.
  GWorld->SetPlayerOn(person);
  GWorld->SetRealPlayer(person);
  return GrpNothing();
}

GameValue GroupSelectUnit(GameState *state, const GameValue &object, const GameValue &arguments) {
  const AIBrain *brain = GrpBrainOf(object);
  // GetUnit can't be called on a const brain, hence the cast; the unit is only read afterwards.
  const AIUnit *unit = brain ? const_cast<AIBrain *>(brain)->GetUnit() : nullptr;
  if (!unit) return GrpNothing();
  const AIGroup *group = unit->GetGroup();
  if (arguments.GetType() != GameArray) return GrpNothing();
  const GameArrayType &array = arguments.GetArray();
  // An empty array is reported as a type error, while an array of more than two elements is
  // ignored silently.
  if (array.Size() == 0) {
    if (state) state->TypeError(GameGroup, GameAny);
    return GrpNothing();
  }
  if (array.Size() > 2) return GrpNothing();
  bool select = true;
  if (array.Size() == 2) {
    // The flag is optional. If it is not a boolean, select stays true and the command goes on to
    // select the unit.
    if (CheckType(state, array[1], GameBool)) select = array[1].GetBool();
  }
  AIBrain *chosen = GrpBrainOf(array[0]);
  // The left operand only names the group. The chosen brain must both point to that group and hold
  // a slot in it, so a unit of another group can't be selected through this command.
  if (!group || !chosen || chosen->GetGroup() != group || !group->FindSlot(chosen)) return GrpNothing();
  auto *ui = GWorld ? dynamic_cast<InGameUI *>(GWorld->GetInGameUI()) : nullptr;
  if (!ui) return GrpNothing();
  if (select) ui->SelectUnit(chosen);
  else ui->UnselectUnit(chosen);
  return GrpNothing();
}

namespace {
// The answer of a unit that is fit again.
constexpr int GrpHealedAnswer = 9;
// Up to this wound level a healed unit loses its wounded mark.
constexpr float GrpHealedWoundLevel = 0.01f;
} // namespace

GameValue AISFinishHeal(GameState *, const GameValue &arguments) {
  if (arguments.GetType() != GameArray) return GrpNothing();
  const GameArrayType &array = arguments.GetArray();
  // All three elements are needed, but of the boolean only the type is tested; its value does not
  // affect what follows.
  if (array.Size() < 3 || array[0].GetType() != GameObject || array[1].GetType() != GameObject ||
      array[2].GetType() != GameBool)
    return GrpNothing();
  AIBrain *woundedBrain = GrpBrainOf(array[0]);
  AIBrain *healerBrain = GrpBrainOf(array[1]);
  AIUnit *wounded = woundedBrain ? woundedBrain->GetUnit() : nullptr;
  if (!wounded || !healerBrain || !healerBrain->GetUnit()) return GrpNothing();
  // The healer is cleared before the remaining tests, so the link is released even if the wounded
  // unit is still unconscious or has no group.
  wounded->SetHealer(nullptr);
  AIGroup *group = wounded->GetGroup();
  if (!group || wounded->GetLifeState() == LifeUnconscious) return GrpNothing();
  const EntityAI *entity = CastToEntityAI(GetValueObject(array[0]));
  // The limit is inclusive and allows a small remainder: a wound level of 0.005 clears the mark,
  // 0.05 keeps it.
  if (entity && entity->GetWoundLevel() <= GrpHealedWoundLevel) group->SetWounded(wounded, false);
  // A leader who was recorded as unconscious gets the command back. The record is cleared first,
  // then the leader is set, and in mode 0 the network manager is told of both changes in the same
  // order. The answer is sent only in this case, not for an ordinary member.
  if (group->GetUnconsciousLeader() == wounded) {
    group->SetUnconsciousLeader(nullptr);
    group->SetLeader(wounded);
    if (GWorld && GWorld->GetMode() == 0) {
      NetworkManager &network = NetworkManager::GetInstance();
      network.GroupSetUnconsciousLeader(nullptr, group);
      network.GroupSelectLeader(group, wounded);
    }
    wounded->SendAnswer(GrpHealedAnswer);
  }
  return GrpNothing();
}
