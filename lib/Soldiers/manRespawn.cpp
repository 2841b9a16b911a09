// Death and respawn of soldiers. The owner of a killed man announces the
// death of a player, applies the session's respawn mode (no respawn with
// an optional script, a bird, at once where he fell, at a base marker, in
// another unit of his group or of his side) and takes the unit out of its
// group's bookkeeping. Also here: the respawn markers and random places in
// them, the weapon holder of a dead man's gear and the return to life.
#include "lib/Soldiers/manRespawn.hpp"

#include <cmath>
#include <cstring>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Mission/missionMarkers.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/AirVehicles/seaGullAuto.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldLineScript.hpp"

// The row with -1 and an empty name ends the table.
const EnumNameEntry RespawnModeNames[] = {{RespawnNone, "NONE"},        {RespawnSeaGull, "BIRD"},
                                          {RespawnInstant, "INSTANT"},  {RespawnAtBase, "BASE"},
                                          {RespawnInGroup, "GROUP"},    {RespawnOnSide, "SIDE"},
                                          {-1, ""}};

namespace ManRespawnSource {
// Source positions of the handler's assertion and check reports.
constexpr const char *File = "lib/soldierOld";
constexpr int KilledLocalLine = 12019;
constexpr int RespawnModeLine = 12083;
constexpr int SideRespawnLine = 12262;
constexpr int NoBrainLine = 11871;
constexpr int NotUnitLine = 11877;
constexpr int NoGroupLine = 11883;
constexpr int SeagullPosLine = 11992;
constexpr const char *Local = "IsLocal()";
} // namespace ManRespawnSource

namespace {

namespace MRS = ManRespawnSource;

// Metres added to the dead man's height to place the bird.
constexpr float RespawnSeagullHeight = 20.0f;
constexpr float RespawnSeagullFlight = 20.0f;
constexpr int RespawnCameraType = 2;
// A killer with this player id is not named in the death message, because the id stands for no
// human player.
constexpr int32_t RespawnAIPlayer = 1;
constexpr int32_t RespawnHolderList = 6;
constexpr int32_t RespawnVehicleList = 0;
// Start value for the search of the smallest experience difference; a candidate must be below it
// to be taken.
constexpr float RespawnBestStart = 1e10f;
// Slot kinds and a magazine kind that stay with the body.
constexpr int RespawnKeptSlot0 = 0, RespawnKeptSlot2 = 2, RespawnKeptSlotItem = 0x20000;
constexpr int RespawnKeptMagazine = 16;

Person *RespawnPersonOf(const AIBrain *unit) {
  // Gives null for a missing unit, for a unit without a person and for a person of another class,
  // so callers need one test only.
  return unit ? dynamic_cast<Person *>(unit->GetPerson()) : nullptr;
}

float RespawnExperience(const Person *person) { return person ? person->GetInfo().experience : 0.0f; }

RString RespawnDebugName(const Object *object) { return object ? object->GetDebugName() : RString("NULL"); }

// A string entry of the configuration; empty when it is missing.
RString RespawnConfigString(ParamFile &file, const char *name) {
  ParamEntryPtr entry = file.FindEntry(name);
  return entry ? entry->GetValue() : RString();
}

// The script of a name from configuration, as a data name of the scripts
// folders; empty when the name is not plain or the file is not there.
RString RespawnFindScript(const RString &name) {
  // A name with a path separator, a colon or ".." is dropped before the lookup, so configuration
  // cannot point outside the scripts folders.
  if (!IsPlainRespawnScriptName(name)) return RString();
  return FindScript(name);
}

void RespawnStartScript(const RString &name, const GameArrayType &args) {
  if (!GWorld) return;
  GWorld->StartScript(NewWorldLineScript(GlobalGameState(), name, GameValue(args), GWorld->GetMissionNamespace(), -1));
}

// The stringtable text of the key with each "%s" taken by the next
// parameter; the text is data, so it is never used as a format.
RString RespawnLocalizedText(const RString &key, const AutoArray<RString> &args) {
  // With "%s was killed by %s" and one argument, the first mark takes the argument and the second
  // one vanishes. Other percent signs are copied as they are; at the end of the text c[1] is the
  // terminating zero, so the test does not read past it.
  const RString format = LocalizeStringByName(key.Data());
  const char *text = format.Data() ? format.Data() : "";
  std::string out;
  int next = 0;
  for (const char *c = text; *c; ++c) {
    if (c[0] == '%' && c[1] == 's') {
      if (next < args.Size()) out += args[next].Data() ? args[next].Data() : "";
      ++next;
      ++c;
    } else {
      out += *c;
    }
  }
  return RString(out.c_str());
}

// The death message of the player's man (step 6 of the handler).
void RespawnAnnounceDeath(Man &man, EntityAI *killer) {
  NetworkManager &network = NetworkManager::GetInstance();
  AIBrain *brain = man.GetBrain();
  // The kill is credited to the commander of the killing entity, so a shot from a vehicle names a
  // person and not the vehicle.
  AIBrain *killerUnit = killer ? killer->CommanderUnit() : nullptr;
  AIGroup *group = brain ? brain->GetGroup() : nullptr;
  AIGroup *killerGroup = killerUnit ? killerUnit->GetGroup() : nullptr;
  AICenter *center = group ? group->GetCenter() : nullptr;
  AICenter *killerCenter = killerGroup ? killerGroup->GetCenter() : nullptr;
  // A non-null killerCenter implies a non-null killer, which is why the killer can be used here
  // without its own test. Renegades on either end and a man who killed himself do not count as
  // friendly fire.
  const bool friendly = center && killerCenter && killerCenter->IsFriendly(center->GetSide()) &&
                        !killer->IsRenegade() && !man.IsRenegade() && killer != &man;
  Person *killerPerson = RespawnPersonOf(killerUnit);
  AutoArray<RString> args;
  args.Add(man.GetPersonName());
  RString key;
  // Only a remote human killer is named. In every other case the message has one argument, the
  // victim, and the key without "BY" has to go with it.
  if (killerPerson && !killerPerson->IsLocal() && killerPerson->GetPlayerId() != RespawnAIPlayer) {
    key = friendly ? "STR_KILLED_BY_FRIENDLY" : "STR_KILLED_BY";
    args.Add(killerPerson->GetPersonName());
    const NetworkId id = man.GetNetworkId();
    const NetworkId killerId = killerPerson->GetNetworkId();
    const int32_t player = killerPerson->GetPlayerId();
    const PlayerIdentity *identity = network.FindIdentity(player);
    LogDebugLine("*** Player kill: %s (%d:%d) killed by %s (%d:%d) - player %d, identity %s", args[0].Data(),
                 int(id.creator), int(id.id), args[1].Data(), int(killerId.creator), int(killerId.id), int(player),
                 identity ? identity->name.Data() : "NOT FOUND");
  } else {
    key = friendly ? "STR_KILLED_FRIENDLY" : "STR_KILLED";
  }
  // The setting silences the chat row and the network message, but the log line above has been
  // written by then.
  if (!Glob().config.IsEnabled(DTDeathMessages)) return;
  GChatList().AddRow(CCGlobal, RString(), RespawnLocalizedText(key, args), false, true);
  // The network gets the key and the names, not the finished text that goes into the local chat.
  network.LocalizedChat(0, key, args);
}

// The common end of the handler (step 9).
void RespawnCommonEnd(Man &man) {
  NetworkManager &network = NetworkManager::GetInstance();
  AIBrain *brain = man.GetBrain();
  // The crew has to lose the man while the brain still knows its vehicle, so this comes before the
  // change of life state.
  if (brain && brain->IsInVehicle()) {
    if (auto *vehicle = dynamic_cast<Transport *>(brain->GetInVehicle())) vehicle->CrewMemberLost(&man);
  }
  // Done before the test of the brain, so a man without one also loses his sensor.
  if (GWorld) GWorld->RemoveSensor(&man);
  if (!brain) return;
  // A full unit reports through its answer to the group; a plain brain has no such path, so its
  // state is set here and sent by hand, the man first and then the brain.
  if (AIUnit *unit = brain->GetUnit()) {
    unit->SendAnswer(0);
  } else {
    brain->SetLifeState(LifeDead);
    network.UpdateObject(static_cast<NetworkObject *>(&man));
    network.UpdateObject(brain);
  }
  if (man.IsLocal()) network.AddBody(&man);
}

} // namespace

// ---- script names ----

bool IsPlainRespawnScriptName(const RString &name) {
  // A null text counts as empty and an empty name passes as plain, so callers test for emptiness
  // themselves. "spawn.sqs" passes, while "a/b" and "a..b" do not.
  const char *text = name.Data() ? name.Data() : "";
  if (std::strpbrk(text, "/\\:")) return false;
  return std::strstr(text, "..") == nullptr;
}

bool RunRespawnScript(const RString &name, Person *man, EntityAI *killer, const GameValue &third) {
  // The running player script ends even when no new one follows. False tells the caller that
  // nothing was started, and that it must do its own default, such as moving the camera.
  if (GWorld) GWorld->TerminatePlayerScript();
  if (name.IsEmpty() || RespawnFindScript(name).IsEmpty()) return false;
  GameArrayType args;
  args.Add(ObjectScriptValue(man));
  args.Add(ObjectScriptValue(killer));
  args.Add(third);
  RespawnStartScript(name, args);
  return true;
}

// ---- the killed handler ----

void Man::Killed(EntityAI *killer) {
  // The base handling runs on every machine, before the test of ownership.
  Person::Killed(killer);
  if (!IsLocal()) {
    // Only the owner decides what follows a death; the others learn it
    // from him.
    FailedAssertion(MRS::File, MRS::KilledLocalLine, MRS::Local);
    return;
  }
  // Scripts and network calls below may drop other references to the man; this one keeps him valid
  // until the handler returns.
  Ref<Man> self(this);
  AIBrain *brain = GetBrain();
  // A brain that is no longer alive has its death behind it, so a repeated call does not respawn
  // the man twice.
  if (!brain || !brain->IsAlive()) return;
  _activities.Clear();
  // The message goes out only from the machine whose own player died, and before ProcessRespawn
  // can hand that player another body.
  if (GWorld && GWorld->GetMode() == World::GModeNetware && GWorld->GetRealPlayer() == this)
    RespawnAnnounceDeath(*this, killer);
  ProcessRespawn(killer);
}

void Man::ProcessRespawn(EntityAI *killer) {
  Ref<Man> self(this);
  AIBrain *brain = GetBrain();
  if (!brain) return;
  NetworkManager &network = NetworkManager::GetInstance();
  const bool isPlayer = GWorld && GWorld->GetRealPlayer() == this;
  const bool hasRole = brain->GetPlayerRoleIndex() >= 0;
  const bool netware = GWorld && GWorld->GetMode() == World::GModeNetware;
  int mode = RespawnNone;
  // Outside a network game the mode stays RespawnNone, whatever the network manager holds.
  if (netware) mode = network.GetRespawnMode();
  if (mode < RespawnNone || mode > RespawnOnSide) {
    // An unknown mode is reported and then handled as an ordinary death without respawn.
    FailedCheck(MRS::File, MRS::RespawnModeLine, "Respawn mode");
    mode = RespawnNone;
  }
  // A case that breaks leaves the man to RespawnCommonEnd; a case that returns has done its own
  // bookkeeping. For a man who is not the player, or has no role where one is needed, the cases
  // break, so he dies in the ordinary way.
  switch (mode) {
  case RespawnNone:
    if (!isPlayer) break;
    if (!netware) GChatList().Clear();
    {
      // The mission's own script name comes first, and the global configuration is asked only if
      // the mission gives none.
      RString name = RespawnConfigString(MissionConfig(), "playerKilledScript");
      if (name.IsEmpty()) name = RespawnConfigString(Pars(), "playerKilledScript");
      if (name.IsEmpty() || RespawnFindScript(name).IsEmpty()) break;
      // The script takes over the ending, so the end dialog is held back; this must be set before
      // the script starts.
      GWorld->_enableEndDialog = false;
      GameArrayType args;
      args.Add(ObjectScriptValue(this));
      args.Add(ObjectScriptValue(killer));
      RespawnStartScript(name, args);
      // The reference held by self counts as one, so a count above one means somebody else still
      // holds the man. If nobody does, or his brain is gone, there is nothing left for the common
      // end to work on.
      if (RefCounter() > 1 && GetBrain()) break;
      return;
    }
  case RespawnSeaGull:
    if (!isPlayer) break;
    RespawnAsSeagull(this, killer);
    return;
  case RespawnInstant:
  case RespawnAtBase: {
    if (!hasRole) break;
    // He leaves the vehicle before his position is read, so a respawn on the spot uses the place
    // he has after getting out.
    if (brain->IsInVehicle()) brain->LeaveVehicle(false, false, Vector3P(0, 0, 0));
    if (isPlayer)
      RunRespawnScript(RespawnConfigString(Pars(), "playerRespawnScript"), this, killer,
                       GameValue(network.GetRespawnDelay()));
    // The script's result is not used: the respawn is queued with or without it. The life state is
    // set after the request and then sent, so others see him as dead but waiting.
    const Vector3P position = mode == RespawnInstant ? GetWorldPosition() : GetRespawnPosition(this);
    network.Respawn(this, position);
    brain->SetLifeState(LifeDeadInRespawn);
    network.UpdateObject(brain);
    return;
  }
  case RespawnInGroup: {
    if (!isPlayer) break;
    // The old body is marked dead before anyone looks for a successor, on this machine or on the
    // group's owner.
    brain->SetLifeState(LifeDead);
    if (IsLocal()) network.UpdateObject(brain);
    AIGroup *group = brain->GetGroup();
    // Only the owner of the group may choose the new unit; another machine has to ask it. A man
    // without a group takes the local path too, and a null result there ends with the bird.
    if (!group || group->IsLocal()) {
      Person *newPerson = ProcessGroupRespawn(this, network.GetPlayer());
      LogDebugLine("Group respawn processed locally: %s -> %s", GetDebugName().Data(),
                   RespawnDebugName(newPerson).Data());
      if (newPerson) RespawnAsOtherUnit(this, killer, newPerson);
      else RespawnAsSeagull(this, killer);
    } else {
      LogDebugLine("Group respawn: %s ask for respawn", GetDebugName().Data());
      network.AskForGroupRespawn(this, killer);
    }
    if (IsLocal()) network.AddBody(this);
    return;
  }
  case RespawnOnSide: {
    if (!isPlayer) break;
    AutoArray<Person *> units;
    network.GetSwitchableUnits(units, this);
    // With nobody to switch to, the player goes straight to the bird and the switching state is
    // never set.
    if (units.Size() == 0) {
      RespawnAsSeagull(this, killer);
      return;
    }
    brain->SetLifeState(LifeDeadSwitching);
    if (IsLocal()) network.UpdateObject(brain);
    // With team switch enabled the player chooses in a dialog. The old user dialog is destroyed
    // first to make room for it, and the automatic choice below is skipped.
    if (GWorld->IsTeamSwitchEnabled()) {
      GWorld->DestroyUserDialog();
      if (const Ref<Display> display = CreateDisplayTeamSwitch(this, killer, true, true))
        GWorld->SetUserDialog(display);
      return;
    }
    const float experience = RespawnExperience(this);
    Person *picked = nullptr;
    float best = 0;
    // Picks the unit whose experience is nearest to the dead man's: at 100, with units of 70, 110
    // and 90, it takes 110, since the equal difference of 90 comes later and does not replace it.
    for (Person *unit : units) {
      if (!unit) continue;
      const float difference = std::fabs(RespawnExperience(unit) - experience);
      if (!picked || difference < best) {
        // A difference that is not a number never wins.
        if (!(difference == difference)) continue;
        picked = unit;
        best = difference;
      }
    }
    if (!picked) {
      // Nobody to switch to: the player watches as a bird instead of
      // asking the server for a switch to no one.
      FailedAssertion(MRS::File, MRS::SideRespawnLine, "respawn");
      RespawnAsSeagull(this, killer);
      return;
    }
    network.AskForTeamSwitch(this, picked, killer, true);
    return;
  }
  default:
    break;
  }
  RespawnCommonEnd(*this);
}

// ---- coming back to life ----

void Man::SetDamage(float damage) {
  // Read before the flag is cleared, because the code below acts only on the change from dead to
  // alive. An ordinary hit, or damage that leaves him dead, ends after the base call.
  const bool wasDead = IsDead();
  // Whether the man is dead follows the new damage alone.
  SetDead(false);
  Person::SetDamage(damage);
  if (!wasDead || IsDead()) return;
  AIBrain *brain = GetBrain();
  if (!brain) {
    LogDebugLine("Cannot resurrect %s", GetDebugName().Data());
    // Without a brain he cannot act, so the dead flag is put back; the new damage value stays as
    // the base class set it.
    SetDead(true);
    return;
  }
  // Undoes the effects of a death: the life state first, then the default action in place of the
  // dying pose, then his place in the group, if the brain still has one.
  brain->SetLifeState(LifeAlive);
  SwitchAction(RStringB("Default"));
  if (AIGroup *group = brain->GetGroup()) group->AddUnit(brain);
}

void Man::DropAllWeapons() { DropWeaponsToHolder(GetBrain()); }

// ---- group respawn ----

Person *FindGroupRespawnCandidate(Person *man, bool &becomeLeader) {
  // Looks first for a successor to a dead leader, then for the member with the closest experience.
  // becomeLeader is written only on the first path, so the caller must set it to false beforehand.
  LogDebugLine("Searching group respawn for %s", RespawnDebugName(man).Data());
  AIBrain *brain = man ? man->GetBrain() : nullptr;
  if (!brain) {
    FailedCheck(MRS::File, MRS::NoBrainLine, "Respawning unit with no brain");
    return nullptr;
  }
  AIUnit *dead = brain->GetUnit();
  if (!dead) {
    FailedCheck(MRS::File, MRS::NotUnitLine, "Group respawn not supported");
    return nullptr;
  }
  AIGroup *group = dead->GetGroup();
  if (!group) {
    FailedCheck(MRS::File, MRS::NoGroupLine, "Respawning unit with no group");
    return nullptr;
  }
  if (group->Leader() == dead) {
    LogDebugLine("  - leader");
    // The group's own choice of next leader is accepted only if he is a living, local, undestroyed
    // AI man with a player role; otherwise the general search follows.
    AIBrain *next = group->LeaderCandidate(dead);
    Person *person = RespawnPersonOf(next);
    if (next && person && person->IsLocal() && !person->IsPlayer() && next->IsAlive() && !person->IsDestroyedAI() &&
        next->GetPlayerRoleIndex() >= 0) {
      LogDebugLine("  - found leader candidate %s", RespawnDebugName(person).Data());
      becomeLeader = true;
      return person;
    }
  }
  AIBrain *leader = group->Leader();
  Person *leaderPerson = RespawnPersonOf(leader);
  Person *candidate = nullptr;
  // The current leader is only the fallback. best keeps its start value, so any suitable member
  // with a smaller difference replaces him, however far that member's experience is from the dead
  // man's.
  if (leader && leaderPerson && !leaderPerson->IsPlayer() && leader != dead && leader->IsAlive() &&
      leader->GetPlayerRoleIndex() >= 0)
    candidate = leaderPerson;
  float best = RespawnBestStart;
  const float experience = RespawnExperience(man);
  for (int i = 0; i < group->NUnits(); ++i) {
    AIBrain *unit = group->GetUnit(i);
    if (!unit || unit == dead) continue;
    Person *person = RespawnPersonOf(unit);
    // The leader is passed over here because he was considered above. A negative role index means
    // the unit cannot be played.
    if (!unit->IsAlive() || unit == leader || unit->GetPlayerRoleIndex() < 0) continue;
    if (!person || !person->IsLocal() || person->IsPlayer() || person->IsDestroyedAI()) continue;
    const float difference = std::fabs(RespawnExperience(person) - experience);
    // A difference that is not a number fails this comparison and so never wins; of two equal
    // differences the earlier unit stays.
    if (difference < best) {
      candidate = person;
      best = difference;
    }
  }
  if (candidate) {
    LogDebugLine("  - found candidate %s", RespawnDebugName(candidate).Data());
    return candidate;
  }
  LogDebugLine("  - candidate not found, list of units:");
  // For the log only: shows for each other unit which of the conditions kept it from being chosen,
  // apart from the role.
  for (int i = 0; i < group->NUnits(); ++i) {
    AIBrain *unit = group->GetUnit(i);
    if (!unit || unit == dead) continue;
    Person *person = RespawnPersonOf(unit);
    LogDebugLine("    %s (%s %s %s %s)", unit->GetDebugName().Data(), person && person->IsLocal() ? "OK" : "REMOTE",
                 person && person->IsPlayer() ? "PLAYER" : "OK", unit->IsAlive() ? "OK" : "DEAD",
                 person && person->IsDestroyedAI() ? "DESTROYED" : "OK");
  }
  return nullptr;
}

// Moves the player from the dead man into another unit of the group and returns the new person, or
// null if none was found; nothing is changed in that case.
Person *ProcessGroupRespawn(Person *man, int32_t player) {
  AIBrain *brain = man ? man->GetBrain() : nullptr;
  AIUnit *dead = brain ? brain->GetUnit() : nullptr;
  if (!dead) return nullptr;
  AISubgroup *subgroup = dead->GetSubgroup();
  AIGroup *group = subgroup ? subgroup->GetGroup() : dead->GetGroup();
  bool becomeLeader = false;
  Person *candidate = FindGroupRespawnCandidate(man, becomeLeader);
  AIUnit *unit = candidate && candidate->GetBrain() ? candidate->GetBrain()->GetUnit() : nullptr;
  if (!unit) return nullptr;
  NetworkManager &network = NetworkManager::GetInstance();
  candidate->SetRemotePlayer(player);
  // The leader is set before the player is moved, so the player enters a unit that already leads
  // the group.
  if (becomeLeader && group) group->SetLeader(unit);
  // The player keeps his experience, but not less than he started with: 30 now and 50 at the start
  // gives 50.
  candidate->GetInfo().experience = std::fmax(man->GetInfo().experience, man->GetInfo().initExperience);
  network.SelectPlayer(man, candidate, true);
  // A role the unit still has is kept; only a unit without one inherits the dead man's, and the
  // network is told as well.
  if (unit->GetPlayerRoleIndex() < 0) {
    unit->SetPlayerRoleIndex(dead->GetPlayerRoleIndex());
    network.SetRoleIndex(unit, dead->GetPlayerRoleIndex());
  }
  if (group) group->ReportUnitKilled(unit, dead);
  // A new leader changes the subgroup and the group, so both are sent; otherwise the others would
  // keep the old leader until the next update.
  if (becomeLeader) {
    if (subgroup) network.UpdateObject(static_cast<NetworkObject *>(subgroup));
    if (group) network.UpdateObject(static_cast<NetworkObject *>(group));
  }
  return candidate;
}

// A script that starts takes over the view completely. Without one the camera goes to the vehicle
// of the new person's brain, and a null person leaves it where it is.
void RespawnAsOtherUnit(Person *man, EntityAI *killer, Person *newPerson) {
  if (RunRespawnScript(RespawnConfigString(Pars(), "playerRespawnOtherUnitScript"), man, killer,
                       ObjectScriptValue(newPerson)))
    return;
  AIBrain *brain = newPerson ? newPerson->GetBrain() : nullptr;
  if (GWorld && brain) GWorld->SwitchCameraTo(brain->GetVehicle(), RespawnCameraType, true);
}

// ---- the bird ----

Entity *CreateRespawnSeagull(Person *man, EntityAI *killer, const char *typeName, bool runScript) {
  if (!man || !GWorld) return nullptr;
  const Vector3P position = man->GetWorldPosition() + Vector3P(0, RespawnSeagullHeight, 0);
  Ref<Entity> made = GWorld->NewNonAIVehicleWithID(typeName, "");
  // Null when the type name makes something other than a gull. The script can still run then, with
  // a null bird as its third argument.
  auto *bird = dynamic_cast<SeaGullAuto *>(made.GetRef());
  if (bird) {
    if (!(std::isfinite(position.X()) && std::isfinite(position.Y()) && std::isfinite(position.Z())))
      FailedAssertion(MRS::File, MRS::SeagullPosLine, "pos.IsFinite()");
    // Only the position is replaced; the orientation the bird was made with stays.
    Matrix4P frame = bird->Transform();
    frame.SetPosition(position);
    bird->SetTransform(frame);
    // The bird is set up in full, with control, flight and the player's id, before it enters the
    // world and is announced to the network, so neither sees it half made.
    bird->SetManual(true);
    bird->Airborne(RespawnSeagullFlight);
    bird->_player = man->GetPlayerId();
    GWorld->AddVehicle(bird);
    NetworkManager::GetInstance().CreateVehicle(bird, RespawnVehicleList, RString(), -1);
  }
  bool started = false;
  if (runScript)
    started = RunRespawnScript(RespawnConfigString(Pars(), "playerRespawnSeagullScript"), man, killer,
                               ObjectScriptValue(bird));
  // The script, once started, is in charge of the camera; moving it here as well would work
  // against the script.
  if (!started && bird) GWorld->SwitchCameraTo(bird, RespawnCameraType, true);
  // The result is a plain pointer: the local reference ends here, and the caller does not own the
  // bird.
  return bird;
}

void RespawnAsSeagull(Person *man, EntityAI *killer) {
  CreateRespawnSeagull(man, killer, "seagull", true);
  // The man's state is settled even when no bird could be made, so he cannot stay alive by failing
  // to get one.
  AIBrain *brain = man ? man->GetBrain() : nullptr;
  NetworkManager &network = NetworkManager::GetInstance();
  if (brain) {
    brain->SetLifeState(LifeDead);
    network.UpdateObject(brain);
    AIUnit *unit = brain->GetUnit();
    AIGroup *group = brain->GetGroup();
    if (unit && group && group->Leader() == brain) {
      // Counts the living members other than the dead leader and how many of them are players.
      // Three living and three players marks him as down at once; three living and two players, or
      // nobody living, changes nothing.
      int living = 0, players = 0;
      for (int i = 0; i < group->NUnits(); ++i) {
        AIBrain *other = group->GetUnit(i);
        if (!other || other == brain || !other->IsAlive()) continue;
        ++living;
        if (other->IsAnyPlayer()) ++players;
      }
      if (living > 0 && players == living) {
        group->SetReportedDown(unit, true);
        if (AISubgroup *subgroup = unit->GetSubgroup()) subgroup->ReceiveAnswer(unit, 0);
      }
    }
  }
  // Only the owner hands the body over to the network's list.
  if (man && man->IsLocal()) network.AddBody(man);
}

// ---- markers ----

const MissionMarker *FindMarkerByPrefix(const char *prefix) {
  const AutoArray<MissionMarker> &markers = MissionMarkers();
  const int length = int(std::strlen(prefix));
  AutoArray<int> found;
  for (int i = 0; i < markers.Size(); ++i) {
    const char *name = markers[i].name.Data() ? markers[i].name.Data() : "";
    // The comparison ignores case and looks at the prefix only, so "respawn_west" also finds
    // "Respawn_West_2".
    if (strnicmp(name, prefix, length) == 0) found.Add(i);
  }
  if (found.Size() == 0) return nullptr;
  // Each marker found gets an equal share of the random range. With three, 0.5 gives 1.5 - 0.5 =
  // 1, the middle one; 0 gives -0.5, which rounds to -1 and is lifted to 0 by the next line. The
  // upper bound covers rounding near 1.
  int index = int(std::lround(GRandGen.NextFloat() * float(found.Size()) - 0.5f));
  if (index < 0) index = 0;
  if (index >= found.Size()) index = found.Size() - 1;
  // Points into the mission's own marker list, so it is valid only as long as that list is not
  // changed.
  return &markers[found[index]];
}

// Goes from the most specific marker to the most general: the man's own name, his leader's name,
// his side, then any respawn marker. A man called "alpha" looks for "respawn_alpha" first.
const MissionMarker *FindRespawnMarker(Person *man) {
  if (!man) return nullptr;
  const RString name = man->GetVarName();
  if (!name.IsEmpty()) {
    if (const MissionMarker *marker = FindMarkerByPrefix((std::string("respawn_") + name.Data()).c_str()))
      return marker;
  }
  AIBrain *brain = man->GetBrain();
  AIGroup *group = brain ? brain->GetGroup() : nullptr;
  if (group) {
    Person *leader = RespawnPersonOf(group->Leader());
    const RString leaderName = leader ? leader->GetVarName() : RString();
    if (!leaderName.IsEmpty()) {
      if (const MissionMarker *marker = FindMarkerByPrefix((std::string("respawn_") + leaderName.Data()).c_str()))
        return marker;
    }
    if (AICenter *center = group->GetCenter()) {
      // The centre's side number is the index into this table, so the order must follow the side
      // values; a side outside 0 to 3 skips to the general prefix.
      static const char *const SideMarkers[] = {"respawn_east", "respawn_west", "respawn_guerrila",
                                                "respawn_civilian"};
      const int side = center->GetSide();
      if (side >= 0 && side < 4) {
        if (const MissionMarker *marker = FindMarkerByPrefix(SideMarkers[side])) return marker;
      }
    }
  }
  // The general prefix also matches the longer names tried above, such as a marker of another
  // side.
  return FindMarkerByPrefix("respawn");
}

Vector3P GetRespawnPosition(Person *man) {
  if (!man) return Vector3P(0, 0, 0);
  // Without any marker he comes back where he is now; a missing man gives the origin.
  if (const MissionMarker *marker = FindRespawnMarker(man)) return RandomPositionInMarker(*marker);
  return man->GetWorldPosition();
}

// Draws points in the surrounding rectangle until one lies in the ellipse, which spreads them
// evenly. a must be the longer half axis, because the focal points are placed along s. Bad sizes,
// or no hit within the allowed tries, leave the centre (0, 0).
void RandomPointInEllipse(float a, float b, float &s, float &t) {
  s = t = 0;
  if (!(std::isfinite(a) && std::isfinite(b)) || a < 0 || b < 0) return;
  // Distance from the centre to each focal point: half axes 5 and 3 give 4.
  const float d = std::sqrt(std::fmax(a * a - b * b, 0.0f));
  for (int i = 0; i < RandomEllipseMaxTries; ++i) {
    const float u = a * (2 * GRandGen.NextFloat() - 1);
    const float v = b * (2 * GRandGen.NextFloat() - 1);
    const float sum = std::sqrt((u - d) * (u - d) + v * v) + std::sqrt((u + d) * (u + d) + v * v);
    // A point is inside when its distances to the two focal points add up to at most the long
    // axis. For 5 and 3, the point (0, 3) has 5 + 5 = 10 and just counts.
    if (sum <= 2 * a) {
      s = u;
      t = v;
      return;
    }
  }
}

Vector3P RandomPositionInMarker(const MissionMarker &marker) {
  const Vector3P &p = marker.position;
  const float a = marker.a, b = marker.b;
  // Sizes come from mission files: one that is not a finite, non-negative
  // number of metres gives the marker's own position.
  if (marker.markerType == MissionMarker::Icon || a == 0 || b == 0) return p;
  if (!(std::isfinite(a) && std::isfinite(b)) || a < 0 || b < 0) return p;
  // The marker's angle is in degrees and turns the other way from the rotation below, hence the
  // minus.
  const float phi = -marker.angle * 3.14159265358979f / 180.0f;
  float u = 0, v = 0;
  if (marker.markerType == MissionMarker::Rectangle) {
    u = a * (2 * GRandGen.NextFloat() - 1);
    v = b * (2 * GRandGen.NextFloat() - 1);
  } else if (marker.markerType == MissionMarker::Ellipse) {
    if (a >= b) {
      RandomPointInEllipse(a, b, u, v);
    } else {
      // The longer axis goes first, and the two results are swapped with it, so u still belongs to
      // a and v to b.
      RandomPointInEllipse(b, a, v, u);
    }
  } else {
    return p;
  }
  const float c = std::cos(phi), s = std::sin(phi);
  // Turns the offset in the ground plane and keeps the marker's height. At 90 degrees c is 0 and s
  // is -1, so u = 10, v = 0 moves the point by -10 in Z. The minus before v only mirrors it, which
  // is harmless as both shapes are symmetric.
  return Vector3P(p.X() + u * c + v * s, p.Y(), p.Z() + u * s - v * c);
}

// ---- the dead man's gear ----

namespace {

bool RespawnDroppableWeapon(const WeaponType *weapon) {
  if (!weapon) return false;
  const int kind = weapon->GetWeaponType();
  return kind != RespawnKeptSlot0 && kind != RespawnKeptSlot2 && kind != RespawnKeptSlotItem;
}

bool RespawnDroppableMagazine(const Magazine *magazine) {
  // A magazine without a type cannot be dropped, because the drop needs the type's name.
  return magazine && magazine->GetType() && magazine->GetType()->GetMagazineType() != RespawnKeptMagazine;
}

Ref<EntityAI> RespawnNewHolder() {
  if (!GWorld) return Ref<EntityAI>();
  // The new holder is not in the world yet. It belongs to the returned reference and goes with it
  // unless the caller adds it.
  Ref<Entity> made = GWorld->NewVehicleWithID("WeaponHolder");
  return Ref<EntityAI>(dynamic_cast<EntityAI *>(made.GetRef()));
}

} // namespace

void DropWeaponsToHolder(AIBrain *unit) {
  Person *man = RespawnPersonOf(unit);
  if (!man) return;
  Ref<EntityAI> holder = RespawnNewHolder();
  if (!holder) return;
  const Matrix4P &body = man->Transform();
  Matrix4P frame;
  // The holder takes the body's orientation and lies half a metre ahead and half a metre up along
  // the body's own axes, so for a man lying down "up" is not the world's up.
  frame.SetUpAndDirection(body.DirectionUp(), body.Direction());
  frame.SetPosition(body.Position() + body.Direction() * 0.5f + body.DirectionUp() * 0.5f);
  // Placed before it is added, so that it enters the world at the right spot; in a network game it
  // is announced only after that.
  holder->SetTransform(frame);
  GWorld->AddVehicle(holder);
  if (GWorld->GetMode() == World::GModeNetware)
    NetworkManager::GetInstance().CreateVehicle(holder, RespawnHolderList, RString(), -1);
  Supply *supply = holder->GetSupply();
  if (!supply) return;
  // Copies: each drop changes the man's lists.
  const RefArray<WeaponType> weapons = man->GetWeaponsState().GetWeapons();
  for (const Ref<WeaponType> &weapon : weapons)
    if (RespawnDroppableWeapon(weapon)) supply->PutWeapon(man, weapon->GetName());
  // Copied after the weapons are gone, so magazines that left with a weapon are not in it. Each
  // drop is by type name and may take another magazine of the same kind, so every one is looked up
  // again before it is dropped.
  const RefArray<Magazine> magazines = man->GetWeaponsState().GetMagazines();
  for (const Ref<Magazine> &magazine : magazines)
    if (RespawnDroppableMagazine(magazine) && man->GetWeaponsState().GetMagazines().Find(magazine) >= 0)
      supply->PutMagazine(man, magazine->GetType()->GetName());
}

// Applies the same two filters as DropWeaponsToHolder, so the number matches what that function
// would try to drop; the filters must be changed for both together.
int CountDroppableItems(AIBrain *unit) {
  Person *man = RespawnPersonOf(unit);
  if (!man) return 0;
  {
    // Only when a holder can be made is there anything to drop.
    Ref<EntityAI> holder = RespawnNewHolder();
    // The trial holder is released at the end of this block without ever being added to the world.
    if (!holder) return 0;
  }
  int count = 0;
  for (const Ref<WeaponType> &weapon : man->GetWeaponsState().GetWeapons())
    count += RespawnDroppableWeapon(weapon) ? 1 : 0;
  for (const Ref<Magazine> &magazine : man->GetWeaponsState().GetMagazines())
    count += RespawnDroppableMagazine(magazine) ? 1 : 0;
  return count;
}
