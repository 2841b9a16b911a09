/*
 * Names the save files of a mission or campaign, picks the one to resume, clears them all for a
 * fresh start and builds the message boxes for failed loads and saves. File names come from one
 * table indexed by kind, joined with the save extension, and both the search and the deletion walk
 * that table. Folders are joined to names without adding a separator, so a folder must already end
 * in one. A load-failure box either belongs to a parent or stands alone, and a box that stands
 * alone resumes the world's pending user files when it closes.
 */
#include "lib/Ui/savedGames.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/qbank.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/World/world.hpp"

namespace savedgames {

// Source position of the check of the kind.
constexpr const char *SavesSourceFile = "lib/displayUI";
constexpr int SavesKindLine = 1583;

// The index is the kind, so the order must stay in step with ContinueSaveKind and
// SavesResumeOrder. Each name ends in a dot because the extension is appended directly.
constexpr const char *SavesKindNames[SaveKindCount] = {"autosave.", "save.",  "continue.", "save2.",
                                                  "save3.",    "save4.", "save5.",    "save6."};
// The kinds a resume chooses among, after the continue save.
constexpr int SavesResumeOrder[] = {0, 1, 3, 4, 5, 6, 7};

// An RString may hold a null pointer, from which a std::string must not be built.
std::string SavesText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The last write time of a regular file; false when it cannot be read.
bool SavesWriteTimeOf(const std::string &path, uint64_t &time) {
  Platform::FileInfo info;
  // A folder that bears a save's name is no candidate for resuming.
  if (!Platform::GetFileInfo(path, info) || !info.isRegular) return false;
  time = info.times.lastWrite;
  return true;
}

} // namespace savedgames

using namespace savedgames;

// The texts of the buttons may come from a string table: a time text is
// filled with five integers only when it asks for at most five integers.
bool IsSaveTimeFormat(const char *format) {
  char letters[5];
  const int used = FormatConversions(format ? format : "", letters, 5);
  // Must come before the scan below, which would otherwise read past the five letters. A text with
  // no conversions passes, while "%d %s" fails on its second letter.
  if (used < 0 || used > 5) return false;
  return std::all_of(letters, letters + used, [](char c) { return c == 'd' || c == 'i'; });
}

RString GetSaveKindName(int kind) {
  if (kind < 0 || kind >= SaveKindCount) {
    FailedCheck(SavesSourceFile, SavesKindLine, "Save game type");
    return RString();
  }
  return RString((std::string(SavesKindNames[kind]) + SavesText(GetSaveGameExtension())).c_str());
}

RString FormatResumeSaveTime(const RString &format, const RString &file) {
  const char *text = format.Data() ? format.Data() : "";
  Platform::FileInfo info;
  Platform::CalendarTime local{};
  // The format is checked first, because a conversion such as %s would take one of the integers
  // below for a pointer.
  if (!IsSaveTimeFormat(text) || !Platform::GetFileInfo(SavesText(file), info) ||
      !Platform::FileTimeToLocalCalendar(info.times.lastWrite, local))
    return format;
  return FormatString(text, local.month, local.day, local.year, local.hour, local.minute);
}

RString GetSaveFileName(int kind) { return GetSaveKindName(kind); }

int FindResumeSave(const RString &folder) {
  const std::string base = SavesText(folder);
  // The continue save wins by existing at all; its time is not compared with the others.
  if (QIFStreamB::FileExist((base + SavesText(GetSaveKindName(ContinueSaveKind))).c_str())) return ContinueSaveKind;
  int found = -1;
  uint64_t newest = 0;
  // With times 100 for kind 0 and 300 for kinds 1 and 4, kind 1 is found. The test of found lets
  // the first existing save in even when its time is 0.
  for (int kind : SavesResumeOrder) {
    uint64_t time = 0;
    if (!SavesWriteTimeOf(base + SavesText(GetSaveKindName(kind)), time)) continue;
    // Strictly newer wins: equal times keep the earlier kind.
    if (found < 0 || time > newest) found = kind, newest = time;
  }
  return found;
}

bool DeleteSaveGames() {
  const std::string folder = SavesText(GetSaveDirectory());
  // An empty folder would make the names below names in the current folder.
  if (folder.empty()) return true;
  const std::string extension = SavesText(GetSaveGameExtension());
  bool deleted = true;
  // Anything of the name on disk must go: a folder in the way of a save
  // cannot be deleted and makes the answer false.
  auto remove = [&](const std::string &name) {
    const std::string path = folder + name;
    // The deletion stands before the && so that it is still tried after an earlier one has failed.
    if (Platform::PathExists(path)) deleted = DeleteDataFile(path.c_str()) && deleted;
  };
  for (const char *prefix : {"", "mp"})
    for (const char *kind : SavesKindNames) remove(prefix + std::string(kind) + extension);
  for (const char *kind : SavesKindNames) remove(std::string(kind) + "roles." + extension);
  remove("weapons.cfg");
  // Reached even when some file could not be deleted, but not when the folder is empty.
  NetworkManager::GetInstance().ClearSaveType(-1);
  return deleted;
}

namespace {

MsgBoxButton PadButton(const char *key, int32_t pad) { return MsgBoxButton{LocalizeStringByName(key), pad}; }

} // namespace

// Delegates so that both buttons already exist as objects when the private constructor hands their
// addresses to MsgBox, the base, which is built before the members.
UserFileErrorMsg::UserFileErrorMsg(ControlsContainer *parent, const UserFileInfo &info, bool flag)
    : UserFileErrorMsg(parent, info, flag, PadButton("STR_XBOX_HINT_REMOVE", MsgBoxButton::PadKeyA),
                       PadButton(flag ? "STR_XBOX_HINT_IGNORE" : "STR_DISP_CONTINUE", MsgBoxButton::PadKeyB)) {}

UserFileErrorMsg::UserFileErrorMsg(ControlsContainer *parent, const UserFileInfo &info, bool flag,
                                   const MsgBoxButton &remove, const MsgBoxButton &other)
    : MsgBox(parent, flag ? 3 : 2, FormatLocalizedWithText("STR_LOAD_FAILED", info.name), IDD, false, &remove, &other),
      _info(info), _flag(flag), _hasParent(parent != nullptr) {}

void UserFileErrorMsg::OnButtonClicked(int32_t idc) {
  // Once an exit code is set, further clicks do nothing, so the file is not deleted twice and the
  // world is not continued twice.
  if (GetExitCode() >= 0) return;
  if (idc == 1 && (flags & 1)) {
    const std::string path = std::string(_info.folder.Data() ? _info.folder.Data() : "") +
                             (_info.file.Data() ? _info.file.Data() : "");
    (void)DeleteDataFile(Platform::ToHostPath(path).c_str());
    // The box ends with 1 whether or not the deletion succeeded.
    Exit(1);
  } else if (idc == 2 && (flags & 2)) {
    Exit(2);
  } else {
    return;
  }
  // Reached only after one of the two buttons was accepted; any other idc has returned above.
  if (!_hasParent && GWorld) GWorld->ContinueUserFiles(idc == 2);
}

UserFileErrorMsg *CreateUserFileErrorMsg(Display &display, const UserFileInfo &info, bool flag) {
  auto *box = new UserFileErrorMsg(&display, info, flag);
  display.SetMsgBox(box);
  return box;
}

Ref<UserFileErrorMsg> CreateUserFileErrorMsg(const UserFileInfo &info, bool canIgnore) {
  return Ref<UserFileErrorMsg>(new UserFileErrorMsg(nullptr, info, canIgnore));
}

Ref<MsgBox> CreateSaveErrorMsg(ControlsContainer *parent) {
  const MsgBoxButton ok = PadButton("STR_DISP_CONTINUE", MsgBoxButton::PadKeyA);
  const MsgBoxButton slots = PadButton("STR_XBOX_HINT_FREE_SLOTS", MsgBoxButton::PadKeyB);
  // The Ref holds the box before the parent sees it, so the box outlives the call whatever the
  // parent does with it.
  Ref<MsgBox> box(new MsgBox(parent, 3, LocalizeStringByName("STR_DISP_XBOX_MESSAGE_SAVING_NOT_SPACE"), -1, false,
                             &ok, &slots));
  if (parent) parent->SetMsgBox(box.GetRef());
  return box;
}

Ref<MsgBox> CreateSaveErrorMsgBox() { return CreateSaveErrorMsg(nullptr); }
