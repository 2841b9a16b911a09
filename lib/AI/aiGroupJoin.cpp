// Units joining a group, or a new group of their side, as the join script
// commands, the owner of a group asked over the network and the AI move
// them: first the units join, then the group is put in order.
#include "lib/AI/aiArcade.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiRadioCommand.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/world.hpp"

namespace {

// Below this distance (m) from the group's leader a unit joins the main
// subgroup; farther away it gets a subgroup of its own.
constexpr float GroupJoinNearDistance = 200.0f;

bool GroupJoinNetware() { return GWorld && GWorld->GetMode() == World::GModeNetware; }

// Where the brain is: its vehicle, or its person on foot.
Vector3P GroupJoinPosition(const AIBrain &brain) {
  const Object *object = brain.GetVehicle();
  return object ? object->GetPosition() : Vector3P(0, 0, 0);
}

bool GroupJoinIsNear(const AIGroup &group, const AIBrain &unit) {
  const AIBrain *leader = group.Leader();
  if (group.IsPlayerGroup() || !leader) return true;
  return (GroupJoinPosition(unit) - GroupJoinPosition(*leader)).SquareSize() <
         GroupJoinNearDistance * GroupJoinNearDistance;
}

// The number the unit joins under: a requested number when its slot is
// free or beyond the slots; -1 (the next free one) for a taken slot and
// for numbers past the group's slot limit, which scripts and peers could
// otherwise use to size a huge slot table. Outside a network game the
// local player's unit keeps its own number when none is requested.
int GroupJoinNumber(const AIGroup &group, const AIBrain &unit, int requested) {
  int number = requested > AIGroup::MaxUnitId ? -1 : requested;
  if (number > 0 && group.GetUnit(number - 1)) number = -1;
  if (number <= 0 && !GroupJoinNetware() && unit.IsPlayer()) number = unit.GetUnitNumber();
  return number;
}

// The unit leaves its old group (its slot, its subgroup and its number) and
// joins the group under the number; an old group left without units leaves
// its centre. A leader that joins its own group again stays its leader.
void GroupJoinMove(AIGroup &to, AIUnit &unit, int number) {
  Ref<AIGroup> old = unit.GetGroup();
  const bool ledIt = old == &to && to.Leader() == &unit;
  old->RemoveUnit(&unit);
  unit.SetUnitNumber(0);
  to.AddUnit(&unit, number);
  if (ledIt) to.SetLeader(&unit);
  if (old != &to && old->CountUnits() == 0) old->RemoveFromCenter();
}

// The group after the joins: strength, leader, a first waypoint, the main
// subgroup's leader, the player's radio, the radio messages of the join,
// the get-in permission and, in a network game, its update.
void GroupJoinFinish(AIGroup &group, const AIGroup::UnitList &joined, bool silent) {
  group.UpdateMaxStrength();
  if (group.CountUnits() == 0) return;
  if (!group.Leader()) ElectGroupLeader()(&group);
  AIBrain *leader = group.Leader();
  if (group.Waypoints().Size() == 0 && leader) group.InsertStartWaypoint(GroupJoinPosition(*leader));
  AISubgroup *main = group.GetMainSubgroup();
  if (main && (!main->Leader() || !main->Leader()->IsVehicleCommander())) main->SelectLeader();
  if (GWorld) GWorld->UpdatePlayerRadioChannels();
  if (!silent) {
    RadioChannel *channel = group.GetOrderChannel();
    const bool onlyLeader = joined.Size() == 1 && joined[0].GetLink() == leader;
    if (!onlyLeader) channel->Transmit(new RadioMessageJoin(&group, nullptr, joined));
    for (int i = 0; i < joined.Size(); ++i) {
      AIUnit *unit = joined[i].GetLink();
      if (unit && !unit->IsPlayer()) channel->Transmit(new RadioMessageJoinDone(unit, &group));
    }
  }
  const bool getInAllowed = leader ? leader->IsGetInAllowed() : true;
  for (int i = 0; i < joined.Size(); ++i)
    if (AIUnit *unit = joined[i].GetLink()) unit->SetGetInAllowed(getInAllowed);
  if (GroupJoinNetware()) {
    NetworkManager &network = NetworkManager::GetInstance();
    if (main) network.UpdateObject(static_cast<NetworkObject *>(main));
    network.UpdateObject(static_cast<NetworkObject *>(&group));
  }
}

// The units join the group, each near one into its main subgroup and each
// far one into a subgroup of its own that it leads.
void GroupJoinExisting(const AIGroup::UnitList &units, AIGroup &to, int number, AIGroup::UnitList &joined) {
  Ref<AIGroup> keep(&to);
  bool first = true;
  for (int i = 0; i < units.Size(); ++i) {
    Ref<AIUnit> unit = units[i].GetLink();
    if (!unit || !unit->GetGroup()) continue;
    const int requested = first ? number : -1;
    first = false;
    const bool near = GroupJoinIsNear(to, *unit);
    GroupJoinMove(to, *unit, GroupJoinNumber(to, *unit, requested));
    joined.Add(LLink<AIUnit>(unit.GetRef()));
    if (near) continue;
    Ref<AISubgroup> own = new AISubgroup;
    to.AddSubgroup(own);
    if (AISubgroup *main = unit->GetSubgroup()) main->RemoveUnit(unit);
    own->AddUnit(unit);
    own->SelectLeader(unit);
    if (GroupJoinNetware()) {
      NetworkManager &network = NetworkManager::GetInstance();
      network.CreateObject(static_cast<NetworkObject *>(own.GetRef()), true);
      network.UpdateObject(static_cast<NetworkObject *>(own.GetRef()));
    }
  }
}

// A new group of the first listed unit's side takes every listed unit that
// has a group; null (nothing changed) without such a unit, when the side
// holds as many groups as its names allow, or when its centre refuses one.
Ref<AIGroup> GroupJoinNew(const AIGroup::UnitList &units, AIGroup::UnitList &joined) {
  AICenter *center = nullptr;
  for (int i = 0; i < units.Size() && !center; ++i) {
    const AIUnit *unit = units[i].GetLink();
    const AIGroup *group = unit ? unit->GetGroup() : nullptr;
    center = group ? group->GetCenter() : nullptr;
  }
  if (!center || center->CountGroups() >= AIGroup::GetNameCount()) return Ref<AIGroup>();
  Ref<AIGroup> group = new AIGroup(true);
  if (!center->AddGroup(group)) return Ref<AIGroup>();
  center->NewMission(group, Mission(Mission::Arcade));
  for (int i = 0; i < units.Size(); ++i) {
    Ref<AIUnit> unit = units[i].GetLink();
    if (!unit || !unit->GetGroup()) continue;
    GroupJoinMove(*group, *unit, GroupJoinNumber(*group, *unit, -1));
    joined.Add(LLink<AIUnit>(unit.GetRef()));
  }
  if (GroupJoinNetware()) {
    NetworkManager &network = NetworkManager::GetInstance();
    network.CreateObject(static_cast<NetworkObject *>(group.GetRef()), true);
    for (int i = 0; i < group->NSubgroups(); ++i)
      if (AISubgroup *subgroup = group->GetSubgroup(i)) network.CreateObject(static_cast<NetworkObject *>(subgroup), true);
  }
  return group;
}

} // namespace

void JoinUnitsToGroup(const AIGroup::UnitList &units, AIGroup *group, bool silent, int number) {
  AIGroup::UnitList joined;
  Ref<AIGroup> target = group;
  if (target) GroupJoinExisting(units, *target, number, joined);
  else target = GroupJoinNew(units, joined);
  if (target) GroupJoinFinish(*target, joined, silent);
}
