#pragma once
// Folder listings kept for the case-blind matching of paths (paths.hpp).
//
// A name that does not exist as written is matched against the listing of
// its folder. A run that looks up many such names (a walk that checks that
// files named in lists are still missing) would read the same folders again
// and again; while a KeptFolderListings object lives, each listing read is
// kept, with its names folded to lower case once, and answers later lookups
// in that folder, "no such name" included; a walk's own listing of the
// folder (ListFolderNames) is taken from it too. Names already resolved, and
// the status of names already asked for, are remembered as well.
//
// A kept listing stays true to the disk: every change that this layer makes
// (a file created, written, removed or renamed, a folder made, a program run)
// marks all kept listings for a check and forgets what was remembered by
// name, and a listing whose
// folder has changed since it was read (its modification time or identity
// differ) is read again. A folder changed so recently that its time cannot
// tell a later change apart is read again at each check.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Es/Platform/files.hpp"

namespace Platform {

// Keeps folder listings while at least one object lives; the last one to go
// drops them.
class KeptFolderListings {
public:
  KeptFolderListings();
  ~KeptFolderListings();
  KeptFolderListings(const KeptFolderListings &) = delete;
  KeptFolderListings &operator=(const KeptFolderListings &) = delete;
};

// ---- used inside the platform layer --------------------------------------

// Whether listings are being kept.
bool KeepsFolderListings();

// Called wherever the layer changes the entries of a folder or a file's
// status, or runs another program that may: every kept listing is checked
// before its next use, and what was remembered by name is forgotten.
void NoteFileChange();
// How many changes were noted so far.
uint64_t FileChanges();

// The answer of a kept listing for one component in a folder (a host path as
// ResolvePath builds it: "" for the working folder).
enum class ListedName {
  NotKept, // no listing of the folder is kept (or listings are not kept)
  Exact,   // the component is an entry as written
  Other,   // an entry equals it ignoring case: match holds the first such
  None,    // no entry equals it, even ignoring case
};
// The folder's listing is read and kept when readIfMissing and it is not kept
// yet (and listings are being kept).
ListedName LookUpKeptListing(std::string_view folder, std::string_view component, std::string &match,
                             bool readIfMissing);

// The entries of a folder (a host path as ResolvePath gives it) whose names
// match the wildcard filter, from its kept listing (read and kept when
// missing), in the order of ListFolderNames: names, and isFolder where the
// listing tells the kind; the positions of entries whose kind it does not
// tell (a link, an unknown type) go to unknownKinds for the caller to stat.
// False when listings are not kept or the folder cannot be read.
bool ListKeptFolder(const std::string &folder, std::string_view filter, std::vector<FolderEntry> &entries,
                    std::vector<size_t> &unknownKinds);

// True when the kept listing of the host path's folder shows that nothing of
// that name exists there, in any case; false when it does not know.
bool KnownMissing(std::string_view hostPath);

// The remembered result of ResolvePath for a host path that did not exist as
// written; false when none is remembered. A result is remembered only when no
// change was noted since changes (FolderChanges) was taken before resolving.
bool RecallResolved(const std::string &hostPath, std::string &resolved);
void RememberResolved(const std::string &hostPath, const std::string &resolved, uint64_t changes);

// The remembered answer of GetFileInfo for a name as it was asked (info, or
// the error code of a failure in code); false when none is remembered.
bool RecallFileInfo(std::string_view name, FileInfo &info, uint32_t &code);
// Remembers an answer (info null for a failure with the error code) when no
// change was noted since changes was taken before asking.
void RememberFileInfo(std::string_view name, const FileInfo *info, uint32_t code, uint64_t changes);

} // namespace Platform
