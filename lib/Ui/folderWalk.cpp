/*
 * Lists a folder's entries, then hands them to a callback, deletes them or copies them. All
 * operations take their entries from FolderWalkList, which marks links, and build names by adding
 * an entry's name to a prefix that already ends in a separator. Names stay in data form until a
 * Platform call needs a host path. Subfolders are handled by recursion, with the stop answer or
 * the success flag passed back up through the levels.
 */
#include "lib/Ui/folderWalk.hpp"

#include <string>
#include <vector>

#include "El/QStream/fileFunctions.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/wildcard.hpp"

namespace {

// Data() may be null, and a std::string must not be built from a null pointer, so null becomes the
// empty text.
std::string FolderWalkText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The folder name with one trailing '\' (empty stays empty).
std::string FolderWalkPrefix(const RString &folder) {
  std::string text = FolderWalkText(folder);
  // A closing '/' counts as a separator too: "a" becomes "a\", while "a\" and "a/" stay as they
  // are.
  if (!text.empty() && text.back() != '\\' && text.back() != '/') text += '\\';
  return text;
}

std::string FolderWalkLower(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

// The folder's entries; links are reported as such (never as folders).
struct FolderWalkEntry {
  std::string name;
  bool isFolder = false, isLink = false;
};
// The list is complete before the caller acts on its first entry, so deleting or creating entries
// does not disturb the enumeration. A folder that can't be listed gives an empty list, the same as
// an empty folder.
std::vector<FolderWalkEntry> FolderWalkList(const std::string &prefix) {
  std::vector<Platform::FolderEntry> listed;
  std::vector<FolderWalkEntry> entries;
  const std::string host = prefix.empty() ? std::string(".") : Platform::ToHostPath(prefix);
  if (!Platform::ListFolderNames(host, "*", listed)) return entries;
  for (const Platform::FolderEntry &item : listed) {
    FolderWalkEntry entry;
    entry.name = item.name;
    entry.isLink = Platform::IsSymbolicLink(Platform::ToHostPath(prefix + item.name));
    // The link test wins over what the listing says, so a link reported as a folder is still never
    // entered.
    entry.isFolder = !entry.isLink && item.isFolder;
    entries.push_back(entry);
  }
  return entries;
}

bool CopyDirectoryInto(const std::string &destination, const std::string &source) {
  bool ok = true;
  for (const FolderWalkEntry &entry : FolderWalkList(source)) {
    if (entry.isLink) continue;
    const std::string from = source + entry.name, to = destination + entry.name;
    if (entry.isFolder) {
      if (!Platform::CreateFolders(Platform::ToHostPath(to))) {
        ok = false;
        continue;
      }
      // The recursive call stands left of && so that it runs even after an earlier failure;
      // swapped, one failed file would skip the remaining subfolders.
      ok = CopyDirectoryInto(to + '\\', from + '\\') && ok;
    } else {
      GFileFunctions->CopyFile(from.c_str(), to.c_str());
      ok = Platform::FileExists(Platform::ToHostPath(to)) && ok;
    }
  }
  return ok;
}

} // namespace

bool ForEachFileInFolder(const RString &folder, const FolderItemTest &test, const FolderItemAction &action) {
  const std::string prefix = FolderWalkPrefix(folder);
  for (const FolderWalkEntry &entry : FolderWalkList(prefix)) {
    if (entry.isLink) continue;
    FolderItem item;
    item.folder = RString(prefix.c_str());
    item.name = RString(entry.name.c_str());
    item.isFolder = entry.isFolder;
    // Folders bypass the test, otherwise a pattern such as "*.txt" would keep ForEachFileRecursive
    // from entering them. An empty test lets every file through.
    if (!item.isFolder && test && !test(item)) continue;
    if (action(item)) return true;
  }
  return false;
}

bool ForEachFileRecursive(const RString &folder, const char *pattern, const FolderItemAction &action) {
  const std::string lowerPattern = FolderWalkLower(pattern ? pattern : "*");
  const auto matches = [&](const FolderItem &item) {
    return WildcardMatchName(FolderWalkLower(FolderWalkText(item.name)), lowerPattern);
  };
  return ForEachFileInFolder(folder, matches, [&](const FolderItem &item) {
    if (!item.isFolder) return action(item);
    // item.folder already ends with a separator: "a\" and "b" give "a\b\".
    const std::string sub = FolderWalkText(item.folder) + FolderWalkText(item.name) + '\\';
    // A true answer ends the loop at each level above, so one action stops the whole walk.
    return ForEachFileRecursive(RString(sub.c_str()), pattern, action);
  });
}

bool DeleteDirectory(const RString &path, bool removeSelf) {
  // An empty path would give an empty prefix, which FolderWalkList reads as the working folder,
  // and its contents would be deleted.
  if (path.GetLength() == 0) return false;
  const std::string prefix = FolderWalkPrefix(path);
  bool ok = true;
  for (const FolderWalkEntry &entry : FolderWalkList(prefix)) {
    const std::string name = prefix + entry.name;
    if (entry.isLink) ok = Platform::DeleteFile(Platform::ToHostPath(name)) && ok;
    else if (entry.isFolder) ok = DeleteDirectory(RString(name.c_str()), true) && ok;
    else ok = DeleteDataFile(name.c_str()) && ok;
  }
  // The folder itself comes last, after its contents, and is tried even when some of them could
  // not be deleted.
  if (removeSelf) ok = Platform::DeleteFolder(Platform::ToHostPath(prefix)) && ok;
  return ok;
}

bool CopyDirectory(const RString &destination, const RString &source) {
  const std::string to = FolderWalkPrefix(destination), from = FolderWalkPrefix(source);
  if (to.empty() || from.empty()) return false;
  const std::string fromHost = Platform::CanonicalHostPath(Platform::ToHostPath(from));
  const std::string toHost = Platform::CanonicalHostPath(Platform::ToHostPath(to));
  // Both paths are made canonical first so that different spellings of one folder compare alike.
  // The test must precede CreateFolders, so a refused copy leaves no new folder; without it the
  // copy could keep entering its own output.
  if (Platform::IsInsideHostFolder(toHost, fromHost)) return false;
  if (!Platform::CreateFolders(Platform::ToHostPath(to))) return false;
  return CopyDirectoryInto(to, from);
}
