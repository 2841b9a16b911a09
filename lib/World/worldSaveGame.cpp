// Saved-game files: the binary save and load around the world's transfer,
// the eight slots with their file names and progress texts, the emergency
// save, the slot queries and the older text forms.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/freezeWatchdog.hpp"
#include "Es/Memory/fastAlloc.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/progressDisplay.hpp"
#include "lib/Ui/savedGames.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/world.hpp"

namespace worldsavegame {

// Where the slot reports of this file point.
constexpr const char *SourceFile = "lib/world";
// These numbers are printed with SourceFile in the log reports. The existence query and the
// deletion share the number of SaveGameType.
constexpr int SaveGameTypeLine = 7890;
constexpr int LoadGameTypeLine = 7960;
constexpr int TextLoadLine = 8010;
constexpr int TextSaveLine = 8060;
constexpr const char *BadSlotMessage = "Save game type";

constexpr const char *SavingText = "STR_DISP_XBOX_MESSAGE_SAVING_DONT_TURN_OFF";
constexpr const char *SavingUserText = "STR_DISP_XBOX_MESSAGE_SAVING_USER_DONT_TURN_OFF";
// The progress text of each slot's save (the names are GetSaveKindName's).
constexpr const char *SlotSavingTexts[World::SaveSlotCount] = {SavingText,     SavingUserText, SavingText,
                                                               SavingUserText, SavingUserText, SavingUserText,
                                                               SavingUserText, SavingUserText};
// A slot number indexes the text table and also selects the file name, so both counts must stay
// equal.
static_assert(World::SaveSlotCount == SaveKindCount);
// Ends with a dot because SaveCrash appends the extension directly. The name has no folder and
// belongs to none of the slots.
constexpr const char *CrashSaveName = "$_crash_$.";
constexpr const char *LoadProgressText = "STR_LOAD_GAME";
constexpr const char *CrashText = "STR_SAVE_GAME";
constexpr const char *SaveProgressResource = "RscDisplayNotFreezeBig";
constexpr int32_t SaveProgressDelayMs = 3000;
// The progress a saved entity stands for while a save loads.
constexpr float EntityProgress = 200000.0f;

// Must pass before a slot number is used as an index into SlotSavingTexts.
bool ValidSlot(int type) { return type >= 0 && type < World::SaveSlotCount; }

// Integer division rounds down, so 1.9 MB is logged as 1.
int AllocatedMB() { return int(FastCAlloc::TotalAllocated() / (1024 * 1024)); }

void MemoryCleanUp() { FastCAlloc::FreeAllEmptyChunks(); }

void RaiseWatchdogLimit() {
  // The pointer is read once, so the test and the call use the same watchdog even if the global
  // changes in between.
  if (FreezeWatchdog *watchdog = GFreezeWatchdog.load()) watchdog->SetLimit(ProgressWatchdogLimitMs);
}

// The "items" of the class at the path, counted as at most the entries the
// class holds, and 0 when negative or missing.
float ItemsAt(ParamArchive &ar, const char *const *path, int depth) {
  ParamArchive sub;
  if (!ar.OpenSubclass(path[0], sub)) return 0.0f;
  // Each level opens one class and passes the rest of the path down; a missing class anywhere on
  // the way makes the whole result 0.
  if (depth > 1) return ItemsAt(sub, path + 1, depth - 1);
  int32_t count = 0;
  if (!sub.HasMember("items") || sub.Serialize("items", count, 1, 0) != LSOK) {
    // Clears the error of the failed read, so that a missing count does not spoil the later reads
    // from the archive.
    ar.CancelError();
    return 0.0f;
  }
  const int entries = sub.GetEntryCount();
  // The stored count is not taken at face value: a count of 500 in a class with 40 entries gives
  // 40.
  return count <= 0 ? 0.0f : float(count < entries ? count : entries);
}
// The list must not be empty, as the first name is read without a check.
float ItemsAt(ParamArchive &ar, std::initializer_list<const char *> path) {
  return ItemsAt(ar, path.begin(), int(path.size()));
}

// The saved entities of an archive, each counted as EntityProgress.
float SavedEntityProgress(ParamArchive &ar) {
  float total = ItemsAt(ar, {"FastVehicles", "Vehicles"});
  // Three lists with four levels each, twelve classes in all.
  for (const char *lists : {"Vehicles", "Animals", "SlowVehicles"})
    for (const char *level : {"VisibleNear", "VisibleFar", "InvisibleNear", "InvisibleFar"})
      total += ItemsAt(ar, {lists, level, "Vehicles"});
  total += ItemsAt(ar, {"VerySlowVehicles", "Vehicles"});
  total += ItemsAt(ar, {"OutVehicles"});
  total += ItemsAt(ar, {"Landscape", "Objects"});
  // Scaled so that entities can share one total with the world file's bytes: 25 entities add
  // 5,000,000.
  return total * EntityProgress;
}

// The size of the file of the world class, 0 when unknown.
float WorldFileSize(const RString &worldName) {
  ParamEntryPtr worlds = Pars().FindEntry("CfgWorlds");
  // Each step of the lookup yields a null entry when the one before it failed, so a single test
  // further down covers a missing config, world or file entry.
  ParamEntryPtr world = worlds && worlds->IsClass() && !worldName.IsEmpty() ? worlds->FindEntry(worldName.Data())
                                                                           : ParamEntryPtr();
  ParamEntryPtr file = world && world->IsClass() ? world->FindEntry("worldName") : ParamEntryPtr();
  if (!file || file->IsClass()) return 0.0f;
  Platform::FileInfo info;
  const RString name = file->GetValue();
  if (name.IsEmpty() || !Platform::GetFileInfo(name.Data(), info) || !info.isRegular) return 0.0f;
  return float(info.size);
}

// Makes the mission namespace current for the scope.
class MissionNamespaceScope {
public:
  // SetCurrentNamespace returns the namespace that was current, which is kept for the destructor
  // to put back on whichever path the scope is left.
  explicit MissionNamespaceScope(GameDataNamespace *ns) : _previous(GlobalGameState().SetCurrentNamespace(ns)) {}
  ~MissionNamespaceScope() { GlobalGameState().SetCurrentNamespace(_previous.GetRef()); }
  MissionNamespaceScope(const MissionNamespaceScope &) = delete;
  MissionNamespaceScope &operator=(const MissionNamespaceScope &) = delete;

private:
  // A counted reference, so the earlier namespace stays alive while another one is current.
  Ref<GameDataNamespace> _previous;
};

} // namespace worldsavegame

using namespace worldsavegame;

// Between the loading passes: the ambient life from the "Ambient" class of
// the current world, when the world has a class.
void RebuildAmbientLife(World &world) {
  ParamEntryPtr worlds = Pars().FindEntry("CfgWorlds");
  const RString &name = world.GetCurrentWorldName();
  // Uses the world name as it stands at the call, so the loaders call this after the first pass
  // has succeeded. Without an "Ambient" class the ambient life is left untouched.
  ParamEntryPtr cls = worlds && worlds->IsClass() && !name.IsEmpty() ? worlds->FindEntry(name.Data()) : ParamEntryPtr();
  if (!cls || !cls->IsClass()) return;
  ParamEntryPtr ambient = cls->FindEntry("Ambient");
  if (ambient && ambient->IsClass()) world.AmbLife().Init(*ambient);
}

RString World::GetSaveGameFile(int type) {
  // An empty string is the failure result here, and the callers test for it before touching any
  // file.
  if (!ValidSlot(type)) return RString();
  const RString folder = GetSaveDirectory();
  if (folder.IsEmpty()) return RString();
  // No separator is inserted, so the save directory has to end with one.
  return folder + GetSaveFileName(type);
}

bool World::SaveGame(const char *name) {
  RaiseWatchdogLimit();
  bool written = false;
  {
    // The inner block destroys the archive before MemoryCleanUp runs, so the chunks it gives back
    // can be freed as well.
    ParamArchiveSave ar(SaveVersion);
    LogDebugLine("SaveBin: Start - Total allocated: %d MB", AllocatedMB());
    World *previous = GWorld;
    // Code reached from Serialize that uses GWorld must find this world. The old pointer is
    // restored before the result is tested, so a failed save puts it back too.
    GWorld = this;
    const LSError result = Serialize(ar);
    GWorld = previous;
    // Leaves before anything is written, and also skips the clean-up and the id check below.
    if (result != LSOK) return false;
    LogDebugLine("Total allocated after World::Serialize: %d MB", AllocatedMB());
    // The database writes a temporary file beside the target and renames
    // it over the target only once everything was written, so a failed
    // save keeps the slot's previous file.
    written = ar.Save(name, true);
    if (Progress *progress = CurrentProgress(); progress && progress->IsVisible()) progress->Finish();
    LogDebugLine("Total allocated after ar.SaveBin: %d MB", AllocatedMB());
  }
  LogDebugLine("Total allocated after ~ParamArchive: %d MB", AllocatedMB());
  MemoryCleanUp();
  LogDebugLine("Total allocated after MemoryCleanUp: %d MB", AllocatedMB());
  // Duplicate ids are only logged; they do not change the result of the save.
  if (!CheckObjectIdsUnique()) LogDebugLine("Duplicate ObjectIds Detected!");
  return written;
}

int World::LoadGame(const char *name, const char *progressText, bool quiet) {
  // The chat is cleared and subtitles are switched on even if the file then proves unreadable.
  GChatList().Clear();
  SubtitlesOption = true;
  LogDebugLine("LoadBin: Start - Total allocated: %d MB", AllocatedMB());
  RaiseWatchdogLimit();
  int result = LSOK;
  {
    ParamArchiveLoad ar;
    // The binary form first, else the text form of the same database.
    const bool readable = name && Platform::FileExists(name) && (ar.Load(name, true) || ar.Load(name, false));
    if (!readable) {
      // The quiet flag silences only this report of an unreadable file; the warning after a failed
      // transfer is shown regardless.
      if (!quiet) {
        const std::string path = name ? name : "";
        const size_t split = path.find_last_of("/\\");
        // The folder keeps its trailing slash: "saves/slot.bin" splits into "saves/" and
        // "slot.bin", and a bare name gets an empty folder.
        const std::string folder = split == std::string::npos ? std::string() : path.substr(0, split + 1);
        const std::string file = split == std::string::npos ? path : path.substr(split + 1);
        AddUserFileError(RString(folder.c_str()), RString(file.c_str()), RString());
      }
      // Returns before the interface, the mission state or the namespace is touched, so an
      // unreadable file leaves the running mission in place.
      return UnreadableSaveResult;
    }
    if (_inGameUI) _inGameUI->ForgetTransientState();
    OnMissionStarted(false);
    // Made after OnMissionStarted, so it takes the mission namespace as that call leaves it.
    MissionNamespaceScope missionScope(_missionNamespace);
    LogDebugLine("Load: Total allocated after ar.LoadBin: %d MB", AllocatedMB());

    ar.SetPass(1);
    Progress *progress = CurrentProgress();
    Ref<Progress> ownProgress;
    // A progress is started only when none is current and a text was given. Only this own one is
    // finished at the end; a caller's is left for the caller to finish.
    if (!progress && progressText && GEngine) {
      ownProgress = StartProgress(false, LocalizeStringByName(progressText));
      progress = ownProgress.GetRef();
    }
    if (GLandscape) {
      RString worldName;
      // The world name is read ahead of the transfer to estimate the work. The size of the world
      // file is added only if the name differs, ignoring case, from the current world's.
      if (ar.Serialize("worldName", worldName, 1, RString()) == LSOK && !worldName.IsEmpty() &&
          stricmp(worldName.Data(), GetCurrentWorldName().Data() ? GetCurrentWorldName().Data() : "") != 0) {
        if (progress) progress->AddTotal(WorldFileSize(worldName));
      }
      // A name missing from the archive must not count as an error of the load itself.
      ar.CancelError();
    }
    if (progress) progress->AddTotal(SavedEntityProgress(ar));

    World *previous = GWorld;
    GWorld = this;
    LSError error = Serialize(ar);
    // The second pass runs only after a clean first one, with the ambient life rebuilt in between.
    // A failure in either pass reaches the same handling below.
    if (error == LSOK) {
      ar.SetPass(2);
      RebuildAmbientLife(*this);
      error = Serialize(ar);
    }
    GWorld = previous;
    // Missing addons are returned to the caller without a log line or a warning.
    if (error != LSOK && error != MissingAddonsError) {
      LogReportLine("Error '%s' at '%s'.", LSErrorText(error), ArchiveErrorContext().Data());
      ShowWarningMessage("Cannot load '%s'.", name ? name : "");
    }
    result = error;
    LogDebugLine("Load: Total allocated after World::Serialize: %d MB", AllocatedMB());
    if (ownProgress) ownProgress->Finish();
  }
  LogDebugLine("Total allocated after ~ParamArchive: %d MB", AllocatedMB());
  MemoryCleanUp();
  LogDebugLine("Total allocated after MemoryCleanUp: %d MB", AllocatedMB());
  if (!CheckObjectIdsUnique()) LogDebugLine("Duplicate ObjectIds Detected!");
  return result;
}

bool World::SaveGameType(int type) {
  // Cleared before the slot is checked, so it changes even when the slot number is refused.
  _lastSimulationEnabled = false;
  if (!ValidSlot(type)) {
    LogReportLine("%s(%d) : %s", SourceFile, SaveGameTypeLine, BadSlotMessage);
    return false;
  }
  LogDebugLine("<ignore>");
  bool result = false;
  {
    Ref<ProgressDisplay> display(
        new ProgressDisplay(RString(SaveProgressResource), LocalizeStringByName(SlotSavingTexts[type])));
    Ref<Progress> progress = StartProgress(false, display.GetRef(), SaveProgressDelayMs);
    const RString file = GetSaveGameFile(type);
    // Without a file name nothing is written, and the result stays false.
    if (!file.IsEmpty()) {
      // The network layer is told before the file is written, so it hears of saves that then fail
      // too.
      NetworkManager::GetInstance().OnSaveGame(type);
      result = SaveGame(file.Data());
    }
    if (progress) progress->Finish();
  }
  LogDebugLine("</ignore>");
  // Called after success and failure alike, once the progress is finished, but not for an invalid
  // slot.
  if (GEngine) GEngine->OnSaveFinished();
  return result;
}

int World::LoadGameType(int type, bool quiet) {
  if (!ValidSlot(type)) {
    LogReportLine("%s(%d) : %s", SourceFile, LoadGameTypeLine, BadSlotMessage);
    return NoSaveResult;
  }
  // NoSaveResult covers an invalid slot, a missing save folder and a missing file; other values
  // come from LoadGame.
  int result = NoSaveResult;
  LogDebugLine("<ignore>");
  const RString file = GetSaveGameFile(type);
  if (!file.IsEmpty() && Platform::FileExists(file.Data())) {
    NetworkManager::GetInstance().OnLoadGameStarted();
    Ref<Progress> progress = StartProgress(false, LocalizeStringByName(LoadProgressText));
    result = LoadGame(file.Data(), LoadProgressText, quiet);
    if (progress) progress->Finish();
    if (result == LSOK) LogDebugLine("Game LOADED from Save.");
  }
  LogDebugLine("</ignore>");
  return result;
}

bool World::SaveCrash() {
  Ref<Progress> progress = StartProgress(false, LocalizeStringByName(CrashText));
  const RString name = RString(CrashSaveName) + GetSaveGameExtension();
  const bool result = SaveGame(name.Data());
  if (progress) progress->Finish();
  return result;
}

bool World::SaveGameExists(int type) const {
  if (!ValidSlot(type)) {
    LogReportLine("%s(%d) : %s", SourceFile, SaveGameTypeLine, BadSlotMessage);
    return false;
  }
  const RString file = GetSaveGameFile(type);
  return !file.IsEmpty() && Platform::FileExists(file.Data());
}

bool World::DeleteSaveGame(int type) {
  if (!ValidSlot(type)) {
    LogReportLine("%s(%d) : %s", SourceFile, SaveGameTypeLine, BadSlotMessage);
    return false;
  }
  const RString file = GetSaveGameFile(type);
  if (file.IsEmpty()) return false;
  NetworkManager &network = NetworkManager::GetInstance();
  network.OnDeleteSaveGame(type);
  // The session's own copy is removed first, and a failure to do so is ignored; the result speaks
  // for the slot file alone.
  const RString session = network.GetSessionSaveFileName(type);
  if (!session.IsEmpty()) (void)Platform::DeleteFile(session.Data());
  // False is returned when the slot file was not there, even if the session file has just been
  // deleted.
  if (!Platform::FileExists(file.Data())) return false;
  return Platform::DeleteFile(file.Data());
}

int World::LoadText(const char *name) {
  LogReportLine("%s(%d) : %s", SourceFile, TextLoadLine, "Text load obsolete");
  ParamArchiveLoad ar;
  // Only the text form is tried, and an unreadable file is reported by the result alone, with no
  // message to the user.
  if (!name || !Platform::FileExists(name) || !ar.Load(name, false)) return UnreadableSaveResult;
  MissionNamespaceScope missionScope(_missionNamespace);
  World *previous = GWorld;
  GWorld = this;
  ar.SetPass(1);
  LSError error = Serialize(ar);
  // The same two passes as LoadGame, but without progress, interface reset, mission start or
  // memory clean-up.
  if (error == LSOK) {
    ar.SetPass(2);
    RebuildAmbientLife(*this);
    error = Serialize(ar);
  }
  GWorld = previous;
  return error;
}

int World::SaveText(const char *name) {
  LogReportLine("%s(%d) : %s", SourceFile, TextSaveLine, "Text save obsolete");
  ParamArchiveSave ar(SaveVersion);
  World *previous = GWorld;
  GWorld = this;
  const LSError error = Serialize(ar);
  GWorld = previous;
  if (error != LSOK) return error;
  // A failed write has its own result, so the caller can tell it from a transfer error returned
  // above.
  return ar.Save(name, false) ? LSOK : TextSaveFailed;
}
