/*
 * Supplies helpers that menu code calls independently of each other: ordering files by time,
 * dropping read handles, sensitivity names, bounded formatting, the continue box and localized
 * pages. The two sensitivity lookups share one name table, so both directions agree. File lookups
 * go through the platform layer for times and through the bank-aware stream for pages.
 */
#include "lib/Ui/menuHelpers.hpp"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "El/Enum/enumNames.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/qbank.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace {

// The last write time of a regular file; false when it cannot be read.
bool SaveFileWriteTime(const RString &path, uint64_t &time) {
  Platform::FileInfo info;
  // A folder is not a regular file, so it counts as unreadable and sorts last. The output is
  // written only on success.
  if (path.IsEmpty() || !Platform::GetFileInfo(path.Data(), info) || !info.isRegular) return false;
  time = info.times.lastWrite;
  return true;
}

} // namespace

int CompareFilesByTime(int a, int b, const AutoArray<RString> &paths) {
  uint64_t timeA = 0, timeB = 0;
  const bool knownA = SaveFileWriteTime(paths[a], timeA), knownB = SaveFileWriteTime(paths[b], timeB);
  // Files that differ in readability are settled before the times are compared, since an unread
  // time is still 0 and would otherwise look like the oldest.
  if (knownA != knownB) return knownA ? -1 : 1;
  if (knownA && timeA != timeB) return timeA < timeB ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

bool FlushFileHandleCallback(const RString &folder, const Platform::FolderEntry &entry, void *) {
  // The parts are joined without adding a separator. A null folder text becomes "", as a
  // std::string must not be built from null.
  const std::string path = std::string(folder.Data() ? folder.Data() : "") + entry.name;
  (void)GFileFunctions->FlushReadHandle(path.c_str());
  return false;
}

namespace {
const EnumNameEntry *MenuSensitivityNames() {
  // The entry with the empty name ends the loop in FindSensitivityName and must stay last.
  static const EnumNameEntry names[] = {{0, "Low"}, {1, "Medium"}, {2, "High"}, {-1, ""}};
  return names;
}
} // namespace

int32_t GetSensitivityValue(const char *name) { return GetEnumValue(MenuSensitivityNames(), name); }

void FormatBuffer(char (&buffer)[FormatBufferSize], const char *format, ...) {
  buffer[FormatBufferSize - 1] = 0;
  va_list args;
  va_start(args, format);
  const int written = vsnprintf(buffer, FormatBufferSize, format, args);
  va_end(args);
  // A negative result means that formatting failed and the contents cannot be relied on, so the
  // text becomes empty. Text that is too long is cut to 511 characters instead.
  if (written < 0) buffer[0] = 0;
}

RString FindSensitivityName(int32_t value) {
  for (const EnumNameEntry *entry = MenuSensitivityNames(); entry->name.GetLength() > 0; ++entry)
    if (entry->value == value) return RString(entry->name.Data());
  return RString("");
}

Ref<MsgBox> CreateContinueMsgBox(const RString &text) {
  MsgBoxButton button;
  button.text = LocalizeStringByName("STR_DISP_CONTINUE");
  button.key = MsgBoxButton::PadKeyA;
  return Ref<MsgBox>(new MsgBox(nullptr, 1, text, -1, false, &button));
}

RString FindLocalizedHtml(const RString &base) {
  const std::string text = base.Data() ? base.Data() : "";
  // Base "intro" with language "English" tries "intro.English.html" first, then "intro.html".
  const std::string localized = text + "." + (GLanguage.Data() ? GLanguage.Data() : "") + ".html";
  if (QIFStreamB::FileExist(localized.c_str())) return RString(localized.c_str());
  const std::string plain = text + ".html";
  if (QIFStreamB::FileExist(plain.c_str())) return RString(plain.c_str());
  return RString();
}
