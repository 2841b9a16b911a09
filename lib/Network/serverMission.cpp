// The server's mission set-up: the mission header from the template and
// the mission's "description.ext", the mission file with its size and CRC,
// the role list built from the template's units by their kinds and their
// vehicles' turrets, and the checks of the description's Header class.
#include <cstdio>
#include <string>

#include "El/Common/perfLog.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/bankPacker.hpp"
#include "El/QStream/qbankList.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/customFiles.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/networkUtilities.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Network/squadCheck.hpp"
#include "lib/Network/voteSwitchMessages.hpp"
#include "lib/Network/votings.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/packedMissions.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"

namespace {

// The null check matters because building a std::string from a null pointer is undefined. An
// RString with no data becomes "" here, so the result can be joined or passed to crt functions.
std::string MissionText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The respawn modes by code.
constexpr const char *RespawnModeNames[] = {"NONE", "BIRD", "INSTANT", "BASE", "GROUP", "SIDE"};
// The index of "SIDE" in the table above, and also the highest number ReadRespawnMode accepts. A
// mode added to the table or moved within it must keep this in step.
constexpr int32_t RespawnSide = 5;
// The source positions of the checks of the set-up and the file sending,
// after those of the server's other checks.
constexpr const char *MissionCheckFile = "lib/network/networkServer";
constexpr int MissionCleanUpCheckLine = 7;
constexpr int MissionFileBotCheckLine = 8;
constexpr int MissionFileValidCheckLine = 9;

// The entry of the class, or null.
const ParamEntry *MissionEntry(const ParamEntry *cls, const char *name) {
  // A null or non-class parent gives null, so look-ups can be chained without checks between them:
  // a description without a Header class simply yields no gameType.
  if (!cls || !cls->IsClass()) return nullptr;
  const ParamEntryPtr entry = cls->FindEntry(name);
  // The result is a plain pointer that holds no reference of its own, so it may only be used while
  // the description's tree stays unchanged.
  return entry ? &*entry : nullptr;
}

// Turns the turret walk of a vehicle type into a flat list, one element per turret with a gunner,
// in the order of the walk. It appends to the caller's array through a reference, so it must not
// outlive that array and does not clear it.
class TurretCollector : public ITurretTypeFunc {
public:
  explicit TurretCollector(AutoArray<RoleTurret> &turrets) : _turrets(turrets) {}
  bool operator()(const EntityAIType &, const TurretType &type, const TurretPath &path) override {
    // A turret without a gunner has no seat to offer, so it must not lead to a role.
    if (!type.HasGunner()) return false;
    RoleTurret turret;
    for (int i = 0; i < path.Size(); ++i) turret.path.Add(path[i]);
    // An unarmed turret counts as an observer's, and so does an armed one marked as primary
    // observer. AddTurretRoles sorts the turrets by this flag alone.
    turret.observer = type.GetWeapons()._weapons.Size() == 0 || type.IsPrimaryObserver();
    _turrets.Add(turret);
    return false;
  }

private:
  AutoArray<RoleTurret> &_turrets;
};

// The default lister. An empty name, or a type that is not an EntityAIType, adds nothing and
// leaves the array as it was.
void BankTurretLister(const RString &vehicleType, AutoArray<RoleTurret> &turrets) {
  if (vehicleType.IsEmpty()) return;
  // The Ref must stay in scope to the end of the function, since aiType is a plain pointer into
  // the same object.
  const Ref<EntityType> type = VehicleTypes().New(vehicleType.Data());
  const auto *aiType = dynamic_cast<const EntityAIType *>(type.GetRef());
  if (aiType) ListTypeRoleTurrets(*aiType, turrets);
}

// Returns a reference to the one stored lister, so SetRoleTurretLister can assign through it.
// Being a local static, it is set to the default on first use, whatever the start-up order of
// other globals.
RoleTurretLister &TurretLister() {
  static RoleTurretLister lister = &BankTurretLister;
  return lister;
}

// Appends a role per listed turret of the wanted class; the first gets the
// leader flag given, the others false. The number appended.
int AddTurretRoles(AutoArray<PlayerRole> &roles, const PlayerRole &role, const AutoArray<RoleTurret> &turrets,
                   bool gunners, bool others, bool leader) {
  int added = 0;
  for (const RoleTurret &turret : turrets) {
    // An observer turret passes only when `others` is set, any other turret only when `gunners`
    // is. With one of each and gunners=true, others=false, only the second kind yields a role.
    if (turret.observer ? !others : !gunners) continue;
    // Side, group, unit, flags and texts come from the given role. Only the turret path and the
    // leader flag differ between the roles of one unit.
    PlayerRole made = role;
    made.turret = turret.path;
    made.leader = added == 0 ? leader : false;
    roles.Add(made);
    ++added;
  }
  // APPlayerCommander relies on this count: zero makes AddUnitRoles fall back to a role without a
  // turret.
  return added;
}

} // namespace

void ListTypeRoleTurrets(const EntityAIType &type, AutoArray<RoleTurret> &turrets) {
  TurretCollector collector(turrets);
  (void)type.ForEachTurretType(collector);
}

// Replaces the lister for the whole process and returns the previous one, so the caller can put it
// back later. Null restores the default lister.
RoleTurretLister SetRoleTurretLister(RoleTurretLister lister) {
  const RoleTurretLister previous = TurretLister();
  TurretLister() = lister ? lister : &BankTurretLister;
  return previous;
}

void ListRoleTurrets(const RString &vehicleType, AutoArray<RoleTurret> &turrets) {
  // The default lister only appends and may return early, so without this clear the turrets of an
  // earlier vehicle would remain in the list.
  turrets.Clear();
  TurretLister()(vehicleType, turrets);
}

// ---- the header ----

int32_t NetworkServer::ReadRespawnMode(const ParamEntry &entry) {
  // Names are tried before numbers and without regard to case, so "base" gives 3.
  const std::string text = MissionText(entry.GetValue());
  for (int32_t code = 0; code < int32_t(std::size(RespawnModeNames)); ++code)
    if (stricmp(text.c_str(), RespawnModeNames[code]) == 0) return code;
  // A text that matches no name is read as a number. 4 stays 4, while 7 or -1 lies outside 0 to 5
  // and becomes 0, "NONE".
  const int32_t value = entry.GetInt();
  return value < 0 || value > RespawnSide ? 0 : value;
}

void NetworkServer::SetupMission(int32_t difficulty, const RString &displayName, bool buildRoles, bool noCopy,
                                 const RString &addOn, bool lockAI) {
  ParamFile &description = MissionConfig();
  SetupMission(GMissionTemplate(), &description, difficulty, displayName, buildRoles, noCopy, addOn, lockAI);
}

// Fills the header that the later steps read: SetupMissionFile uses its island and
// hasMissionParams, BuildRoles gets its disabledAI. It must therefore run first in the set-up.
void NetworkServer::SetupHeader(const ArcadeTemplate &mission, const ParamEntry *description, int32_t difficulty,
                                const RString &displayName, const RString &addOn, bool lockAI) {
  // The header is created once and then reused for every later mission. Optional values are
  // therefore given a default before the description is looked at, or the previous mission's would
  // linger.
  if (!_missionHeader) _missionHeader = std::make_unique<MissionHeader>();
  MissionHeader &header = *_missionHeader;
  const ParamEntry *headerClass = MissionEntry(description, "Header");
  if (headerClass && !headerClass->IsClass()) headerClass = nullptr;

  _sessionLocked = false;
  header.estimatedEndTime = Time(Time::EarliestMs);
  header.enableAIDisable = !lockAI;
  header.gameType = RString();
  if (const ParamEntry *gameType = MissionEntry(headerClass, "gameType")) header.gameType = gameType->GetValue();

  header.island = MissionSession().GetWorldName();
  // The name is the first non-empty one of: the given display name, the template's briefing name,
  // the server's mission name, the session's mission name.
  if (!displayName.IsEmpty()) {
    header.name = LocalizedString(displayName, LocalizedString::PlainText);
  } else {
    header.name = MakeLocalizedString(mission.intel.briefingName, RString());
    if (header.name.text.IsEmpty()) header.name = LocalizedString(_missionName, LocalizedString::PlainText);
    if (header.name.text.IsEmpty()) header.name = LocalizedString(MissionSession().GetMissionName(), LocalizedString::PlainText);
  }
  // Taken only now that the name is settled, since it labels the log lines about texts that cannot
  // be localized. The briefing name above had to be made with an empty context.
  const RString context = header.GetName();
  header.description = MakeLocalizedString(mission.intel.briefingDescription, context);
  header.addOns = mission.addOns;
  if (!addOn.IsEmpty()) {
    bool present = false;
    // Add-on names are compared without case, so "ABC" is not added again next to "abc".
    for (const RString &name : header.addOns) present = present || stricmp(MissionText(name).c_str(), addOn.Data()) == 0;
    if (!present) header.addOns.Add(addOn);
  }

  const ParamEntry *disabledAI = MissionEntry(description, "disabledAI");
  header.disabledAI = disabledAI && disabledAI->GetBool();
  const Config &config = Glob().config;
  // A difficulty outside the configured list is accepted: its name is then empty and every option
  // flag false.
  const bool known = difficulty >= 0 && difficulty < config.diffSettings.Size();
  header.diffName = known ? config.diffSettings[difficulty].name : RString();
  // The order of these pointers must follow the indices of the difficulty's options, because the
  // loop below pairs them by position. Raising DifficultyOptionCount without adding a pointer
  // would leave a null one for the loop to write through.
  bool *flags[DifficultyOptionCount] = {
      &header.diffArmor,         &header.diffFriendlyTag,   &header.diffEnemyTag,       &header.diffHUD,
      &header.diffHUDPerm,       &header.diffHUDWp,         &header.diffHUDWpPerm,      &header.diffHUDGroupInfo,
      &header.diffAutoSpot,      &header.diffMap,           &header.diffWeaponCursor,   &header.diffAutoGuideAT,
      &header.diffClockIndicator, &header.diff3rdPersonView, &header.diffTracers,       &header.diffUltraAI,
      &header.diffAutoAim,       &header.diffUnlimitedSaves, &header.diffDeathMessages, &header.diffNetStats,
      &header.diffVonID};
  // `known` is tested first, so the settings are never indexed with a difficulty out of range.
  for (int i = 0; i < DifficultyOptionCount; ++i) *flags[i] = known && config.diffSettings[difficulty].options[i];

  // Without a usable respawn entry the mode stays 1, "BIRD". This differs from an entry whose
  // value is not understood, for which ReadRespawnMode gives 0, "NONE".
  header.respawn = 1;
  header.respawnDelay = 0;
  header.teamSwitchEnabled = false;
  header.respawnVehicleDelay = -1.0f;
  // A class or an array has no single value to read, so either is treated like a missing entry.
  if (const ParamEntry *respawn = MissionEntry(description, "respawn"); respawn && !respawn->IsClass() &&
                                                                        !respawn->IsArray())
    header.respawn = ReadRespawnMode(*respawn);
  if (const ParamEntry *delay = MissionEntry(description, "respawnDelay"); delay && !delay->IsClass())
    header.respawnDelay = delay->GetFloat();
  if (const ParamEntry *delay = MissionEntry(description, "respawnVehicleDelay"); delay && !delay->IsClass())
    header.respawnVehicleDelay = delay->GetFloat();
  if (header.respawn == RespawnSide) {
    const ParamEntry *teamSwitch = MissionEntry(description, "enableTeamSwitch");
    // Team switch exists only with the "SIDE" mode and is on unless the description turns it off.
    // The entries disabledAI and aiKills work the other way: missing means false.
    header.teamSwitchEnabled = !teamSwitch || teamSwitch->GetBool();
  }
  const ParamEntry *aiKills = MissionEntry(description, "aiKills");
  header.aiKills = aiKills && aiKills->GetBool();

  // Pointers to the header fields of one mission parameter, so that one loop can fill both sets.
  // The suffix completes the entry names, as in "titleParam1".
  struct Parameter {
    LocalizedString *title;
    AutoArray<float> *values;
    AutoArray<LocalizedString> *texts;
    float *defValue;
    const char *suffix;
  };
  const Parameter parameters[] = {
      {&header.titleParam1, &header.valuesParam1, &header.textsParam1, &header.defValueParam1, "1"},
      {&header.titleParam2, &header.valuesParam2, &header.textsParam2, &header.defValueParam2, "2"}};
  for (const Parameter &p : parameters) {
    const std::string suffix = p.suffix;
    const ParamEntry *title = MissionEntry(description, ("titleParam" + suffix).c_str());
    *p.title = MakeLocalizedString(title && !title->IsClass() ? title->GetValue() : RString(), context);
    const ParamEntry *values = MissionEntry(description, ("valuesParam" + suffix).c_str());
    const ParamEntry *texts = MissionEntry(description, ("textsParam" + suffix).c_str());
    // The size and the elements are read below, which only makes sense for an array, so any other
    // entry counts as missing.
    if (values && !values->IsArray()) values = nullptr;
    if (texts && !texts->IsArray()) texts = nullptr;
    p.values->Clear();
    p.texts->Clear();
    if (values) {
      const int count = values->GetSize();
      // The texts are used only when there is exactly one per value. With three values and two
      // texts all three texts are made from the values instead, so both lists in the header always
      // have equal length.
      const bool ownTexts = texts && texts->GetSize() == count;
      for (int i = 0; i < count; ++i) {
        const IParamArrayValue &value = (*values)[i];
        // A nested array still takes its place, as 0 with an empty text, so that later values and
        // texts keep their positions.
        p.values->Add(value.IsArrayValue() ? 0.0f : value.GetFloat());
        if (ownTexts) {
          const IParamArrayValue &text = (*texts)[i];
          p.texts->Add(MakeLocalizedString(text.IsArrayValue() ? RString() : RString(text.GetValueRaw().Data()), context));
        } else {
          p.texts->Add(LocalizedString(value.IsArrayValue() ? RString() : RString(value.GetValueRaw().Data()),
                                       LocalizedString::PlainText));
        }
      }
    }
    const ParamEntry *defValue = MissionEntry(description, ("defValueParam" + suffix).c_str());
    *p.defValue = defValue && !defValue->IsClass() && !defValue->IsArray() ? float(defValue->GetInt()) : 0.0f;
  }
  header.defValueParam1 = _missionParam1;
  header.defValueParam2 = _missionParam2;
  // Decides two later steps: how SetupMissionFile names a downloaded mission, and whether
  // SetupMission marks the players as still needing the parameters file.
  header.hasMissionParams = !GetMissionParameters().IsEmpty();
}

// ---- the mission file ----

void NetworkServer::SetupMissionFile(bool noCopy) {
  // Dereferenced without a check, so SetupHeader must have created the header before.
  MissionHeader &header = *_missionHeader;
  if (noCopy) {
    // Nothing is packed in this case; the header just names the mission's own folder and
    // "name.world".
    header.fileDir = RString((MissionText(MissionSession().GetBaseDirectory()) +
                              MissionText(MissionSession().GetMissionsSubdirectory()))
                                 .c_str());
    header.fileName = RString((MissionText(MissionSession().GetMissionName()) + "." + MissionText(MissionSession().GetWorldName())).c_str());
  } else {
    // An open bank under this prefix means the mission already comes from a packed file. That file
    // is then named directly and nothing is packed anew.
    bool downloaded = false;
    constexpr const char *downloadedPrefix = "MPMissions\\__cur_mp.";
    for (int i = 0; i < GFileBanks.Size() && !downloaded; ++i) {
      const std::string prefix = MissionText(GFileBanks[i].GetPrefix());
      // Only the length of the prefix is compared, and without case, so whatever world name
      // follows the dot does not matter.
      downloaded = strnicmp(prefix.c_str(), downloadedPrefix, std::strlen(downloadedPrefix)) == 0;
    }
    if (downloaded) {
      // With mission parameters the mission name alone is the file name. Otherwise folder and
      // island are added: mission "a" on island "b" gives "MPMissions\a.b.pbo" once the extension
      // is joined below.
      if (header.hasMissionParams) {
        header.fileDir = RString();
        header.fileName = _missionName;
      } else {
        header.fileDir = RString("MPMissions\\");
        header.fileName = RString((MissionText(_missionName) + "." + MissionText(header.island)).c_str());
      }
      _missionFile = RString((MissionText(header.fileDir) + MissionText(header.fileName) + ".pbo").c_str());
    } else {
      // The header's names and the real path differ here: clients see "$\tmp\" and "__cur_mp",
      // while _missionFile holds the path in this server's temporary folder, which is the one read
      // and sent.
      header.fileDir = RString("$\\tmp\\");
      header.fileName = RString("__cur_mp");
      const std::string folder = MissionText(GetNetworkTmpDir());
      _missionFile = RString((folder + "\\__cur_mp.pbo").c_str());
      (void)Platform::CreateFolders(folder);
      // The file of an earlier mission is removed before the new one is packed. A failed removal
      // is reported, and packing is tried if the report returns.
      if (Platform::PathExists(MissionText(_missionFile)) && !Platform::DeleteFile(MissionText(_missionFile)))
        FailedAssertion(MissionCheckFile, MissionCleanUpCheckLine, "QIFileFunctions::CleanUpFile(_missionBank)");
      std::string source = MissionText(GetMissionDirectory());
      // The folder goes to the packer without its trailing separator; one is cut at most.
      if (!source.empty() && (source.back() == '\\' || source.back() == '/')) source.pop_back();
      BankPacker packer;
      (void)packer.CreateBank(MissionText(_missionFile).c_str(), source.c_str(), false, false, nullptr, nullptr,
                              nullptr, 0, nullptr, 0);
    }
  }
  // An unreadable file gives the values of no data.
  uint32_t crc = 0;
  uint64_t size = 0;
  (void)ReadFileCRC(MissionText(_missionFile).c_str(), crc, size);
  header.fileSizeL = int32_t(size);
  header.fileSizeH = 0;
  // The header field is signed, but the cast keeps the 32 bits: a CRC of 0xFFFFFFFF is carried as
  // -1.
  header.fileCRC = int32_t(crc);
}

// ---- the roles ----

void NetworkServer::AddUnitRoles(const PlayerRole &role, int32_t kind, bool leader) {
  AutoArray<RoleTurret> turrets;
  // Turrets are looked up only for kinds that use them, which spares loading the vehicle type for
  // the rest. The test relies on the order of the enumeration, so a kind placed after
  // APPlayableCDG would get an empty list.
  if (kind != APPlayerDriver && kind != APPlayableD && kind > APNonplayable && kind <= APPlayableCDG)
    ListRoleTurrets(role.vehicleType, turrets);
  // The seat without a turret: an empty path marks the role as belonging to the vehicle or the
  // soldier itself.
  const auto own = [&](bool withLeader) {
    PlayerRole made = role;
    made.turret.Clear();
    made.leader = withLeader;
    _roles.Add(made);
  };
  switch (kind) {
  case APPlayerCommander:
    // When no observer turret exists, the unit still gets one role, with the leader flag.
    // APPlayableC has no such fallback and adds nothing then.
    if (AddTurretRoles(_roles, role, turrets, false, true, leader) == 0) own(leader);
    break;
  case APPlayerDriver:
  // The leader flag is dropped for this seat even when the unit leads its group.
  case APPlayableD: own(false); break;
  case APPlayerGunner:
  case APPlayableG: (void)AddTurretRoles(_roles, role, turrets, true, false, false); break;
  case APPlayableC: (void)AddTurretRoles(_roles, role, turrets, false, true, leader); break;
  case APPlayableCD:
    (void)AddTurretRoles(_roles, role, turrets, false, true, leader);
    own(false);
    break;
  case APPlayableCG:
    (void)AddTurretRoles(_roles, role, turrets, false, true, leader);
    (void)AddTurretRoles(_roles, role, turrets, true, false, false);
    break;
  case APPlayableDG:
    own(false);
    (void)AddTurretRoles(_roles, role, turrets, true, false, false);
    break;
  case APPlayableCDG:
    (void)AddTurretRoles(_roles, role, turrets, false, true, leader);
    own(false);
    (void)AddTurretRoles(_roles, role, turrets, true, false, false);
    break;
  // Units of any other kind are not offered to players and add no role.
  default: break;
  }
}

void NetworkServer::BuildRoles(const ArcadeTemplate &mission, bool disabledAI) {
  _roles.Clear();
  const ArcadeUnit *playerUnit = mission.FindPlayer();
  const auto roleOf = [&](const ArcadeUnit &unit, int32_t side, int32_t group, int32_t index) {
    PlayerRole role;
    role.side = side;
    role.groupIndex = group;
    role.unitIndex = index;
    role.vehicleType = unit.vehicle;
    role.leader = unit.leader;
    // The player's unit is recognised by its address, so units must be passed by reference from
    // the same template; a copy would never match.
    const bool isPlayer = &unit == playerUnit;
    role.player = isPlayer ? 2 : PlayerRole::AIPlayer;
    // Two independent bits: the AI bit is set for all units unless the mission disables AI, the
    // player bit only for the template's player unit.
    role.flags = (disabledAI ? 0 : PlayerRole::PRFEnabledAI) | (isPlayer ? PRFPlayerUnit : 0);
    role.description = unit.description;
    role.unitName = unit.name;
    AddUnitRoles(role, unit.player, unit.leader);
  };
  // Groups are numbered per side, not over the whole mission: groups of sides 1, 0, 1 get the
  // indices 0, 0, 1.
  int32_t counters[4] = {};
  for (const ArcadeGroup &group : mission.groups) {
    // Must come before the counter is touched, since there are only four. A skipped group uses up
    // no index.
    if (group.side < 0 || group.side > 3) continue;
    const int32_t index = counters[group.side]++;
    for (int u = 0; u < group.units.Size(); ++u) roleOf(group.units[u], group.side, index, u);
  }
  // Empty vehicles belong to no group, so they get side 9 and group -1, values no real group can
  // have here. Their unit index is the position in this list.
  for (int u = 0; u < mission.emptyVehicles.Size(); ++u) roleOf(mission.emptyVehicles[u], 9, -1, u);
}

// ---- the checks ----

void NetworkServer::CheckHeader(const ParamEntry *description) const {
  // Only writes to the log; a bad Header class does not stop the set-up.
  const std::string mission = MissionText(MissionSession().GetMissionName()) + "." + MissionText(MissionSession().GetWorldName());
  const ParamEntry *header = MissionEntry(description, "Header");
  if (!header || !header->IsClass()) {
    LogReportLine("Mission %s: Missing 'description.ext::Header'", mission.c_str());
    return;
  }
  // Both limits are held against the finished role list. With 8 roles, a maxPlayers of 10 is
  // logged as different, a minPlayers of 0 as wrong and one of 9 as too high, while 8 passes.
  const int roles = _roles.Size();
  if (const ParamEntry *maxPlayers = MissionEntry(header, "maxPlayers"); !maxPlayers)
    LogReportLine("Mission %s: Missing 'description.ext::Header::maxPlayer'", mission.c_str());
  else if (maxPlayers->GetInt() != roles)
    LogReportLine("Mission %s: Number of roles (%d) is different from 'description.ext::Header::maxPlayer' (%d)",
                  mission.c_str(), roles, int(maxPlayers->GetInt()));
  if (const ParamEntry *minPlayers = MissionEntry(header, "minPlayers"); !minPlayers)
    LogReportLine("Mission %s: Missing 'description.ext::Header::minPlayer'", mission.c_str());
  else if (minPlayers->GetInt() < 1)
    LogReportLine("Mission %s: 'description.ext::Header::minPlayer' (%d) is wrong", mission.c_str(),
                  int(minPlayers->GetInt()));
  else if (minPlayers->GetInt() > roles)
    LogReportLine("Mission %s: 'description.ext::Header::minPlayer' (%d) is too high - there is %d roles",
                  mission.c_str(), int(minPlayers->GetInt()), roles);
}

// ---- the whole set-up ----

void NetworkServer::SetupMission(const ArcadeTemplate &mission, const ParamEntry *description, int32_t difficulty,
                                 const RString &displayName, bool buildRoles, bool noCopy, const RString &addOn,
                                 bool lockAI) {
  PROFILE_SCOPE(nsIM1, "network");
  // The order is fixed: header, file, roles, sending, checks. The file step reads the header, and
  // players must be sent a header that already carries the file's size and CRC.
  SetupHeader(mission, description, difficulty, displayName, addOn, lockAI);
  MissionHeader &header = *_missionHeader;
  header.noCopy = noCopy;
  SetupMissionFile(noCopy);

  // When a save is in use the roles come from it, and neither the template nor buildRoles has a
  // say.
  if (_saveType >= 0) {
    (void)LoadRoles();
  } else {
    _playerRoleNames.Clear();
    if (buildRoles) {
      BuildRoles(mission, header.disabledAI);
    } else {
      // The role list is kept, but every seat goes back to the AI. The flags are assigned rather
      // than combined, so all other bits are cleared too.
      for (PlayerRole &role : _roles) {
        role.flags = header.disabledAI ? 0 : PlayerRole::PRFEnabledAI;
        role.player = PlayerRole::AIPlayer;
      }
    }
  }

  // Without a parameters file there is nothing to send, so the players count as having it from the
  // start.
  const bool noParameters = !header.hasMissionParams;
  for (int i = 0; i < _players.Size(); ++i) {
    if (_players[i].clientState < NCSConnected) continue;
    SendRoles(_players[i].dpid, false);
    // Makes SendMissionFile treat the client as lacking the file, even if it received the previous
    // mission's.
    _players[i].missionFileValid = false;
    _players[i].paramsFileValid = noParameters;
  }
  // Comes last because it compares the description with the number of roles built or loaded above.
  CheckHeader(description);
}

// The index is not checked here; SendRoles stays within the list by its loop and BroadcastRole
// tests it beforehand.
void NetworkServer::SendRoleMessage(int32_t to, int32_t index) { SendPlayerRoleMessage(*this, to, _roles[index], index); }

// Sends the header, then every role, then the mission parameters, all guaranteed. With rolesOnly
// just the roles go out; without a header that message alone is left out.
void NetworkServer::SendRoles(int32_t player, bool rolesOnly) {
  if (!rolesOnly && _missionHeader) {
    _missionHeader->updateOnly = false;
    SendObjectMessage(player, _missionHeader.get(), NMFGuaranteed);
  }
  for (int i = 0; i < _roles.Size(); ++i) SendRoleMessage(player, i);
  if (rolesOnly) return;
  MissionParamsMessage params;
  params.param1 = _missionParam1;
  params.param2 = _missionParam2;
  params.updateOnly = false;
  SendObjectMessage(player, &params, NMFGuaranteed);
}

void NetworkServer::BroadcastRole(int32_t index) {
  // An index outside the list is ignored without a report.
  if (index < 0 || index >= _roles.Size()) return;
  for (int i = 0; i < _players.Size(); ++i)
    if (_players[i].clientState >= NCSConnected) SendRoleMessage(_players[i].dpid, index);
}

// ---- mission texts ----

LocalizedString NetworkServer::MakeLocalizedString(const RString &text, const RString &context) const {
  // The leading "::" picks the free function; without it the name would find this two-argument
  // member instead.
  const LocalizedString made = ::MakeLocalizedString(text);
  // A text that begins with "@" yet came back as plain text was not turned into a reference for
  // clients to resolve. It is only logged, and still returned as it is.
  if (made.kind == LocalizedString::PlainText && text.Data() && text.Data()[0] == '@')
    LogReportLine("%s: string %s cannot be localized client-side - move to global stringtable",
                  MissionText(context).c_str(), text.Data());
  return made;
}

// ---- the current mission ----

void NetworkServer::InitMission(const RString &name, const RString &world) {
  _missionName = name;
  // An empty name means no mission: the current mission's banks are unloaded and none is opened.
  // The name is stored first, so _missionName is empty from then on.
  if (name.IsEmpty()) {
    UnloadBanksByPrefix(CurrentMPMissionPrefix);
    return;
  }
  (void)OpenCurrentMPMissionBank(RString(("mpmissions\\" + MissionText(name) + "." + MissionText(world)).c_str()),
                                 world);
}

// ---- the vote progress ----

namespace {

// A voting's key: the 4-byte integer as the votings store it.
int FindVotingByKey(const VotingList &votings, int32_t key) { return votings.Find(&key, int(sizeof key)); }

RString VotingValueText(const VotingBytes &value) {
  // The bytes are taken by their length because they need not end in a zero.
  std::string text(reinterpret_cast<const char *>(value.Data()), size_t(value.Size()));
  // A value sent as a text may carry its terminating zero.
  const size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  return RString(text.c_str());
}

} // namespace

void NetworkServer::SendVoteProgress() {
  constexpr int32_t missionKey = 5, difficultyKey = 20;
  const int missionVoting = FindVotingByKey(_votings, missionKey);
  const int difficultyVoting = FindVotingByKey(_votings, difficultyKey);
  // Progress is sent only while both votings exist; one alone sends nothing.
  if (missionVoting < 0 || difficultyVoting < 0) return;
  VotingMissionProgressMessage progress;
  int first = 0, second = 0;
  // Without a leading value the message goes out with its difficulty left at the default.
  if (const VotingBytes *leading = _votings[difficultyVoting].GetWinner(first, second))
    progress.diff = VotingValueText(*leading);
  AutoArray<VotingTallyEntry> tally;
  _votings[missionVoting].GetTally(tally);
  // Each tally entry adds one title and one count, so the two lists in the message match by
  // position.
  for (const VotingTallyEntry &entry : tally) {
    const RString value = VotingValueText(entry.vote.value);
    LocalizedString title;
    ReadMissionDisplayName(title, RString(("MPMissions\\" + MissionText(value)).c_str()));
    // A mission whose display name cannot be read is shown by its voted value instead.
    progress.missions.Add(title.text.IsEmpty() ? LocalizedString(value, LocalizedString::PlainText) : title);
    progress.missionVotes.Add(entry.count);
  }
  for (int i = 0; i < _players.Size(); ++i) {
    const int32_t state = _players[i].clientState;
    // The states are listed one by one rather than compared by order, so clients in any other
    // state, further along included, are left out.
    if (state == NCSConnected || state == NCSLoggedIn || state == NCSMissionSelected)
      SendObjectMessage(_players[i].dpid, &progress, NMFGuaranteed);
  }
}

// ---- sending the mission ----

void NetworkServer::SendMissionFile(int32_t player) {
  // Player 0 stands for everyone whose role is assigned, any other number for that one player. The
  // ids are kept rather than pointers, and each player is looked up again when needed.
  AutoArray<int32_t> receivers;
  bool missionNeeded = false, paramsNeeded = false;
  if (player != 0) {
    if (player == 2) FailedAssertion(MissionCheckFile, MissionFileBotCheckLine, "dpnid != 2");
    const NetworkPlayerInfo *info = GetPlayerInfo(player);
    // A player in any other state is passed over, which also keeps one already moved on by this
    // function from being served again.
    if (!info || info->clientState != NCSRoleAssigned) return;
    receivers.Add(player);
    missionNeeded = !info->missionFileValid;
    paramsNeeded = !info->paramsFileValid;
  } else {
    if (_players.Size() == 0) return;
    for (const NetworkPlayerInfo &info : _players) {
      if (info.clientState != NCSRoleAssigned) continue;
      receivers.Add(info.dpid);
      if (!info.missionFileValid) {
        if (IsBotClient(info.dpid)) FailedAssertion(MissionCheckFile, MissionFileValidCheckLine, "info.missionFileValid");
        missionNeeded = true;
      }
      // One receiver lacking a file is enough for it to be read and cut. Those who already have it
      // are left out later, segment by segment.
      paramsNeeded = paramsNeeded || !info.paramsFileValid;
    }
  }
  // Every segment goes to every receiver lacking the file, in record order.
  const auto send = [this, &receivers](const std::string &source, const RString &destination, bool mission) {
    (void)CutFileIntoSegments(source.c_str(), destination, [&](TransferFileMessage &segment) {
      // The mission goes out under its own message type, so the segment is copied field by field;
      // the parameters file uses the segment as cut. A field added to one type must be added to
      // this copy too.
      TransferMissionFileMessage missionSegment;
      if (mission) {
        missionSegment.path = segment.path;
        missionSegment.data = segment.data;
        missionSegment.totSize = segment.totSize;
        missionSegment.offset = segment.offset;
        missionSegment.totSegments = segment.totSegments;
        missionSegment.curSegment = segment.curSegment;
      }
      for (int32_t to : receivers) {
        const NetworkPlayerInfo *info = GetPlayerInfo(to);
        // Tested for each segment against the player's own flags, which is why they may be set
        // only after both files are sent.
        if (!info || (mission ? info->missionFileValid : info->paramsFileValid)) continue;
        SendObjectMessage(to, mission ? &missionSegment : &segment, NMFGuaranteed);
      }
    });
  };
  if (paramsNeeded)
    send(MissionText(GetMissionParameters()), RString(("$\\MPMissionsCache\\__cur_mp." +
                                                       std::string(MissionParametersExtension))
                                                          .c_str()),
         false);
  // The client's file is named after the header's fileName, so a freshly packed mission arrives as
  // "__cur_mp.pbo" in the cache folder.
  if (missionNeeded && _missionHeader)
    send(MissionText(_missionFile), RString(("$\\MPMissionsCache\\" + MissionText(_missionHeader->fileName) + ".pbo").c_str()),
         true);
  // Every receiver moves on, also one that needed neither file. The flags mean that the segments
  // were handed over for sending, not that the client confirmed them.
  for (int32_t to : receivers) {
    NetworkPlayerInfo *info = GetPlayerInfo(to);
    if (!info) continue;
    info->missionFileValid = true;
    info->paramsFileValid = true;
    SetPlayerState(to, NCSMissionReceived);
  }
}
