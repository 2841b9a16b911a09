/*
 * Brings data file names into one spelling and finds files through the mod folders. FindFileInMods
 * normalises the name, then ForEachMod hands the folders in turn to ProbeMod, which ends the visit
 * at the first path that QIFStreamB::FileExist accepts. The folder list is one string shared by
 * the whole program and split anew for each visit, so a change by SetModList or AddMod counts from
 * the next visit on.
 */
#include "El/QStream/dataFileNames.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

// ---- text buffer ---------------------------------------------------------------

TextBuffer256 &TextBuffer256::operator=(const char *text) {
  if (text == _text) return *this;
  size_t n = text ? strnlen(text, Size - 1) : 0;
  // memmove, because text may point into this same buffer, for instance at its own tail. A null
  // text arrives here with n = 0 and empties the buffer.
  std::memmove(_text, text, n);
  _text[n] = 0;
  return *this;
}

TextBuffer256 &TextBuffer256::operator+=(const char *text) {
  size_t length = std::strlen(_text);
  if (!text || length >= Size - 1) return *this;
  // With 250 characters held, 255 - 250 = 5 more are taken and the rest is dropped.
  size_t n = strnlen(text, Size - 1 - length);
  std::memcpy(_text + length, text, n);
  _text[length + n] = 0;
  return *this;
}

void TextBuffer256::Lower() { strlwr(_text); }

// ---- names ---------------------------------------------------------------------

RString NormalizeFileName(const RString &name, const char *defaultExtension) {
  const char *text = name.Data();
  if (!text || !*text) return RString();
  if (text[0] == '#') return name;
  if (text[0] == '\\') ++text;
  TextBuffer256 buffer;
  buffer = text;
  const char *last = std::strrchr(buffer.Data(), '\\');
  const char *component = last ? last + 1 : buffer.Data();
  // Only the last component counts, so a dot in a folder name does not pass for an extension:
  // "\Data.V2\Box" with ".p3d" becomes "data.v2\box.p3d".
  if (!std::strchr(component, '.')) buffer += defaultExtension;
  buffer.Lower();
  return RString(buffer.Data());
}

// ---- mod list --------------------------------------------------------------------

namespace {
RString &ModList() {
  static RString list("QJ");
  return list;
}

std::vector<RString> SplitList(const RString &list) {
  std::vector<RString> folders;
  const char *text = list.Data();
  if (!text || !*text) return folders;
  for (;;) {
    const char *end = std::strchr(text, ';');
    if (!end) {
      folders.emplace_back(text);
      break;
    }
    RString folder;
    folder.SetPart(text, static_cast<int>(end - text));
    folders.push_back(folder);
    text = end + 1;
  }
  return folders;
}
} // namespace

RString GetModList() { return ModList(); }
void SetModList(const RString &list) { ModList() = list; }

void AddMod(const RString &folder) {
  RString &list = ModList();
  if (list.IsEmpty()) list = folder;
  else list = list + RString(";") + folder;
}

bool ForEachMod(ModFunction function, void *context) {
  // The visit runs over its own vector of folders, so a function that changes the mod list does
  // not disturb it.
  for (const RString &folder : SplitList(ModList()))
    if (function(folder, context)) return true;
  return function(RString(), context);
}

bool ForEachModLastFirst(ModFunction function, void *context) {
  std::vector<RString> folders = SplitList(ModList());
  for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    if (function(*it, context)) return true;
  return function(RString(), context);
}

namespace {
struct FindInMods {
  RString name;
  RString found;
};

bool ProbeMod(const RString &folder, void *context) {
  auto *find = static_cast<FindInMods *>(context);
  RString path = folder + RString("\\") + find->name;
  // A bank whose prefix matches the path may hold the file.
  if (!QIFStreamB::FileExist(path)) return false;
  find->found = path;
  return true;
}
} // namespace

RString FindFileInMods(const RString &name, const char *defaultExtension) {
  RString normal = NormalizeFileName(name, defaultExtension);
  // Tests the name as it was given, since normalising has already removed the backslash.
  if (name.Data() && name.Data()[0] == '\\') return normal;
  FindInMods find{normal, RString()};
  if (ForEachMod(ProbeMod, &find)) return find.found;
  LogDebugLine("File %s not found in any mod", normal.Data());
  return normal;
}

// Cuts at the same ';' as LastModName: "a;b;c" gives "a;b" here and "c" there. Neither takes a
// null text, as strrchr reads it at once.
RString SplitModListLast(const char *text) {
  const char *last = std::strrchr(text, ';');
  if (!last) return RString(text);
  RString head;
  head.SetPart(text, static_cast<int>(last - text));
  return head;
}

const char *LastModName(const char *text) {
  const char *last = std::strrchr(text, ';');
  return last ? last + 1 : nullptr;
}
