// The team switch on the client: the persons a player may switch to, the
// request (carried out here when the target is local, else asked of the
// target's owner through the server), the take-over on the target's owner,
// the finish on the owner of the person left, and the result back on the
// player's machine with the configured script and the mission's handler.
// The messages name persons chosen by peers: a take-over or a finish that
// does not apply to a local person with a brain changes nothing.
#include <cmath>

#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Network/clientSenders.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/voteSwitchMessages.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/scriptHandlers.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldLineScript.hpp"

namespace {
// How long, on the CurrentTimeMs clock, a further ordinary switch is refused after one was asked
// for or carried out here. A respawn is exempt, and OnTeamSwitchResult lifts the block early.
constexpr int32_t TeamSwitchBlockMs = 5000;
// The respawn modes whose players switch within their group or their side.
constexpr int32_t RespawnModeGroup = 4;
constexpr int32_t RespawnModeSide = 5;

// Gives log lines a string that is valid for %s even when the person is null or its name has no
// data. It is returned by value, so a caller that uses c_str() in several lines keeps it in a
// local first.
std::string PersonText(const Person *person) {
  if (!person) return "null";
  const RString name = person->GetDebugName();
  return name.Data() ? name.Data() : "";
}

// The unit is one the player may switch to: alive, asleep or unconscious,
// with a player role, its person there and not destroyed, and played by
// nobody or by this player.
bool SwitchableUnit(const AIBrain *unit, int32_t player) {
  // The null test has to stay first, since the life state and the role are read through the same
  // pointer. A negative role index means that the unit has no player role.
  if (!unit || !AIBrain::IsNotDead(unit->GetLifeState()) || unit->GetPlayerRoleIndex() < 0) return false;
  const auto *person = dynamic_cast<const Person *>(unit->GetPerson());
  if (!person || person->IsDestroyed()) return false;
  // The value 1 stands for a person nobody plays; FinishTeamSwitch writes it back to the person
  // left. For player 7, a person holding 1 or 7 is accepted and one holding 9 is not.
  return person->GetRemotePlayer() == 1 || person->GetRemotePlayer() == player;
}

// An enum value whose name has no data becomes an empty string, so the log calls can pass the
// result to %s.
const char *LifeStateText(int state) {
  const char *name = GetEnumName(LifeStateNames, state).Data();
  return name ? name : "";
}

// Appends to the list without clearing it, in the order of the group's units. A null unit is
// turned down by SwitchableUnit.
void AddSwitchableUnits(const AIGroup &group, int32_t player, AutoArray<Person *> &units) {
  for (int i = 0; i < group.NUnits(); ++i) {
    const AIBrain *unit = group.GetUnit(i);
    // The static cast relies on SwitchableUnit, which has just shown by a dynamic cast that the
    // unit has a person and that it is a Person.
    if (SwitchableUnit(unit, player)) units.Add(static_cast<Person *>(unit->GetPerson()));
  }
}
} // namespace

// Walks from the person's brain to its group and lets the respawn mode decide how far to look: the
// group alone, or each group of its center. In another mode, or without a brain or a group,
// nothing is added. The person the player holds now can appear in the list too, because the filter
// accepts persons played by this player.
void NetworkClientEndpoint::GetSwitchableUnits(AutoArray<Person *> &units, const Person *person) const {
  const AIBrain *brain = person ? person->GetBrain() : nullptr;
  const AIGroup *group = brain ? brain->GetGroup() : nullptr;
  if (!group) return;
  // An endpoint without a parent falls back to the global manager, so the respawn mode can be read
  // in either case.
  const NetworkManager &manager = GetParent() ? *GetParent() : NetworkManager::GetInstance();
  const int32_t mode = manager.GetRespawnMode();
  if (mode == RespawnModeGroup) {
    AddSwitchableUnits(*group, GetPlayer(), units);
  } else if (mode == RespawnModeSide) {
    const AICenter *center = group->GetCenter();
    if (!center) return;
    // Group ids start at 1, so the bound is inclusive: with three slots the ids 1, 2 and 3 are
    // visited. An id without a group yields null and is skipped.
    for (int id = 1; id <= center->NGroupSlots(); ++id)
      if (const AIGroup *member = center->GetGroup(id)) AddSwitchableUnits(*member, GetPlayer(), units);
  }
}

// Called once the take-over has succeeded on the target's owner. The message asks the owner of the
// person left to release it, and carries player, killer and respawn along so that the result can
// be reported without further state.
void NetworkClientEndpoint::SendFinishTeamSwitch(int32_t player, Person *from, Person *to, EntityAI *killer,
                                                 bool respawn) {
  FinishTeamSwitchMessage finish;
  finish.player = player;
  finish.from = from;
  finish.to = to;
  finish.killer = killer;
  finish.respawn = respawn;
  // The group and its leader are looked up at the time of sending. Each step tolerates a missing
  // link, so a person without a commander unit or group sends null for both.
  AIBrain *unit = from ? from->CommanderUnit() : nullptr;
  AIGroup *group = unit ? unit->GetGroup() : nullptr;
  finish.fromGroup = group;
  finish.fromLeader = group ? group->Leader() : nullptr;
  (void)SendMsgToServer(&finish, NMFGuaranteed);
}

// The entry point on the player's machine. A local target is taken over at once and a remote one
// is asked for through the server. A failure of the local take-over is reported here, while
// success is reported later, when the finish has been handled by the owner of the person left.
void NetworkClientEndpoint::AskForTeamSwitch(Person *from, Person *to, EntityAI *killer, bool respawn) {
  const std::string fromText = PersonText(from), toText = PersonText(to);
  // A respawn passes even during the block, since a dead player must be able to go on. A switch at
  // 10000 blocks until 15000: an ordinary request at 12000 is dropped, one at 15000 goes through.
  if (!respawn && CurrentTimeMs() < _teamSwitchBlockedUntil) {
    NetworkLog("Team switch %s -> %s disabled", fromText.c_str(), toText.c_str());
    return;
  }
  NetworkLog("Team switch %s -> %s wanted", fromText.c_str(), toText.c_str());
  if (to && to->IsLocal()) {
    if (ProcessTeamSwitch(GetPlayer(), from, to, killer, respawn)) {
      // The finish may go out only after a successful take-over; otherwise the person left would
      // be released while the player has no new one.
      SendFinishTeamSwitch(GetPlayer(), from, to, killer, respawn);
      _teamSwitchBlockedUntil = CurrentTimeMs() + TeamSwitchBlockMs;
    } else {
      OnTeamSwitchResult(GetPlayer(), from, to, killer, respawn, false);
    }
    return;
  }
  NetworkLog(" - owner of %s asked", toText.c_str());
  AskForTeamSwitchMessage ask;
  ask.player = GetPlayer();
  ask.from = from;
  ask.to = to;
  ask.killer = killer;
  ask.respawn = respawn;
  (void)SendMsgToServer(&ask, NMFGuaranteed);
  // The block covers the time the request is under way. The answer, good or bad, resets it in
  // OnTeamSwitchResult, so the full 5000 ms matter when no answer comes.
  _teamSwitchBlockedUntil = CurrentTimeMs() + TeamSwitchBlockMs;
}

// Runs where the target is local. The checks all come before the first change, so false means that
// nothing was altered and the caller has to report the failure; true means that the caller has to
// send the finish.
bool NetworkClientEndpoint::ProcessTeamSwitch(int32_t player, Person *from, Person *to, EntityAI *killer,
                                              bool respawn) {
  NetworkLog("Team switch %s -> %s starting", PersonText(from).c_str(), PersonText(to).c_str());
  AIBrain *unit = to ? to->GetBrain() : nullptr;
  // The first reason that applies wins, and the order matters: the tests of the target's locality,
  // brain and damage dereference pointers which the earlier tests have found to be set.
  const char *failure = nullptr;
  if (!from) failure = " - from is null";
  else if (!from->GetBrain()) failure = " - from has no brain";
  else if (!to) failure = " - to is null";
  else if (!to->IsLocal()) failure = " - to is remote";
  else if (!unit) failure = " - to has no brain";
  else if (!unit->IsNotDead()) failure = " - to is dead";
  else if (to->IsDestroyed()) failure = " - to is damaged";
  if (failure) {
    NetworkLog("%s", failure);
    return false;
  }
  // A target already held by the same player is accepted, so a repeated request for it does not
  // fail here. One held by somebody else is refused.
  const int32_t playing = to->GetRemotePlayer();
  if (playing != 1 && playing != player) {
    NetworkLog(" - to is player (%d)", playing);
    return false;
  }
  to->SetRemotePlayer(player);
  NetworkLog("Remote player of %s set to %d (process team switch)", PersonText(to).c_str(), player);
  // Clears this one bit and leaves other reasons for a disabled AI in place. FinishTeamSwitch sets
  // the same bit on a living person who is left behind.
  unit->SetDisabledAI(unit->GetDisabledAI() & ~DATeamSwitch);
  // The taken unit keeps the better experience of the two.
  auto *taken = dynamic_cast<AIUnit *>(unit);
  // Either brain may be something other than an AIUnit; the experience is then left alone. With
  // 300 on the left unit and 120 on the taken one, the taken one gets 300; with 50 on the left
  // unit it keeps its 120.
  const auto *left = dynamic_cast<const AIUnit *>(from->GetBrain());
  if (taken && left && left->GetExperience() > taken->GetExperience()) taken->SetExperience(left->GetExperience());
  // A brain has no network form of its own: the person's update carries it.
  UpdateObjectAllClasses(to);
  // The respawn flag is false even when the switch ends a death. ProcessSelectPlayer then closes
  // the respawn display on the player's machine and does not start the resurrect script. The call
  // follows the changes above, so the state it sends includes them.
  SelectPlayer(player, to, false);
  NetworkLog(" - OK");
  return true;
}

// Releases the person left, on the machine that owns it. In a respawn it becomes a body; otherwise
// it lives on as a unit nobody plays. It returns no result, because the take-over of the other
// person already stands.
void NetworkClientEndpoint::FinishTeamSwitch(Person *from, bool respawn) {
  NetworkLog("Team switch from %s finishing", PersonText(from).c_str());
  // The person left is named by a peer: one that is not ours, or has no
  // brain, stays as it is.
  if (!from || !from->IsLocal()) {
    FailedAssertion(ClientSendersFile, ClientTeamSwitchLine, "from->IsLocal()");
    return;
  }
  AIBrain *unit = from->GetBrain();
  if (!unit) {
    FailedAssertion(ClientSendersFile, ClientTeamSwitchLine, "unit");
    return;
  }
  from->SetRemotePlayer(1);
  NetworkLog("Remote player of %s set to %d (finish team switch)", PersonText(from).c_str(), 1);
  // After a death the brain is marked dead and the person registered as a body. Otherwise the
  // DATeamSwitch bit is set, which ProcessTeamSwitch removes when a player switches to this unit
  // again.
  if (respawn) {
    unit->SetLifeState(LifeDead);
    NetworkManager::GetInstance().AddBody(from);
  } else {
    unit->SetDisabledAI(unit->GetDisabledAI() | DATeamSwitch);
  }
  // The update is forced after the remote player, the life state and the disabled bits are set, so
  // that it sends the final state and not one in between.
  UpdateObjectAllClasses(from);
  const NetworkId id = from->GetNetworkId();
  NetworkLog("- update of %d:%d forced, remote player after update %d", id.creator, id.id, from->GetRemotePlayer());
}

// Closes the request on the player's machine. A failure reopens the choice if it was a respawn and
// otherwise just ends; a success starts one configured script and then the mission's handler.
void NetworkClientEndpoint::OnTeamSwitchResult(int32_t player, Person *from, Person *to, EntityAI *killer,
                                               bool respawn, bool success) {
  NetworkLog("Team switch %s -> %s handling result (%s)", PersonText(from).c_str(), PersonText(to).c_str(),
             success ? "succeeded" : "failed");
  // Cleared before the outcome is looked at, so a refused player can try another person at once.
  _teamSwitchBlockedUntil = 0;
  if (!success) {
    // A switch that was to end a death failed: the player chooses again in
    // the respawn display.
    if (respawn && GWorld) {
      // The old dialog is removed first, and the new display is installed only if it could be
      // created.
      GWorld->DestroyUserDialog();
      if (const Ref<Display> display = CreateDisplayTeamSwitch(from, killer, true, true)) GWorld->SetUserDialog(display);
    }
    return;
  }
  GameArrayType args;
  // The two scripts take different arguments: with a killer the order is from, killer, to; without
  // one it is from, to. A respawn that has no killer therefore runs the ordinary switch script.
  if (respawn && killer) {
    args.Add(ObjectScriptValue(from));
    args.Add(ObjectScriptValue(killer));
    args.Add(ObjectScriptValue(to));
    StartConfiguredScript("playerRespawnOtherUnitScript", GameValue(args));
  } else {
    args.Add(ObjectScriptValue(from));
    args.Add(ObjectScriptValue(to));
    StartConfiguredScript("teamSwitchScript", GameValue(args));
  }
  GameValue ignored;
  (void)RunScriptHandler(
      &GOnTeamSwitch,
      [&](GameState &state) {
        // The mission's handler receives the two persons under the names _from and _to, and
        // whatever it answers is dropped.
        state.VarSetLocal("_from", ObjectScriptValue(from), false, true);
        state.VarSetLocal("_to", ObjectScriptValue(to), false, true);
      },
      ignored);
}

// Turns each incoming message into a call of the methods above. A message that cannot be read is
// dropped before anything changes. Links are resolved here and may be null, which the called
// methods test for.
void NetworkClientEndpoint::HandleTeamSwitchMessage(int32_t type, NetworkMessageContext &ctx) {
  switch (type) {
  case NMTSelectPlayer: {
    SelectPlayerMessage select;
    if (TransferFailed(select.TransferMsg(ctx))) return;
    // An id that is unknown or belongs to something other than a person gives null.
    // ProcessSelectPlayer then uses the position from the message instead.
    auto *person = dynamic_cast<Person *>(GetObject(NetworkId{select.creator, select.id}));
    ProcessSelectPlayer(person, select.respawn, select.position);
    return;
  }
  case NMTAskForTeamSwitch: {
    AskForTeamSwitchMessage ask;
    if (TransferFailed(ask.TransferMsg(ctx))) return;
    Person *from = ask.from.GetLink(), *to = ask.to.GetLink();
    EntityAI *killer = ask.killer.GetLink();
    // This is the target's owner. On success it sends the finish and leaves the result to the
    // owner of the person left; on failure that owner is not involved, so the refusal goes to the
    // asking player from here, directly if it is this client and through the server if not.
    if (ProcessTeamSwitch(ask.player, from, to, killer, ask.respawn)) {
      SendFinishTeamSwitch(ask.player, from, to, killer, ask.respawn);
    } else if (ask.player == GetPlayer()) {
      OnTeamSwitchResult(ask.player, from, to, killer, ask.respawn, false);
    } else {
      TeamSwitchResultMessage result;
      result.player = ask.player;
      result.from = from;
      result.to = to;
      result.killer = killer;
      result.respawn = ask.respawn;
      result.result = false;
      (void)SendMsgToServer(&result, NMFGuaranteed);
    }
    return;
  }
  case NMTTeamSwitchResult: {
    TeamSwitchResultMessage result;
    if (TransferFailed(result.TransferMsg(ctx))) return;
    OnTeamSwitchResult(result.player, result.from.GetLink(), result.to.GetLink(), result.killer.GetLink(),
                       result.respawn, result.result);
    return;
  }
  case NMTFinishTeamSwitch: {
    FinishTeamSwitchMessage finish;
    if (TransferFailed(finish.TransferMsg(ctx))) return;
    Person *from = finish.from.GetLink(), *to = finish.to.GetLink();
    EntityAI *killer = finish.killer.GetLink();
    // The release comes before the result, so the player's script and handler, when run on this
    // machine, find the person left already released.
    FinishTeamSwitch(from, finish.respawn);
    if (finish.player == GetPlayer()) {
      OnTeamSwitchResult(finish.player, from, to, killer, finish.respawn, true);
    } else {
      TeamSwitchResultMessage result;
      result.player = finish.player;
      result.from = from;
      result.to = to;
      result.killer = killer;
      result.respawn = finish.respawn;
      // A finish is sent only after the take-over succeeded, so the result for the player is a
      // success.
      result.result = true;
      (void)SendMsgToServer(&result, NMFGuaranteed);
    }
    return;
  }
  default: return;
  }
}

// ---- the selection of the played person ----

void NetworkClientEndpoint::SelectPlayer(int32_t player, Person *person, bool respawn) {
  // Binds a player to a person: the owner first sends the current state of the person and of what
  // it belongs to, then the selection itself. The selection is also applied here if the player is
  // this client.
  NetworkLog("Client: SelectPlayer %x, person %s", unsigned(player), person ? PersonText(person).c_str() : "<null>");
  // Without a person these defaults are what the selection message carries.
  Vector3P position(0, 0, 0);
  NetworkId id;
  if (person) {
    if (person->IsLocal()) {
      AIBrain *unit = person->GetBrain();
      if (player == GetPlayer() && unit && unit->GetLifeState() != LifeDead && GWorld) GWorld->SetRealPlayer(person);
      UpdateObjectAllClasses(person);
      if (unit) {
        if (!unit->IsAILocal()) FailedAssertion(ClientSendersFile, ClientTeamSwitchLine, "agent->IsLocal()");
        const int32_t role = unit->GetPlayerRoleIndex();
        // The role is used only if it lies within the known roles: with four roles, 0 to 3 are
        // sent, and -1 or 4 is passed over.
        if (role >= 0 && role < _roles.Size()) {
          SetRoleIndexMessage roleIndex;
          roleIndex.unit = dynamic_cast<AIUnit *>(unit);
          roleIndex.roleIndex = role;
          SendByRow(roleIndex);
        }
        // The vehicle, subgroup and group are updated only when they are local.
        // UpdateObjectAllClasses does not test for that itself, unlike UpdateObject. The
        // comparison with the person avoids sending the same object twice.
        auto *vehicle = dynamic_cast<EntityAI *>(unit->GetInVehicle());
        if (vehicle && vehicle != person) {
          if (vehicle->IsLocal()) UpdateObjectAllClasses(vehicle);
          else NetworkLog("SelectPlayer - local player in remote vehicle");
        }
        if (AISubgroup *subgroup = unit->GetSubgroup()) {
          if (subgroup->IsLocal()) UpdateObjectAllClasses(subgroup);
          else NetworkLog("SelectPlayer - local player in remote subgroup");
        }
        if (AIGroup *group = unit->GetGroup()) {
          if (group->IsLocal()) UpdateObjectAllClasses(group);
          else NetworkLog("SelectPlayer - local player in remote group");
        }
      }
    } else {
      // A remote person gets no state update from here, but the selection is still sent with its
      // id and position.
      LogReportLine("SelectPlayer - on remote person");
    }
    position = person->GetPosition();
    id = person->GetNetworkId();
  }
  SelectPlayerMessage select;
  select.player = player;
  select.creator = id.creator;
  select.id = id.id;
  select.position = position;
  select.respawn = respawn;
  (void)SendMsgToServer(&select, NMFGuaranteed);
  // When the player sits at another machine, this step is done there, on arrival of
  // NMTSelectPlayer.
  if (player == GetPlayer()) ProcessSelectPlayer(person, respawn, position);
}

// Gives the player's machine its view. A person with a brain that is not dead gets the camera and
// the control; in other cases the player becomes a seagull near the given position. Without a
// world, a live selection ends at once.
void NetworkClientEndpoint::ProcessSelectPlayer(Person *person, bool respawn, const Vector3P &position) {
  const NetworkId id = person ? person->GetNetworkId() : NetworkId{};
  NetworkLog("Client: ProcessSelectPlayer %s (%d:%d)", person ? PersonText(person).c_str() : "<null>", id.creator,
             id.id);
  AIBrain *unit = person ? person->GetBrain() : nullptr;
  if (unit && unit->GetLifeState() != LifeDead) {
    if (!GWorld) return;
    // A unit that reports no vehicle is shown through the person itself, and the same choice is
    // passed to the interface below.
    Object *vehicle = unit->GetVehicle();
    GWorld->SwitchCameraTo(vehicle ? vehicle : person, World::CamInternal, true);
    GWorld->SetPlayerOn(person);
    GWorld->SetRealPlayer(person);
    if (auto *ui = dynamic_cast<InGameUI *>(GWorld->GetInGameUI()))
      ui->OnCameraChanged(dynamic_cast<EntityAI *>(vehicle ? vehicle : person));
    const AIGroup *group = unit->GetGroup();
    // The player's side is changed only if the unit has a group with a center; otherwise the
    // former side stays.
    if (const AICenter *center = group ? group->GetCenter() : nullptr) GPlayerSide = center->GetSide();
    if (respawn) {
      GameArrayType args;
      args.Add(ObjectScriptValue(person));
      StartConfiguredScript("playerResurrectScript", GameValue(args));
    }
    NetworkLog("  selecting %s person", LifeStateText(unit->GetLifeState()));
  } else {
    if (unit) NetworkLog("  error - brain in state %s", LifeStateText(unit->GetLifeState()));
    else if (person) NetworkLog("  error - person has no brain");
    // The position may come from a peer: a seagull is only made at a
    // finite one, else the camera stays where it is.
    const bool finite = std::isfinite(position.X()) && std::isfinite(position.Y()) && std::isfinite(position.Z());
    if (!finite) {
      FailedAssertion(ClientSendersFile, ClientTeamSwitchLine, "position.IsFinite()");
    } else if (Ref<Entity> seagull = GWorld ? GWorld->NewNonAIVehicleWithID("seagull") : Ref<Entity>()) {
      // The bird is placed 20 units above the position before it joins the world, so it never
      // appears there at its initial place.
      seagull->Move(position + VUp * 20.0f);
      GWorld->AddVehicle(seagull);
      GWorld->SetPlayerOn(seagull);
      GWorld->SwitchCameraTo(seagull, World::CamInternal, true);
      if (unit)
        NetworkLog("  creating seagull (brain %x, life state %s)", unsigned(unit->GetAINetworkId().id),
                   LifeStateText(unit->GetLifeState()));
      else if (person)
        NetworkLog("  creating seagull (brain %x, life state %s)", 0u, "none");
      else
        NetworkLog("  creating seagull (no person)");
    }
  }
  // A selection that is no respawn ends the player's respawn display.
  if (!respawn && GWorld)
    if (const auto *shown = dynamic_cast<const DisplayTeamSwitch *>(GWorld->GetUserDialog()); shown && shown->IsRespawn())
      GWorld->DestroyUserDialog();
}

// ---- the manager's rows ----

void NetworkManager::GetSwitchableUnits(AutoArray<Person *> &units, const Person *player) const {
  // Without a client endpoint the list stays as the caller passed it.
  if (NetworkClientEndpoint *client = GetClientEndpoint()) client->GetSwitchableUnits(units, player);
}

// Without a client endpoint the request is dropped and no result is reported.
void NetworkManager::AskForTeamSwitch(Person *from, Person *to, EntityAI *killer, bool respawn) {
  if (NetworkClientEndpoint *client = GetClientEndpoint()) client->AskForTeamSwitch(from, to, killer, respawn);
}
