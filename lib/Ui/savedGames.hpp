#pragma once
// Saved games of the current mission or campaign: the file names of the
// eight save kinds, the save a mission resumes, deleting every save of the
// save folder when a mission or campaign starts afresh, and the message
// box that reports a user file that could not be loaded.
//
// Kinds: 0 "autosave.", 1 "save.", 2 "continue.", 3 "save2." ... 7
// "save6.", each followed by the extension "qls". A multiplayer save has
// "mp" before the kind's name, and the server keeps a roles file beside
// each save (the kind's name, "roles." and the extension).
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Ui/uiDisplays.hpp"

constexpr int SaveKindCount = 8;
// The kind that a mission leaves as its continue save.
constexpr int ContinueSaveKind = 2;

// The kind's name with the extension; any other kind is reported as the
// failed check "Save game type" and gives empty.
RString GetSaveKindName(int kind);
// The file name of the kind's save (GetSaveKindName).
RString GetSaveFileName(int kind);
// The kind a mission in the folder (ending in '\') resumes: 2 when its
// continue save exists; else of the kinds 0, 1, 3, 4, 5, 6, 7 that exist,
// the one whose file is strictly newer than those before it in that order
// (equal times keep the earlier kind); -1 when there is none.
int FindResumeSave(const RString &folder);
// Whether the format asks for at most five integers (%d, %i) and nothing
// else: the month, day, year, hour and minute of a save's time.
bool IsSaveTimeFormat(const char *format);
// The format (a text of a string table) filled with the local date and
// time of the file's last write: month, day, year, hour and minute. The
// format as it stands when it asks for anything but at most five integers
// or the time cannot be read.
RString FormatResumeSaveTime(const RString &format, const RString &file);
// Deletes in the save folder every kind's save without and with the prefix
// "mp", every kind's roles file and "weapons.cfg", then tells the network
// manager that no save kind is current (ClearSaveType with -1). True when
// every file was absent or deleted; a file that cannot be deleted makes it
// false and the others are still deleted. Without a save folder nothing is
// deleted and the answer is true.
bool DeleteSaveGames();

// The file a user-file notice is about: its folder, its name and the text
// that names it to the user (the two joined).
struct UserFileInfo {
  RString folder, file, name;
};

// The message box (idd 231) that reports a user file that failed to load:
// "STR_LOAD_FAILED" with the file's display name. Button 1 ("remove", pad
// A; shown only when the file may be ignored) deletes the file and ends
// with 1; button 2 ("ignore" when it may be ignored, else "continue", pad
// B) ends with 2. A box without a parent then tells the world to go on
// with its pending user files (ignored for button 2).
class UserFileErrorMsg : public MsgBox {
public:
  static constexpr int32_t IDD = 231;
  UserFileErrorMsg(ControlsContainer *parent, const UserFileInfo &info, bool flag);
  void OnButtonClicked(int32_t idc) override;
  const UserFileInfo &GetInfo() const { return _info; }
  bool GetFlag() const { return _flag; }
  bool HasParent() const { return _hasParent; }

private:
  UserFileErrorMsg(ControlsContainer *parent, const UserFileInfo &info, bool flag, const MsgBoxButton &remove,
                   const MsgBoxButton &other);

  UserFileInfo _info;
  bool _flag;
  bool _hasParent;
};

// A UserFileErrorMsg on the display (replacing its message box).
UserFileErrorMsg *CreateUserFileErrorMsg(Display &display, const UserFileInfo &info, bool flag);
// A UserFileErrorMsg without a parent.
Ref<UserFileErrorMsg> CreateUserFileErrorMsg(const UserFileInfo &info, bool canIgnore);

// The box of a save that found no space: "STR_DISP_XBOX_MESSAGE_SAVING_NOT_SPACE"
// with "STR_DISP_CONTINUE" (button 1, pad A) and "STR_XBOX_HINT_FREE_SLOTS"
// (button 2, pad B), ending with the button's code; a parent shows it as
// its message box.
Ref<MsgBox> CreateSaveErrorMsg(ControlsContainer *parent);
// The same box without a parent.
Ref<MsgBox> CreateSaveErrorMsgBox();
