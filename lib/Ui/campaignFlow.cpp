// Starting a campaign, its missions with the battles' cutscenes, and the
// choice of the next mission when one ends.
#include "lib/Ui/campaignFlow.hpp"

#include <cstring>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Mission/weaponPool.hpp"
#include "lib/Ui/campaignHistory.hpp"
#include "lib/Ui/cutsceneDisplays.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSelect.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/missionStart.hpp"
#include "lib/Ui/packedMissions.hpp"
#include "lib/Ui/savedGames.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr const char *CampaignStructureError = "Error in campaign structure";

// Gives a null string as "", because the C comparisons that take the result need a real pointer.
const char *CampaignFlowTextOf(const RString &text) { return text.Data() ? text.Data() : ""; }

// Answers null for a missing parent, an entry that is not a class and an empty name alike. Lookups
// can therefore be chained without checks: an unknown battle gives a null battle class, then a
// null mission class, and CampaignFlowText finally turns that into an empty string.
ParamEntryPtr CampaignFlowClass(const ParamEntryPtr &parent, const RString &name) {
  if (!parent || !parent->IsClass() || name.IsEmpty()) return ParamEntryPtr();
  ParamEntryPtr entry = parent->FindEntry(name.Data());
  return entry && entry->IsClass() ? entry : ParamEntryPtr();
}

// Looked up again on each call and not kept, since SetCampaign replaces the description that the
// entry belongs to.
ParamEntryPtr CampaignFlowRoot() {
  ParamEntryPtr campaign = CampaignConfig().FindEntry("Campaign");
  return campaign && campaign->IsClass() ? campaign : ParamEntryPtr();
}

// A text entry of a class; empty when the class or the entry is missing.
RString CampaignFlowText(const ParamEntryPtr &cls, const char *name) {
  if (!cls || !cls->IsClass()) return RString();
  ParamEntryPtr entry = cls->FindEntry(name);
  return entry ? entry->GetValue() : RString();
}

ParamEntryPtr CampaignFlowBattle(const RString &battle) { return CampaignFlowClass(CampaignFlowRoot(), battle); }

ParamEntryPtr CampaignFlowMission(const RString &battle, const RString &mission) {
  return CampaignFlowClass(CampaignFlowBattle(battle), mission);
}

// The display name of a campaign mission's folder, else its folder name.
RString CampaignFlowDisplayName(const RString &folderName) {
  const RString name = GetCampaignMissionDisplayName(CurrentCampaign(), folderName);
  return name.IsEmpty() ? folderName : name;
}

// No campaign, no position.
void CampaignFlowLeave() {
  SetCurrentCampaign(RString());
  CampaignProgress &progress = CurrentCampaignProgress();
  progress.battle = progress.mission = progress.nextBattle = progress.nextMission = RString();
}

// The campaign's description read again.
void CampaignFlowRefresh() { SetCampaign(IsCampaignInUserDirectory(), GetCampaignDirectory(), false); }

// Drops all trailing separators of either kind, so "first\/" becomes "first"; a text made only of
// separators becomes empty.
RString CampaignFlowFolderName(const RString &folder) {
  std::string text = folder.Data() ? folder.Data() : "";
  while (!text.empty() && (text.back() == '\\' || text.back() == '/')) text.pop_back();
  return RString(text.c_str());
}

} // namespace

// The table follows the order of the end modes, starting at Loser: mode 4 minus 2 is index 2,
// "end2". The range test comes first, as other modes would index outside the table.
const char *CampaignEndKey(int32_t endMode) {
  static const char *const keys[] = {"lost", "end1", "end2", "end3", "end4", "end5", "end6"};
  if (endMode < MissionEndMode::Loser || endMode > MissionEndMode::End6) return nullptr;
  return keys[endMode - MissionEndMode::Loser];
}

bool IsCampaignBattle() { return !CurrentCampaignProgress().battle.IsEmpty(); }

bool StartCampaign(const RString &folder, Display *display) {
  if (!display) display = GWorld ? dynamic_cast<Display *>(GWorld->GetOptions()) : nullptr;
  if (!display) return false;
  // The campaign must be current before anything else here, because the lookups below go through
  // its description.
  SetCurrentCampaign(CampaignFlowFolderName(folder));
  CampaignProgress &progress = CurrentCampaignProgress();
  progress.battle = CampaignFlowText(CampaignFlowRoot(), "firstBattle");
  if (progress.battle.IsEmpty()) return false;
  progress.mission = CampaignFlowText(CampaignFlowBattle(progress.battle), "firstMission");
  if (progress.mission.IsEmpty()) return false;

  // A new campaign starts from clear statistics; the first mission's history record copies them
  // further down.
  GPlayerSide = 1;
  GStats._campaign.Clear();
  GStats.ClearMultiplayer();

  // The emptied history has to reach the file before RecordCampaignMission runs. That function
  // loads the file again, so without the save the battles of an earlier run would come back.
  CampaignHistory &history = CurrentCampaignHistory();
  history.Clear(CurrentCampaign());
  // Set after Clear, which puts the default difficulty in its place.
  history.difficulty = Glob().config.difficulty;
  (void)DeleteSaveGames();
  (void)DeleteWeaponPoolFile();
  if (!SaveCurrentCampaignHistory()) return false;

  const RString folderName = CampaignFlowText(CampaignFlowMission(progress.battle, progress.mission), "template");
  RecordCampaignMission(progress.battle, progress.mission, CampaignFlowDisplayName(folderName));
  return StartCampaignMission(display, true);
}

// Opens the battle's cutscene when one is wanted and named, otherwise the intro of the current
// mission. The caller must have set battle and mission in the current progress. After a cutscene
// was opened, the mission itself follows through AfterCampaignIntro.
bool StartCampaignMission(Display *display, bool withCutscene) {
  if (!display) return false;
  GMissionTemplate().Clear();
  display->Exit(-1);
  const CampaignProgress &progress = CurrentCampaignProgress();
  if (withCutscene) {
    const RString cutscene = CampaignFlowText(CampaignFlowBattle(progress.battle), "cutscene");
    if (!cutscene.IsEmpty()) {
      // The cutscene is made current by its path, which leaves the campaign;
      // the campaign and its position stay current under the scene, as the
      // scene's end goes on with the battle's first mission.
      const CampaignProgress position = progress;
      // Folder and user flag are copied before the scene starts, just like the position:
      // "progress" refers to the live global and would show the changed values afterwards.
      const bool inUserFolder = IsCampaignInUserDirectory();
      const RString folder = GetCampaignDirectory();
      const bool started = StartCampaignIntro(display, cutscene);
      // Put back whether or not the scene opened. When it did not, the code falls through to the
      // mission below, which reads its battle and mission from this same progress.
      CurrentCampaignProgress() = position;
      // The description is read again only if the scene really changed the campaign folder; names
      // that differ just in case count as the same.
      if (stricmp(CampaignFlowTextOf(GetCampaignDirectory()), CampaignFlowTextOf(folder)) != 0)
        SetCampaign(inUserFolder, folder, false);
      if (started) return true;
    }
  }
  const RString folderName = CampaignFlowText(CampaignFlowMission(progress.battle, progress.mission), "template");
  return PlayMissionIntroByPath(display, folderName, false);
}

// Abort goes back to a world cutscene and answers false. Any other exit code sets the mission to
// the battle's first one and starts it.
bool AfterCampaignIntro(Display *display, int32_t exitCode) {
  if (exitCode == MissionExitCode::Abort) {
    PlayWorldCutscene(MissionSession().GetWorldName(), true);
    return false;
  }
  CampaignProgress &progress = CurrentCampaignProgress();
  progress.mission = CampaignFlowText(CampaignFlowBattle(progress.battle), "firstMission");
  SetMissionInMissionsFolder(MissionSession().GetWorldName(), progress.mission, true);
  // No cutscene this time: with true the battle's scene would open again and lead back here. If
  // the intro does not open, the step that follows an intro is called directly.
  if (!StartCampaignMission(display, false))
    (void)StartMissionAfterIntro(display, MissionExitCode::Cancel, false, false);
  return true;
}

// Works in a fixed order: forget the old choice, store what the ended mission leaves, choose the
// successor, then record it. The current battle and mission stay those of the ended mission until
// ContinueCampaign moves on.
void CampaignMissionEnded(int32_t endMode) {
  CampaignProgress &progress = CurrentCampaignProgress();
  // Cleared first, so that each early return below leaves an empty next battle, which
  // ContinueCampaign takes as the end of the campaign.
  progress.nextBattle = progress.nextMission = RString();
  // Comes before the class lookups, so that the entries held below belong to the description just
  // read.
  CampaignFlowRefresh();

  // Collected and saved before the next mission is recorded. RecordCampaignMission loads the
  // history from its file, so a change held only in memory would be lost, and the new record
  // copies its pools from the one before it.
  WeaponPool::CollectWeapons(CurrentCampaign(), progress.battle, progress.mission);
  (void)SaveCurrentCampaignHistory();

  const ParamEntryPtr missionClass = CampaignFlowMission(progress.battle, progress.mission);
  ParamEntryPtr noAward = missionClass ? missionClass->FindEntry("noAward") : ParamEntryPtr();
  ParamEntryPtr exitScore = CampaignConfig().FindEntry("exitScore");
  // The campaign stops when the score is at or below "exitScore": with -100, a score of -100 ends
  // it and -99 goes on. A mission with "noAward" skips this test, as does a description without
  // the entry.
  if (!(noAward && noAward->GetBool()) && exitScore && exitScore->GetFloat() >= GStats._campaign._score) return;

  const char *key = CampaignEndKey(endMode);
  // The mission's own key wins over the battle's. If "end2" of the mission names "m3", the same
  // battle goes on with "m3"; if it is empty and "end2" of the battle names "b2", the first
  // mission of "b2" follows.
  if (key) progress.nextMission = CampaignFlowText(missionClass, key);
  if (!progress.nextMission.IsEmpty()) {
    progress.nextBattle = progress.battle;
  } else {
    // An end mode without a key can name no battle either.
    if (!key) return;
    progress.nextBattle = CampaignFlowText(CampaignFlowBattle(progress.battle), key);
    // The campaign ends: nothing follows to be recorded, and the saves of
    // the finished campaign stay.
    if (progress.nextBattle.IsEmpty()) return;
    progress.nextMission = CampaignFlowText(CampaignFlowBattle(progress.nextBattle), "firstMission");
  }

  const RString folderName =
      CampaignFlowText(CampaignFlowMission(progress.nextBattle, progress.nextMission), "template");
  const RString displayName = CampaignFlowDisplayName(folderName);
  (void)DeleteSaveGames();
  (void)DeleteWeaponPoolFile();
  // From here on the history's last record is the next mission, although the progress still names
  // the ended one as current.
  RecordCampaignMission(progress.nextBattle, progress.nextMission, displayName);
}

// Relies on CampaignMissionEnded having chosen the next position. Each false return also leaves
// the campaign, after which IsCampaignBattle answers false.
bool ContinueCampaign(Display *display) {
  CampaignProgress &progress = CurrentCampaignProgress();
  if (progress.nextBattle.IsEmpty()) {
    CampaignFlowLeave();
    return false;
  }
  // Must be compared before the next line overwrites the current battle. The answer decides about
  // the cutscene: going from "b1" to "b2" plays it, staying in "b1" does not.
  const bool newBattle = stricmp(progress.nextBattle.Data(), progress.battle.Data() ? progress.battle.Data() : "") != 0;
  progress.battle = progress.nextBattle;
  progress.mission = progress.nextMission;

  const RString folderName = CampaignFlowText(CampaignFlowMission(progress.battle, progress.mission), "template");
  if (!SelectMission(folderName)) {
    LogDebugLine("Invalid mission name %s", folderName.Data() ? folderName.Data() : "");
    ShowErrorMessage("%s", CampaignStructureError);
    CampaignFlowLeave();
    return false;
  }
  const RString directory = GetMissionDirectory();
  // The file name is appended without a separator, so the directory has to end with one.
  const std::string file = std::string(directory.Data() ? directory.Data() : "") + "mission.zxm";
  if (directory.IsEmpty() || !QIFStreamB::FileExist(file.c_str())) {
    LogDebugLine("Cannot find mission %s", directory.Data() ? directory.Data() : "");
    ShowErrorMessage("%s", CampaignStructureError);
    CampaignFlowLeave();
    return false;
  }
  if (!StartCampaignMission(display, newBattle))
    (void)StartMissionAfterIntro(display, MissionExitCode::Cancel, false, false);
  return true;
}

// ---- awards and penalties ----

namespace {

// The entries of the class that the score has reached ("limit" at most
// the score for awards, at least it for penalties) and that were not given
// yet: each is recorded as given, and the one of the highest (awards) or
// lowest (penalties) limit is answered, the first of equal ones; null for
// none.
ParamEntryPtr CampaignFlowReachedEntry(const ParamEntryPtr &entries, bool awards, AutoArray<RString> &given) {
  // Example for awards with a score of 50 and limits 10, 30 and 60: 10 and 30 are recorded and 30
  // is answered, while 60 stays open. For penalties with a score of -50 and limits -10, -30 and
  // -60, the entry with -30 is answered.
  if (!entries || !entries->IsClass()) return ParamEntryPtr();
  const float score = GStats._campaign._score;
  ParamEntryPtr chosen;
  // Has no meaning until an entry is chosen; the comparison below tests "chosen" first.
  float chosenLimit = 0;
  for (int i = 0; i < entries->GetEntryCount(); ++i) {
    ParamEntryPtr entry = entries->GetEntry(i);
    if (!entry || !entry->IsClass()) continue;
    ParamEntryPtr limitEntry = entry->FindEntry("limit");
    // Only a plain value can serve as a limit; an entry without one is neither recorded nor
    // chosen.
    if (!limitEntry || limitEntry->IsClass() || limitEntry->IsArray()) continue;
    const float limit = limitEntry->GetFloat();
    if (awards ? limit > score : limit < score) continue;
    const RString name(entry->GetName().Data());
    bool done = false;
    for (int k = 0; k < given.Size() && !done; ++k) done = strcmp(CampaignFlowTextOf(given[k]), name.Data()) == 0;
    if (done) continue;
    // Recorded even if another entry wins, so a passed limit does not play its scene at a later
    // check.
    given.Add(name);
    if (!chosen || (awards ? limit > chosenLimit : limit < chosenLimit)) chosen = entry, chosenLimit = limit;
  }
  return chosen;
}

// The scene of an award or penalty entry on the current world; "" when
// it has none.
RString CampaignFlowAwardPath(const ParamEntry &entry) {
  const RString world = MissionSession().GetWorldName();
  ParamEntryPtr scene = world.IsEmpty() ? ParamEntryPtr() : entry.FindEntry(world.Data());
  return scene && !scene->IsClass() && !scene->IsArray() ? scene->GetValue() : RString("");
}

// The award display starts another mission, which replaces the campaign's
// description: no reference into it may live while the display is made.
void CampaignFlowPlayAwardScene(Display *display, const RString &path) {
  CurrentCampaignHistory().campaignName = CurrentCampaign();
  (void)SaveCurrentCampaignHistory();
  if (display) display->SetChild(new DisplayAward(path));
}

} // namespace

bool CheckAwardsAndPenalties(Display *display) {
  // Only this copied path outlives the block below. The references to the description's entries
  // end with the block, before the display is made.
  RString path;
  {
    const CampaignProgress &progress = CurrentCampaignProgress();
    const ParamEntryPtr missionClass = CampaignFlowMission(progress.battle, progress.mission);
    ParamEntryPtr noAward = missionClass ? missionClass->FindEntry("noAward") : ParamEntryPtr();
    if (noAward && noAward->GetBool()) return false;
    AIStatsCampaign &stats = GStats._campaign;
    // An unchanged score gives nothing. Otherwise just one kind is looked at: awards after a rise,
    // penalties after a fall.
    if (stats._score == stats._lastScore) return false;
    const bool awards = stats._score > stats._lastScore;
    const ParamEntryPtr entries = CampaignConfig().FindEntry(awards ? "Awards" : "Penalties");
    // The list of given names must match the kind of entries, and it is the campaign statistics'
    // own list, which the call extends.
    const ParamEntryPtr chosen = CampaignFlowReachedEntry(entries, awards, awards ? stats._awards : stats._penalties);
    if (!chosen) return false;
    // May be empty when the entry has no scene for this world; the display is opened with the
    // empty path and the answer is still true.
    path = CampaignFlowAwardPath(*chosen);
  }
  CampaignFlowPlayAwardScene(display, path);
  return true;
}

// The path is taken from the entry before the display is made, so the entry is not needed
// afterwards.
void PlayAward(Display *display, const RString & /*name*/, const ParamEntry &entry) {
  CampaignFlowPlayAwardScene(display, CampaignFlowAwardPath(entry));
}
