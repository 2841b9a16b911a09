#pragma once
// Small operations of the menu, profile and campaign code: the order of save
// files by time, dropping cached read handles during a folder walk, the
// controller sensitivity names and the continue box.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

class MsgBox;

// Sort comparison of two indexes into paths by the last write times of the
// files: the older file first, equal times by index; a file whose time
// cannot be read sorts after one whose time can, and two such files by
// index (so that the order stays a strict one). Negative when a comes first.
int CompareFilesByTime(int a, int b, const AutoArray<RString> &paths);

// For a folder walk: tells the file functions to drop their cached read
// handle of folder + the entry's name; always false, so the walk visits
// every entry. The folder ends with a separator.
bool FlushFileHandleCallback(const RString &folder, const Platform::FolderEntry &entry, void *context);

// The value of a controller sensitivity name ("Low" 0, "Medium" 1, "High"
// 2, compared without case); 0x80000000 for any other name.
int32_t GetSensitivityValue(const char *name);
// The name of a sensitivity value ("Low" 0, "Medium" 1, "High" 2); empty
// for any other value.
RString FindSensitivityName(int32_t value);
// The storage check the menus make before they write user data (profile
// edits, saves): the host reports no quota here, so it always passes.
class ControlsContainer;
inline bool CheckStorageSpace(ControlsContainer *display, const RString &name, int32_t size, bool flag) { return true; }
// Formats printf-style into a buffer of FormatBufferSize characters,
// writing at most FormatBufferSize - 1 and always terminating it.
constexpr int FormatBufferSize = 512;
void FormatBuffer(char (&buffer)[FormatBufferSize], const char *format, ...) ES_PRINTF_FORMAT(2, 3);

// A message box of no display (resource "RscMsgBox") showing the text, with
// one button labelled "STR_DISP_CONTINUE"; flags 1, idd -1.
Ref<MsgBox> CreateContinueMsgBox(const RString &text);

// The page of a base name (a data name): base + "." + the current language
// + ".html" when that file exists, else base + ".html" when that exists;
// empty for neither.
RString FindLocalizedHtml(const RString &base);

// Pass-throughs: the first argument unchanged.
inline float ToFloat(float x) { return x; }
template <class T, class... Rest> T ReturnFirst(T first, Rest &&...) { return first; }
