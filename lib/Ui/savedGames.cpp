#include "lib/Ui/savedGames.hpp"

#include <cstdint>
#include <string>

#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"

namespace savedgames {

// Source position of the check of the kind.
constexpr const char *SavedGamesSourceFile = "lib/displayUI";
constexpr int KindLine = 1583;

constexpr const char *KindNames[SaveKindCount] = {"autosave.", "save.",  "continue.", "save2.",
                                                  "save3.",    "save4.", "save5.",    "save6."};
// The kinds a resume chooses among, after the continue save.
constexpr int ResumeOrder[] = {0, 1, 3, 4, 5, 6, 7};

std::string SavedGamesText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The last write time of a regular file; false when it cannot be read.
bool WriteTimeOf(const std::string &path, uint64_t &time) {
  Platform::FileInfo info;
  if (!Platform::GetFileInfo(path, info) || !info.isRegular) return false;
  time = info.times.lastWrite;
  return true;
}

} // namespace savedgames

using namespace savedgames;

RString GetSaveKindName(int kind) {
  if (kind < 0 || kind >= SaveKindCount) {
    FailedCheck(SavedGamesSourceFile, KindLine, "Save game type");
    return RString();
  }
  return RString((std::string(KindNames[kind]) + SavedGamesText(GetSaveGameExtension())).c_str());
}

RString GetSaveFileName(int kind) { return GetSaveKindName(kind); }

int FindResumeSave(const RString &folder) {
  const std::string base = SavedGamesText(folder);
  if (QIFStreamB::FileExist((base + SavedGamesText(GetSaveKindName(ContinueSaveKind))).c_str()))
    return ContinueSaveKind;
  int found = -1;
  uint64_t newest = 0;
  for (int kind : ResumeOrder) {
    uint64_t time = 0;
    if (!WriteTimeOf(base + SavedGamesText(GetSaveKindName(kind)), time)) continue;
    // Strictly newer wins: equal times keep the earlier kind.
    if (found < 0 || time > newest) found = kind, newest = time;
  }
  return found;
}

bool DeleteSaveGames() {
  const std::string folder = SavedGamesText(GetSaveDirectory());
  // An empty folder would make the names below names in the current folder.
  if (folder.empty()) return true;
  const std::string extension = SavedGamesText(GetSaveGameExtension());
  bool deleted = true;
  // Anything of the name on disk must go: a folder in the way of a save
  // cannot be deleted and makes the answer false.
  auto remove = [&](const std::string &name) {
    const std::string path = folder + name;
    if (Platform::PathExists(path)) deleted = DeleteDataFile(path.c_str()) && deleted;
  };
  for (const char *prefix : {"", "mp"})
    for (const char *kind : KindNames) remove(prefix + std::string(kind) + extension);
  for (const char *kind : KindNames) remove(std::string(kind) + "roles." + extension);
  remove("weapons.cfg");
  NetworkManager::GetInstance().ClearSaveType(-1);
  return deleted;
}

UserFileErrorMsg::UserFileErrorMsg(ControlsContainer *parent, const UserFileInfo &info, bool flag)
    : MsgBox(parent, 1, info.name, IDD, false), _info(info), _flag(flag) {}

UserFileErrorMsg *CreateUserFileErrorMsg(Display &display, const UserFileInfo &info, bool flag) {
  auto *box = new UserFileErrorMsg(&display, info, flag);
  display.SetMsgBox(box);
  return box;
}
