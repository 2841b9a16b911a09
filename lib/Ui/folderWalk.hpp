#pragma once
// Walks, deletions and copies of the user's folders (profiles, saves,
// custom missions). Names are data names with '\' as separator; a folder
// name given ends with '\' or not. No walk follows a symbolic link: a
// linked folder is neither entered nor copied, and a deletion removes the
// link itself, so nothing outside the folder is touched and no walk loops.

#include <functional>

#include "Es/Strings/rString.hpp"

// An entry of a folder: the folder (ending with '\', empty for the working
// folder), the name and whether it is a folder.
struct FolderItem {
  RString folder, name;
  bool isFolder = false;
};
// Answers true to stop the walk.
using FolderItemAction = std::function<bool(const FolderItem &)>;
using FolderItemTest = std::function<bool(const FolderItem &)>;

// Each entry of the folder (no links) that is a folder or passes the test
// goes to the action; true as soon as an action answers true.
bool ForEachFileInFolder(const RString &folder, const FolderItemTest &test, const FolderItemAction &action);
// The files below the folder whose names match the pattern (wildcards,
// ASCII letters without case) go to the action; subfolders are entered;
// true as soon as an action answers true.
bool ForEachFileRecursive(const RString &folder, const char *pattern, const FolderItemAction &action);
// Deletes every file, link and subfolder of the folder (read-only files
// too), going on after failures; with removeSelf then the folder itself.
// False when any deletion failed, and at once for an empty path.
bool DeleteDirectory(const RString &path, bool removeSelf);
// Copies the files and subfolders of the source into the destination
// (created when missing). A destination inside the source is refused and
// nothing is copied (false); false too when a copy failed.
bool CopyDirectory(const RString &destination, const RString &source);
