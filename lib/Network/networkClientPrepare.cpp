// The game preparation on the client: the received mission selected,
// parsed and started in its landscape, and the unit of a role made from the
// mission template when a player respawns into a fresh unit. The role list
// and the template come from the server; an index that reaches past the
// template's groups or units answers no unit instead of reading past them.
#include <cstdint>

#include "El/Evaluator/gameState.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/nameParts.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/AI/freePosition.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/Mission/missionLoading.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/clientSenders.hpp"
#include "lib/Network/customFiles.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {
// The vehicle list a role's soldier is announced in.
constexpr int32_t RoleVehicleList = 0;

// A null object reads "<null>" and an object without a name reads as empty text, so the result
// always fits a "%s" of the log. The text is copied, so it outlives the temporary name.
std::string RoleObjectText(const Object *object) {
  if (!object) return "<null>";
  const RString name = object->GetDebugName();
  return name.Data() ? name.Data() : "";
}

// Data() may be null for an empty RString, and neither std::string nor a "%s" takes null; the
// texts of this code pass through here first.
std::string RoleText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The file name without its extension.
RString WithoutExtension(const RString &name) {
  const std::string text = RoleText(name);
  return RString(text.substr(0, ExtensionStart(text)).c_str());
}

// Stands the person at the position, moved to the nearest free place and
// onto the surface where there is a landscape.
void PlaceRoleSoldier(Person &person, const Vector3P &position) {
  // The search works on a copy, as the caller's position belongs to the mission template and must
  // not move.
  Vector3P place = position;
  Vector3P up(0, 1, 0);
  // The height is replaced by the surface height only when the search succeeds; otherwise the
  // height the search leaves in place stands.
  if (GLandscape && FindFreePosition(place, up, true, person.GetAIType()))
    place[1] = GLandscape->RoadSurfaceYAboveWater(place.X(), place.Z());
  Matrix3P orientation;
  // Up is +Y and forward is +Z, so each role soldier starts with the same heading; only the
  // position is taken from the template.
  orientation.SetUpAndDirection(Vector3P(0, 1, 0), Vector3P(0, 0, 1));
  Matrix4P frame;
  frame.SetOrientation(orientation);
  frame.SetPosition(place);
  if (GLandscape) person.PlaceOnSurfaceNoWater(frame);
  person.Move(frame);
  person.InitPlacement(frame, true);
}

// The unit takes the group's next free slot and joins its main subgroup.
void JoinRoleGroup(AIGroup &group, AIUnit &unit) {
  group.AddUnit(&unit);
  // A group just made may have no main subgroup yet. The unit is then only added to the group, and
  // CreateRoleUnit afterwards makes the unit's own subgroup the main one.
  if (AISubgroup *subgroup = group.GetMainSubgroup()) {
    subgroup->AddUnit(&unit);
    // Only a subgroup without a leader takes the unit as its leader, so a joining player does not
    // displace the one in command.
    if (!subgroup->Leader()) subgroup->SelectLeader(&unit);
  }
}

// Runs the init statement with a read-only "this" in a fresh local space.
void RunRoleInit(Object *object, const RString &init) {
  GameState &state = GlobalGameState();
  // The space lives on this stack frame while the game state points at it, so BeginContext and
  // EndContext must stay paired within this function, with no return between them.
  GameVarSpace vars(nullptr, false);
  state.BeginContext(&vars);
  state.VarSetLocal("this", ObjectScriptValue(object), true, true);
  state.Execute(init.Data(), nullptr, GWorld ? GWorld->GetMissionNamespace() : nullptr);
  state.EndContext();
}
} // namespace

// False is answered only when the island's world file is missing. A missing header, an empty
// island, a player without a role and a missing world all answer true, with the remaining steps
// left out.
bool NetworkClientEndpoint::PrepareGame() {
  const MissionHeader *header = _missionHeader.get();
  NetworkLog("Mission %s received", header ? RoleText(header->GetName()).c_str() : "");
  // Reset ahead of the early returns, so figures of an earlier mission do not remain whichever way
  // the preparation ends.
  _loadTotals[0] = _loadTotals[1] = -1;
  _loadMissing[0] = _loadMissing[1] = -1;
  if (!header || header->island.GetLength() == 0) {
    LogReportLine("NetworkClient::PrepareGame - no island");
    return true;
  }
  if (!FindPlayerRole(GetPlayer())) {
    LogReportLine("NetworkClient::PrepareGame - no role assigned");
    return true;
  }
  const RString &island = header->island;
  const RString worldFile = GetWorldFileName(island.Data());
  // Checked before the campaign, mission or landscape is touched, so a missing island leaves the
  // current selection as it was.
  if (worldFile.GetLength() == 0 || !QIFStream::FileExists(worldFile.Data())) {
    ShowWarningMessage("%s", RoleText(FormatLocalizedWithText("STR_MSG_NO_WORLD", island)).c_str());
    return false;
  }

  SetCampaign(false, RString(), true);
  // The parameter file the server sent into the missions cache.
  const RString parameters((RoleText(GetMissionsCacheDir()) + "__cur_mp." + MissionParametersExtension).c_str());
  // With noCopy the mission is selected in the header's own directory under its own file name;
  // otherwise it is the received copy in the multiplayer missions directory under a fixed name.
  // The parameter file comes from the cache in both cases, and only when the header says there is
  // one.
  if (header->noCopy) {
    SetMission(island, WithoutExtension(header->fileName), header->fileDir,
               header->hasMissionParams ? parameters : RString(), RString(), true);
  } else if (header->hasMissionParams) {
    SetMission(island, "__cur_mp", GMPMissionsSubdirectory, parameters, RString(), true);
  } else {
    SetMission(island, "__CUR_MP", GMPMissionsSubdirectory, RString(), RString(), true);
    MissionSession().SetMissionSaveName(WithoutExtension(header->fileName));
  }

  ArcadeTemplate &mission = GMissionTemplate();
  // The template is global and still holds the previous mission. CreateRoleUnit later finds groups
  // and units in it by index, so leftovers would shift what a role refers to.
  mission.Clear();
  (void)ParseMission(true, true, false);
  NetworkLog("  - parsed");

  World *world = GWorld;
  // Without a world the mission is still selected and parsed; only the landscape, addon, weather
  // and view steps are skipped.
  if (!world) return true;
  world->SwitchLandscape(island);
  (void)mission.CheckStaticObjectIdsOrWarn();

  GStats.ClearMultiplayer();
  world->ActivateAddons(mission.addOns, island);
  world->InitWeather(mission.intel);
  world->SetViewDistance(World::GModeNetware);
  world->SetTeamSwitchEnabled(header->teamSwitchEnabled);
  return true;
}

void NetworkClientEndpoint::CreateAllObjects() {
  MissionStatsMessage stats;
  // Nothing is announced as still to be created; the server is told only how many local objects
  // have updates coming, and this goes out before those updates.
  stats.toCreate = 0;
  stats.toUpdate = _localObjects.Size();
  (void)SendMsgToServer(&stats, NMFGuaranteed);
  if (World *world = GWorld) {
    (void)UpdateEntityLists(world->Vehicles());
    (void)UpdateEntityLists(world->Animals());
    (void)UpdateEntityArray(world->OutVehicles());
    (void)UpdateEntityLists(world->SlowVehicles());
    (void)UpdateEntityRange(world->VerySlowVehicles(), 0, world->VerySlowVehicles().Size());
    (void)UpdateEntityRange(world->FastVehicles(), 0, world->FastVehicles().Size());
    (void)UpdateEntityRange(world->Cloudlets(), 0, world->Cloudlets().Size());
    for (int side = 0; side < AICenter::SideCount; ++side)
      if (AICenter *center = World::HasCenterSlot(side) ? world->GetCenter(side) : nullptr)
        (void)UpdateCenterObjects(center);
  }
  // Sent last, after the updates above, and also when there is no world, so the server still
  // learns that this client has finished loading.
  ClientStateMessage state;
  state.clientState = NCSGameLoaded;
  (void)SendMsgToServer(&state, NMFGuaranteed);
}

bool NetworkClientEndpoint::UpdateCenterObjects(AICenter *center) {
  if (!center) return true;
  // Units played by people are collected during the walk and selected after it, once the groups
  // and subgroups of the whole centre have been updated.
  AutoArray<AIBrain *> played;
  // Group slots count from 1 up to and including NGroupSlots, and a slot may be empty; subgroups
  // and units count from 0.
  for (int g = 1; g <= center->NGroupSlots(); ++g) {
    AIGroup *group = center->GetGroup(g);
    if (!group) continue;
    for (int s = 0; s < group->NSubgroups(); ++s)
      if (AISubgroup *subgroup = group->GetSubgroup(s)) UpdateObjectAllClasses(subgroup);
    UpdateObjectAllClasses(group);
    for (int u = 0; u < group->NUnits(); ++u) {
      AIBrain *unit = group->GetUnit(u);
      const auto *person = unit ? dynamic_cast<const Person *>(unit->GetPerson()) : nullptr;
      if (person && person->GetRemotePlayer() != PlayerRole::AIPlayer) played.Add(unit);
    }
  }
  for (int i = 0; i < played.Size(); ++i) {
    // The static cast holds because only units whose person passed the dynamic cast above were
    // added.
    auto *person = static_cast<Person *>(played[i]->GetPerson());
    SelectPlayer(person->GetRemotePlayer(), person, false);
  }
  return true;
}

// The index counts only groups of the given side. With sides 1, 0, 1 and index 1 for side 1, the
// first group lowers left to 0, the second is skipped without counting, and the third is returned.
// A negative index never enters the loop. The result points into the given array and holds only
// while that array is unchanged.
const ArcadeGroup *NetworkClientEndpoint::FindSideGroupInfo(int32_t index, const AutoArray<ArcadeGroup> &groups,
                                                            int32_t side) {
  int32_t left = index;
  for (int g = 0; left >= 0 && g < groups.Size(); ++g)
    if (groups[g].side == side && left-- == 0) return &groups[g];
  FailedCheck(ClientSendersFile, ClientPrepareLine, "Unaccessible");
  return nullptr;
}

Ref<Entity> NetworkClientEndpoint::NewRoleEntity(const RString &typeName) {
  if (!GWorld || typeName.GetLength() == 0) return nullptr;
  return GWorld->NewVehicleWithID(typeName.Data());
}

// A null group asks for a new one. Every path that answers null lies before the person gets a
// brain and enters the world, so a failure leaves no half-made soldier behind; keep new checks
// above that point.
AIBrain *NetworkClientEndpoint::CreateRoleUnit(AIGroup *group, int32_t roleIndex) {
  NetworkLog("Current mission: %s", RoleText(MissionSession().GetMissionName()).c_str());
  if (roleIndex < 0 || roleIndex >= _roles.Size()) {
    NetworkLog(" - role not found");
    return nullptr;
  }
  // A copy, so the role stays the same through the calls below even if the role list changes.
  const PlayerRole role = _roles[roleIndex];
  World *world = GWorld;
  AICenter *center = world ? world->GetCenter(role.side) : nullptr;
  if (!center) {
    NetworkLog(" - center not found");
    return nullptr;
  }

  Ref<AIGroup> grp = group;
  const bool newGroup = !grp;
  // An early refusal before any entity is made; AddGroup below can still fail and is checked on
  // its own.
  if (newGroup && center->CountGroups() >= AIGroup::GetNameCount()) {
    NetworkLog(" - cannot create group - maximal number of groups reached");
    return nullptr;
  }

  // The template's record of the role; a group or unit index past what the
  // template holds answers no unit.
  const ArcadeGroup *gInfo = FindSideGroupInfo(role.groupIndex, GMissionTemplate().groups, role.side);
  if (!gInfo) {
    FailedAssertion(ClientSendersFile, ClientPrepareLine, "gInfo");
    return nullptr;
  }
  if (role.unitIndex < 0 || role.unitIndex >= gInfo->units.Size()) {
    FailedAssertion(ClientSendersFile, ClientPrepareLine, "role->unit < gInfo.units.Size()");
    return nullptr;
  }
  const ArcadeUnit &uInfo = gInfo->units[role.unitIndex];

  // The person: the template's soldier, or the crew soldier of its vehicle.
  Ref<Entity> entity = NewRoleEntity(uInfo.vehicle);
  if (!entity) return nullptr;
  Ref<Person> person = dynamic_cast<Person *>(entity.GetRef());
  // Remembered for the init statement below, which belongs to the template's own entry: it runs
  // for a soldier, but not for a crew member standing in for a vehicle.
  const bool soldier = person != nullptr;
  if (!soldier) {
    const auto *entityAI = dynamic_cast<const EntityAI *>(entity.GetRef());
    const auto *transport = entityAI ? dynamic_cast<const TransportType *>(entityAI->GetAIType()) : nullptr;
    if (!transport) return nullptr;
    // The vehicle serves only to name its crew soldier; it is not added to the world here.
    const RString crew = transport->GetCrewName();
    Ref<Entity> crewEntity = NewRoleEntity(crew);
    person = dynamic_cast<Person *>(crewEntity.GetRef());
    if (!person) {
      NetworkLog("Invalid crew %s", RoleText(crew).c_str());
      return nullptr;
    }
  }

  if (newGroup) {
    grp = new AIGroup(true);
    grp->SetLocal(true);
    // Role groups count from 0 and centre slots from 1, so role group 0 asks for slot 1. If that
    // slot is refused, any slot the centre can give is taken.
    if (!center->AddGroup(grp, role.groupIndex + 1) && !center->AddGroup(grp)) {
      NetworkLog(" - cannot create group - maximal number of groups reached");
      return nullptr;
    }
  }

  Ref<AIUnit> unit = new AIUnit(person.GetRef());
  person->SetBrain(unit.GetRef());
  person->SetSide(center->GetSide());
  PlaceRoleSoldier(*person, uInfo.position);
  world->AddVehicle(person.GetRef());
  (void)CreateVehicle(person.GetRef(), RoleVehicleList, uInfo.name, -1);
  // A rank outside 0 to NRanks - 1, such as -1 or NRanks itself, becomes RankPrivate before it is
  // cast and used to look up the experience.
  const int rank = uInfo.rank >= 0 && uInfo.rank < NRanks ? uInfo.rank : RankPrivate;
  unit->SetRank(Rank(rank));
  unit->SetExperience(GetRankExperience(rank));
  JoinRoleGroup(*grp, *unit);

  unit->SetPlayerRoleIndex(roleIndex);
  AISubgroup *subgroup = unit->GetSubgroup();
  if (newGroup) {
    // JoinRoleGroup could not use a main subgroup that did not exist yet, so it is set here,
    // before the group is announced.
    if (subgroup && !grp->GetMainSubgroup()) grp->SetMainSubgroup(subgroup);
    (void)CreateObject(grp.GetRef(), true);
  }
  if (subgroup && subgroup->GetGroup() != grp.GetRef())
    FailedAssertion(ClientSendersFile, ClientPrepareLine, "subgrp->GetGroup() == grp");

  const std::string unitName = RoleObjectText(person.GetRef());
  // Only the machine that owns the group may change its leader. Here a leader role takes command,
  // while any other role only triggers an election when nobody leads.
  if (grp->IsLocal()) {
    if (role.leader && grp->Leader() != unit.GetRef()) {
      grp->SetLeader(unit.GetRef());
      NetworkLog("  Creating unit %s - marked as leader", unitName.c_str());
    } else {
      if (!grp->Leader()) grp->ElectLeader();
      NetworkLog("  Creating unit %s - leader is now %s", unitName.c_str(),
                 grp->Leader() ? RoleObjectText(grp->Leader()->GetPerson()).c_str() : "<null>");
    }
  } else {
    NetworkLog("  Creating unit %s - group is remote - cannot change leader", unitName.c_str());
  }

  const bool runInit = soldier && uInfo.init.GetLength() > 0;
  if (runInit) RunRoleInit(person.GetRef(), uInfo.init);

  // A creator of 0 marks a subgroup without a network id yet; one that already has an id is not
  // announced a second time.
  if (subgroup && subgroup->GetNetworkId().creator == 0) (void)CreateObject(subgroup, true);
  AttachPerson(person.GetRef());
  if (runInit) {
    // The statement has already run here; it is sent once the person has been announced and
    // attached, so the message refers to an object the server has been told of.
    VehicleInitMessage init(person.GetRef(), uInfo.init);
    (void)SendMsgToServer(&init, NMFGuaranteed);
  }

  // The full updates come last, so they carry the rank, the leader and whatever the init statement
  // changed.
  UpdateObjectAllClasses(person.GetRef());
  if (subgroup) UpdateObjectAllClasses(subgroup);
  UpdateObjectAllClasses(grp.GetRef());
  return unit.GetRef();
}
