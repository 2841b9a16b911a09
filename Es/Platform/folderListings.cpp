#include "Es/Platform/folderListings.hpp"

#include "Es/Platform/paths.hpp"
#include "Es/Strings/crt.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace Platform {

namespace {

// What tells a folder's entries changed: its identity and modification time.
struct FolderStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t modified = 0; // ns since 1970
  bool operator==(const FolderStamp &) const = default;
};

struct ListedEntry {
  std::string folded; // lower case (ASCII letters only)
  std::string name;   // as stored
  unsigned char type; // the entry's kind as the folder's listing gave it (DT_*)
};

struct Listing {
  FolderStamp stamp;
  // False while the folder's time lies so close to when it was read that a
  // change right after would leave the time as it is.
  bool settled = false;
  // The change count at the last check against the disk.
  uint64_t checkedAt = 0;
  // Sorted by folded name, then by bytes: the first of equal folded names is
  // the one the matching takes.
  std::vector<ListedEntry> entries;
};

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// What GetFileInfo answered for a name.
struct KnownStatus {
  bool found = false;
  uint32_t code = 0;
  FileInfo info;
};

struct Kept {
  std::mutex lock;
  std::unordered_map<std::string, Listing, TextHash, std::equal_to<>> listings;
  // What was remembered by name, all taken at the change count rememberedAt.
  uint64_t rememberedAt = 0;
  std::unordered_map<std::string, std::string> resolved;
  std::unordered_map<std::string, KnownStatus, TextHash, std::equal_to<>> statuses;

  // Forgets what was remembered by name when anything changed since.
  void Refresh(uint64_t changes) {
    if (rememberedAt == changes) return;
    resolved.clear();
    statuses.clear();
    rememberedAt = changes;
  }
};

// What is remembered by name is forgotten whole once it reaches this many
// names, so that a walk over a very large tree keeps its memory bounded.
constexpr size_t MaxRemembered = 1u << 18;

std::atomic<int> GKeepers{0};
std::atomic<uint64_t> GChanges{0};

Kept &KeptState() {
  static Kept kept;
  return kept;
}

const char *HostFolderName(const std::string &folder) { return folder.empty() ? "." : folder.c_str(); }

// One key for each spelling of a folder below the working folder: "./x" is
// kept as "x", "." as "", so that names written either way share a listing.
std::string_view ListingKey(std::string_view folder) {
  while (folder.size() >= 2 && folder[0] == '.' && folder[1] == '/') folder.remove_prefix(2);
  if (folder == ".") folder = {};
  return folder;
}

bool StampFolder(const std::string &folder, FolderStamp &stamp) {
  struct statx sx;
  if (::statx(AT_FDCWD, HostFolderName(folder), 0, STATX_TYPE | STATX_INO | STATX_MTIME, &sx) != 0) return false;
  if (!S_ISDIR(sx.stx_mode)) return false;
  stamp.device = (uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  stamp.inode = sx.stx_ino;
  stamp.modified = int64_t(sx.stx_mtime.tv_sec) * 1000000000 + sx.stx_mtime.tv_nsec;
  return true;
}

int64_t CoarseNow() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// How long after a folder's time a change could still leave it unchanged: the
// coarse clock's tick, or the time's granularity on a file system that keeps
// whole seconds (a time without a fraction is taken for one).
int64_t ChangeMargin(int64_t modified) {
  constexpr int64_t Tick = 20000000;            // 20 ms
  constexpr int64_t WholeSeconds = 2000000000;  // 2 s
  return modified % 1000000000 == 0 ? WholeSeconds : Tick;
}

bool ReadListing(const std::string &folder, Listing &listing) {
  listing.checkedAt = GChanges.load();
  const int64_t start = CoarseNow();
  if (!StampFolder(folder, listing.stamp)) return false;
  DIR *dir = ::opendir(HostFolderName(folder));
  if (!dir) return false;
  listing.entries.clear();
  while (const dirent *entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    ListedEntry item;
    item.name.assign(name);
    item.folded = AsciiLowerCopy(name);
    item.type = entry->d_type;
    listing.entries.push_back(std::move(item));
  }
  ::closedir(dir);
  std::sort(listing.entries.begin(), listing.entries.end(), [](const ListedEntry &a, const ListedEntry &b) {
    return a.folded != b.folded ? a.folded < b.folded : a.name < b.name;
  });
  listing.settled = listing.stamp.modified + ChangeMargin(listing.stamp.modified) < start;
  return true;
}

// The kept listing of folder, checked against the disk when anything changed
// since its last check; read when missing and readIfMissing. Null when there
// is none. Called with the lock held.
const Listing *CurrentListing(Kept &kept, std::string_view hostFolder, bool readIfMissing) {
  const std::string_view key = ListingKey(hostFolder);
  auto it = kept.listings.find(key);
  if (it != kept.listings.end()) {
    Listing &listing = it->second;
    const uint64_t changes = GChanges.load();
    if (listing.checkedAt == changes) return &listing;
    FolderStamp now;
    if (listing.settled && StampFolder(it->first, now) && now == listing.stamp) {
      listing.checkedAt = changes;
      return &listing;
    }
    if (ReadListing(it->first, listing)) return &listing;
    kept.listings.erase(it);
    return nullptr;
  }
  if (!readIfMissing) return nullptr;
  std::string folder(key);
  Listing listing;
  if (!ReadListing(folder, listing)) return nullptr;
  return &kept.listings.emplace(std::move(folder), std::move(listing)).first->second;
}

ListedName Find(const Listing &listing, std::string_view component, std::string &match) {
  // Folded on the stack: most names are short.
  char buffer[256];
  std::string longName;
  std::string_view folded;
  if (component.size() <= sizeof buffer) {
    for (size_t i = 0; i < component.size(); ++i) buffer[i] = AsciiLower(component[i]);
    folded = std::string_view(buffer, component.size());
  } else {
    longName = AsciiLowerCopy(component);
    folded = longName;
  }
  auto first = std::lower_bound(listing.entries.begin(), listing.entries.end(), folded,
                                [](const ListedEntry &e, std::string_view key) { return e.folded < key; });
  if (first == listing.entries.end() || first->folded != folded) return ListedName::None;
  for (auto it = first; it != listing.entries.end() && it->folded == folded; ++it)
    if (it->name == component) return ListedName::Exact;
  match = first->name;
  return ListedName::Other;
}

} // namespace

KeptFolderListings::KeptFolderListings() { GKeepers.fetch_add(1); }

KeptFolderListings::~KeptFolderListings() {
  if (GKeepers.fetch_sub(1) != 1) return;
  Kept &kept = KeptState();
  std::lock_guard<std::mutex> guard(kept.lock);
  kept.listings.clear();
  kept.resolved.clear();
  kept.statuses.clear();
}

bool KeepsFolderListings() { return GKeepers.load(std::memory_order_relaxed) > 0; }

void NoteFileChange() { GChanges.fetch_add(1); }

bool ListKeptFolder(const std::string &folder, std::string_view filter, std::vector<FolderEntry> &entries,
                    std::vector<size_t> &unknownKinds) {
  if (!KeepsFolderListings()) return false;
  Kept &kept = KeptState();
  std::lock_guard<std::mutex> guard(kept.lock);
  const Listing *listing = CurrentListing(kept, folder, true);
  if (!listing) return false;
  entries.clear();
  unknownKinds.clear();
  entries.reserve(listing->entries.size());
  for (const ListedEntry &listed : listing->entries) {
    if (!MatchWildcard(filter, listed.name)) continue;
    FolderEntry item;
    item.name = listed.name;
    if (listed.type == DT_UNKNOWN || listed.type == DT_LNK) unknownKinds.push_back(entries.size());
    else item.isFolder = listed.type == DT_DIR;
    entries.push_back(std::move(item));
  }
  return true;
}

ListedName LookUpKeptListing(std::string_view folder, std::string_view component, std::string &match,
                             bool readIfMissing) {
  if (!KeepsFolderListings()) return ListedName::NotKept;
  Kept &kept = KeptState();
  std::lock_guard<std::mutex> guard(kept.lock);
  const Listing *listing = CurrentListing(kept, folder, readIfMissing);
  return listing ? Find(*listing, component, match) : ListedName::NotKept;
}

bool KnownMissing(std::string_view hostPath) {
  if (!KeepsFolderListings()) return false;
  const std::string_view name = HostFileName(hostPath);
  if (name.empty() || name == "." || name == "..") return false;
  std::string match;
  return LookUpKeptListing(HostParentFolder(hostPath), name, match, false) == ListedName::None;
}

bool RecallResolved(const std::string &hostPath, std::string &resolved) {
  if (!KeepsFolderListings()) return false;
  Kept &kept = KeptState();
  std::lock_guard<std::mutex> guard(kept.lock);
  kept.Refresh(GChanges.load());
  auto it = kept.resolved.find(hostPath);
  if (it == kept.resolved.end()) return false;
  resolved = it->second;
  return true;
}

void RememberResolved(const std::string &hostPath, const std::string &resolved, uint64_t changes) {
  if (!KeepsFolderListings()) return;
  Kept &kept = KeptState();
  std::lock_guard<std::mutex> guard(kept.lock);
  if (changes != GChanges.load()) return; // something changed while it was resolved
  kept.Refresh(changes);
  if (kept.resolved.size() >= MaxRemembered) kept.resolved.clear();
  kept.resolved.insert_or_assign(hostPath, resolved);
}

bool RecallFileInfo(std::string_view name, FileInfo &info, uint32_t &code) {
  if (!KeepsFolderListings()) return false;
  Kept &kept = KeptState();
  std::lock_guard<std::mutex> guard(kept.lock);
  kept.Refresh(GChanges.load());
  auto it = kept.statuses.find(name);
  if (it == kept.statuses.end()) return false;
  if (it->second.found) info = it->second.info;
  code = it->second.code;
  return true;
}

void RememberFileInfo(std::string_view name, const FileInfo *info, uint32_t code, uint64_t changes) {
  if (!KeepsFolderListings()) return;
  Kept &kept = KeptState();
  std::lock_guard<std::mutex> guard(kept.lock);
  if (changes != GChanges.load()) return;
  kept.Refresh(changes);
  if (kept.statuses.size() >= MaxRemembered) kept.statuses.clear();
  KnownStatus status;
  status.found = info != nullptr;
  status.code = info ? 0 : code;
  if (info) status.info = *info;
  kept.statuses.insert_or_assign(std::string(name), status);
}

uint64_t FileChanges() { return GChanges.load(); }

} // namespace Platform
