/*
 * Moves settings between the current player's profile file and the running game. Each operation
 * that needs the profile parses it afresh into a temporary ProfileFile, reads or adds entries and
 * drops it again, so nothing parsed is shared between calls. What is read ends up in the identity
 * globals, in Glob().config and with the installed readers. LoadUserIdentity is the widest path:
 * it resets the globals, overlays the profile's identity and then runs ApplyUserProfile, which
 * parses the file a second time.
 */
#include "lib/Ui/userProfile.hpp"

#include <string>

#include "El/Common/gameDirs.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qbank.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/registry.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/mbcs.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundSystem.hpp"

RString GIdentityFace("Default");
RString GIdentityGlasses("None");
RString GIdentitySpeaker;
float GIdentityPitch = 1.0f;
RString GVoiceMask;

const char *const PlayerNameRegistryKey = "HKEY_CURRENT_USER\\Software\\Tarvesk Interactive Studio\\Yorv 2";

namespace {

UserProfileReaders GDefaultProfileReaders;
UserProfileReaders *GProfileReaders = nullptr;

// A profile parsed into a temporary file, with its expressions evaluated in
// a fresh, unnamed namespace.
class ProfileFile {
public:
  // The namespace and the file are declared before the flag, so both are constructed when this
  // initializer hands them to the parser; moving _parsed above them would parse into objects that
  // do not exist yet.
  ProfileFile() : _parsed(ParseUserParams(_file, &_globals)) {}
  bool Parsed() const { return _parsed; }
  ParamFile &File() { return _file; }

private:
  GameDataNamespace _globals{nullptr, RString(), false};
  ParamFile _file;
  bool _parsed;
};

// The difficulty named by the profile's "difficulty" entry; the default
// difficulty when it is missing or unknown.
int32_t ProfileDifficulty(const ParamFile &profile) {
  const Config &config = Glob().config;
  ParamEntryPtr entry = profile.FindEntry("difficulty");
  if (!entry) return config.diffDefault;
  const RString name = ProfileEntryText(entry);
  const int32_t value = config.diffNames.GetValue(name.Data() ? name.Data() : "");
  // A negative index stands for a name the list does not hold.
  return value >= 0 ? value : config.diffDefault;
}

} // namespace

RString ProfileEntryText(const ParamEntryPtr &entry) {
  const RString text = entry->GetValue();
  return text.Data() ? text : RString();
}

RString FirstConfigEntryName(const char *className, bool classesOnly) {
  ParamEntryPtr cls = Pars().FindEntry(className);
  if (!cls || !cls->IsClass()) return RString();
  for (int i = 0; i < cls->GetEntryCount(); ++i) {
    ParamEntryPtr entry = cls->GetEntry(i);
    // With classesOnly a plain entry ahead of the first class is passed over; without it the first
    // entry of whatever kind gives the name.
    if (!entry || (classesOnly && !entry->IsClass())) continue;
    return RString(entry->GetName().Data());
  }
  return RString();
}

void UserProfileReaders::LoadEngine(const ParamFile &profile, const ParamFile &) {
  if (GEngine) GEngine->LoadConfig(profile);
}

void UserProfileReaders::LoadScene(const ParamFile &, const ParamFile &) {}

UserProfileReaders &ProfileReaders() { return GProfileReaders ? *GProfileReaders : GDefaultProfileReaders; }

UserProfileReaders *SetProfileReaders(UserProfileReaders *readers) {
  UserProfileReaders *previous = GProfileReaders;
  GProfileReaders = readers;
  return previous;
}

void ApplyUserProfile() {
  LogDebugLine("Updating user profile %s", GPlayerName.Data() ? GPlayerName.Data() : "");
  ProfileFile profile;
  ParamFile &file = profile.File();
  Config &config = Glob().config;

  // An entry in the profile wins over the language: without one, Korean starts with blood 0 and
  // the other languages with 1.
  int32_t blood = GetLanguageId() == LanguageIdKorean ? 0 : 1;
  if (ParamEntryPtr entry = file.FindEntry("blood")) blood = entry->GetInt();
  config.bloodLevel = blood;
  ParamEntryPtr headBob = file.FindEntry("headBob");
  config.headBob = headBob ? headBob->GetFloat() : 1.0f;

  UserProfileReaders &readers = ProfileReaders();
  readers.LoadInput(file);
  config.difficulty = ProfileDifficulty(file);
  // A configuration that fails to parse does not stop the profile: the readers are then called
  // with whatever the file object holds.
  ParamFile gameConfig;
  (void)ParseGameConfig(gameConfig);
  readers.LoadEngine(file, gameConfig);
  readers.LoadScene(file, gameConfig);
  if (GSoundSystem) readers.LoadSound(file);

  // The first configured mask is only the fallback and has to come first, since the profile's own
  // mask overwrites it below. Without a configured mask the earlier value of GVoiceMask stays.
  const RString firstMask = FirstConfigEntryName("CfgVoiceMask", false);
  if (!firstMask.IsEmpty()) GVoiceMask = firstMask;
  ParamEntryPtr identity = file.FindEntry("Identity");
  if (identity && identity->IsClass())
    if (ParamEntryPtr mask = identity->FindEntry("mask")) GVoiceMask = ProfileEntryText(mask);
  // An empty mask is not sent; the network manager is then left alone.
  if (!GVoiceMask.IsEmpty()) NetworkManager::GetInstance().SetVoiceMask(GVoiceMask);
}

RString LoadUserIdentity() {
  GIdentityFace = RString("Default");
  GIdentityGlasses = RString("None");
  GIdentitySpeaker = GetDefaultSpeaker();
  GIdentityPitch = 1.0f;
  GVoiceMask = FirstConfigEntryName("CfgVoiceMask", false);

  RString account;
  {
    // The inner block ends this ProfileFile before ApplyUserProfile builds its own from the same
    // profile.
    ProfileFile profile;
    if (!profile.Parsed()) {
      const RString path = GetCurrentUserParamsPath();
      LogDebugLine("User profile was not parsed! File name '%s'.", path.Data() ? path.Data() : "");
    } else {
      ParamFile &file = profile.File();
      ParamEntryPtr identity = file.FindEntry("Identity");
      if (identity && identity->IsClass()) {
        if (ParamEntryPtr face = identity->FindEntry("face")) GIdentityFace = ProfileEntryText(face);
        if (ParamEntryPtr glasses = identity->FindEntry("glasses")) GIdentityGlasses = ProfileEntryText(glasses);
        if (ParamEntryPtr speaker = identity->FindEntry("speaker")) GIdentitySpeaker = ProfileEntryText(speaker);
        if (ParamEntryPtr pitch = identity->FindEntry("pitch")) GIdentityPitch = pitch->GetFloat();
      }
      if (ParamEntryPtr user = file.FindEntry("userAccount")) account = ProfileEntryText(user);
    }
  }
  // Runs after a failed parse too, so the configuration still gets its defaults; the account is
  // empty then.
  ApplyUserProfile();
  return account;
}

void ReloadUserDifficulty() {
  ProfileFile profile;
  if (!profile.Parsed()) return;
  Glob().config.difficulty = ProfileDifficulty(profile.File());
}

void SaveLastCampaignMission() {
  ProfileFile profile;
  if (!profile.Parsed()) return;
  const RString displayName = GetMissionDisplayName();
  RString last = LocalizeReference(displayName.Data() ? displayName.Data() : "");
  // A display name that localizes to nothing is replaced by mission and world joined with a dot:
  // "intro" on "island" is saved as "intro.island".
  if (last.IsEmpty()) {
    MissionSessionFunctions &session = MissionSession();
    const RString mission = session.GetMissionName(), world = session.GetWorldName();
    last = RString((std::string(mission.Data() ? mission.Data() : "") + "." + (world.Data() ? world.Data() : "")).c_str());
  }
  ParamFile &file = profile.File();
  file.Add(RStringB("lastCampaignMission"), last);
  if (file.SaveToOwnName() != LSOK) LogReportLine("Cannot save the user profile %s", file.GetName().Data());
}

bool SaveProfileText(const char *key, const RString &value) {
  const RString path = GetCurrentUserParamsPath();
  if (path.IsEmpty()) return false;
  ProfileFile profile;
  // Failing to parse is accepted only when there is no file: the entry then goes into an empty one
  // and saving creates it.
  if (!profile.Parsed() && QIFStreamB::FileExist(path.Data())) return false;
  ParamFile &file = profile.File();
  file.Add(RStringB(key), value);
  if (file.SaveToOwnName() == LSOK) return true;
  LogReportLine("Cannot save the user profile %s", file.GetName().Data());
  return false;
}

void SetPlayerName(const RString &name) {
  GPlayerName = name;
  Glob().playerNameChanged = true;
}

void SavePlayerNameToRegistry() {
  if (Platform::RegistryCreateKey(PlayerNameRegistryKey) == Platform::RegistryStatus::Ok)
    (void)Platform::RegistryWriteString(PlayerNameRegistryKey, "Player Name", GPlayerName.Data() ? GPlayerName.Data() : "");
  // The registry value is written for an empty name too, but a folder needs a name.
  if (GPlayerName.IsEmpty()) return;
  const RString folder = GetUserDir(GPlayerName);
  if (!folder.IsEmpty()) (void)Platform::CreateFolders(std::string(folder.Data()) + "/");
}

RString GetDefaultSpeaker() { return FirstConfigEntryName("CfgVoiceTypes", true); }
