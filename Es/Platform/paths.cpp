/*
 * Turns names with either separator and any letter case into host paths, and compares, splits and
 * checks such names. ToHostPath changes the text alone; ResolvePath builds on it and looks at the
 * disk for the spelling that exists, using remembered results and kept folder listings before it
 * reads a folder. AbsoluteHostPath works on text plus the current folder, while CanonicalHostPath
 * also follows links. The remaining functions work on text without touching the disk.
 */
#include "Es/Platform/paths.hpp"

#include "Es/Platform/files.hpp"
#include "Es/Platform/folderListings.hpp"

#include <climits>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "Es/Strings/crt.hpp"
#include "Es/Strings/wildcard.hpp"

namespace Platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool ExistsAsWritten(const std::string &hostPath) {
  struct stat st;
  // lstat does not follow links, so a link whose target is missing still counts as existing.
  return ::lstat(hostPath.c_str(), &st) == 0;
}

// The entry of folder equal to name ignoring case; empty when there is none.
std::string FindEntryNoCase(const std::string &folder, const std::string &name) {
  DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return std::string();
  std::string best;
  bool found = false;
  while (struct dirent *entry = ::readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (CompareNoCase(candidate, name) != 0) continue;
    // Several entries may differ in case alone. Taking the lowest in byte order makes the answer
    // independent of the order readdir gives: for "data", "DATA" wins over "Data".
    if (!found || candidate < std::string_view(best)) {
      best.assign(candidate);
      found = true;
    }
  }
  ::closedir(dir);
  return best;
}

std::string Join(const std::string &base, std::string_view component) {
  std::string out = base;
  if (!out.empty() && out.back() != '/') out += '/';
  out.append(component);
  return out;
}

} // namespace

bool IsHostAbsolute(std::string_view name) { return !name.empty() && name[0] == '/'; }

std::string ToHostPath(std::string_view name) {
  // Written in place: the result is never longer than the name.
  std::string out(name.size(), '\0');
  char *to = out.data();
  size_t i = 0;
  // A leading '/' makes the result absolute, but a leading '\' is dropped and leaves it relative:
  // "\a\\b\" becomes "a/b", "/a\\b" becomes "/a/b".
  if (IsHostAbsolute(name)) {
    *to++ = '/';
    i = 1;
  }
  while (i < name.size() && IsSeparator(name[i])) ++i;
  bool pendingSeparator = false;
  for (; i < name.size(); ++i) {
    const char c = name[i];
    if (IsSeparator(c)) {
      pendingSeparator = true;
      continue;
    }
    // A separator is written when a further character follows, which merges runs and drops a
    // trailing one.
    if (pendingSeparator) *to++ = '/';
    pendingSeparator = false;
    *to++ = c;
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

std::string ResolvePath(std::string_view name) {
  std::string host = ToHostPath(name);
  if (host.empty()) return host;
  std::string resolved;
  if (RecallResolved(host, resolved)) return resolved;
  // A kept listing of the folder, which exists as written, that has the name
  // as written or nothing like it answers without a call.
  if (KeepsFolderListings()) {
    const std::string_view entry = HostFileName(host);
    std::string match;
    if (!entry.empty() && entry != "." && entry != "..") {
      const ListedName listed = LookUpKeptListing(HostParentFolder(host), entry, match, false);
      if (listed == ListedName::Exact || listed == ListedName::None) return host;
    }
  }
  if (ExistsAsWritten(host)) return host;
  // Taken before the walk: a count taken afterwards would already include changes made while the
  // folders were being read.
  const uint64_t changes = FileChanges();

  // The walk replaces one component at a time by its spelling on disk. If the disk has "data" but
  // nothing like "Foo" in it, "Data/Foo/x.txt" becomes "data/Foo/x.txt", so a file about to be
  // created lands in the existing folder.
  std::string base = IsHostAbsolute(host) ? std::string("/") : std::string();
  bool matching = true;
  size_t pos = base.size();
  std::string match;
  while (pos < host.size()) {
    size_t end = host.find('/', pos);
    if (end == std::string::npos) end = host.size();
    std::string component = host.substr(pos, end - pos);
    pos = end + 1;
    if (matching && component != "." && component != "..") {
      // A kept listing answers; a component that exists as written needs no
      // listing read for it; a folder listed for a missing one is kept.
      ListedName listed = LookUpKeptListing(base, component, match, false);
      if (listed == ListedName::NotKept) {
        if (ExistsAsWritten(Join(base, component))) {
          listed = ListedName::Exact;
        } else {
          listed = LookUpKeptListing(base, component, match, true);
          if (listed == ListedName::NotKept) {
            match = FindEntryNoCase(base, component);
            listed = match.empty() ? ListedName::None : ListedName::Other;
          }
        }
      }
      if (listed == ListedName::None)
        matching = false; // nothing further down can exist
      else if (listed == ListedName::Other)
        component = match;
    }
    base = Join(base, component);
  }
  RememberResolved(host, base, changes);
  return base;
}

std::string AbsoluteHostPath(std::string_view hostPath) {
  if (hostPath.empty()) return std::string();
  std::string text = IsHostAbsolute(hostPath) ? std::string(hostPath) : CurrentFolder() + "/" + std::string(hostPath);
  std::vector<std::string> parts;
  size_t start = 0;
  // The <= lets the empty piece after a trailing '/' pass through harmlessly; start then moves
  // past the size and ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    if (part == "..") {
      // A ".." at the root has nothing to remove and is ignored. From "/home/w", "../a/./b/" gives
      // "/home/a/b". Links are not consulted, so ".." removes the component written before it.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string &part : parts) result += "/" + part;
  return result.empty() ? "/" : result;
}

bool IsInsideHostFolder(std::string_view path, std::string_view folder) {
  if (folder.empty()) return false;
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  if (folder == "/") return IsHostAbsolute(path);
  if (path.size() < folder.size() || path.substr(0, folder.size()) != folder) return false;
  // The character after the prefix must be a '/', or "/database/x" would count as inside "/data".
  // The test is on text alone, so ".." and links have to be resolved beforehand.
  return path.size() == folder.size() || path[folder.size()] == '/';
}

std::string CanonicalHostPath(std::string_view hostPath) {
  std::string absolute = AbsoluteHostPath(hostPath);
  if (absolute.empty()) return absolute;
  // The longest part that exists is resolved by the host; the rest is kept.
  std::string head = absolute;
  std::string tail;
  // Each failed round moves the last component from head to tail. If "/link" points to "/real" and
  // has no "new", "/link/new/x" is tried whole, then as "/link/new", then as "/link", which gives
  // "/real/new/x".
  for (;;) {
    char resolved[PATH_MAX];
    if (::realpath(head.c_str(), resolved)) {
      std::string result = resolved;
      // The tail starts with '/', so a root result is emptied first to avoid "//new".
      if (!tail.empty()) result = (result == "/" ? "" : result) + tail;
      return result;
    }
    size_t slash = head.rfind('/');
    if (slash == std::string::npos || head == "/") return absolute;
    tail = head.substr(slash) + tail;
    head = slash == 0 ? "/" : head.substr(0, slash);
  }
}

std::string HostParentFolder(std::string_view hostPath) {
  size_t slash = hostPath.find_last_of('/');
  // A bare name gives an empty parent, which stands for the current folder, as in FindEntryNoCase.
  if (slash == std::string_view::npos) return std::string();
  if (slash == 0) return std::string("/");
  return std::string(hostPath.substr(0, slash));
}

std::string_view HostFileName(std::string_view hostPath) {
  size_t slash = hostPath.find_last_of('/');
  return slash == std::string_view::npos ? hostPath : hostPath.substr(slash + 1);
}

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned values, so bytes above 127 sort after ASCII whether or not char is
    // signed.
    int ca = static_cast<unsigned char>(AsciiLower(a[i]));
    int cb = static_cast<unsigned char>(AsciiLower(b[i]));
    if (ca != cb) return ca - cb;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameSeparatedName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    // Different characters are accepted when both are separators: "a\b" equals "a/b", but "A/b"
    // does not, since case counts here.
    if ((a[i] != '/' && a[i] != '\\') || (b[i] != '/' && b[i] != '\\')) return false;
  }
  return true;
}

bool ListingLess(std::string_view a, std::string_view b) {
  int c = CompareNoCase(a, b);
  if (c != 0) return c < 0;
  // Names equal but for case fall back to byte order, so two different names are never equivalent
  // and a sorted listing has one fixed order.
  return a < b;
}

bool MatchWildcard(std::string_view pattern, std::string_view name) {
  // "*.*" is answered here so that it also matches names without a dot.
  if (pattern.empty() || pattern == "*" || pattern == "*.*") return true;
  return WildcardMatchName(name, pattern);
}

bool HasParentComponent(std::string_view name) {
  // Most names hold no ".." at all.
  bool pair = false;
  // A quick scan for two dots in a row; a name like "a..b" passes it and is then cleared by the
  // component check below.
  for (size_t at = name.find('.'); at != std::string_view::npos && !pair; at = name.find('.', at + 1))
    pair = at + 1 < name.size() && name[at + 1] == '.';
  if (!pair) return false;
  size_t start = 0;
  // Runs one step past the end, so the last component is checked as if a separator followed it.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      if (i - start == 2 && name[start] == '.' && name[start + 1] == '.') return true;
      start = i + 1;
    }
  }
  return false;
}

bool FullPathName(std::string_view name, std::string &out) {
  constexpr size_t MaxPath = 260;
  std::string text = AbsoluteHostPath(ToHostPath(name));
  // Accepts at most 259 characters, and leaves out unchanged on failure. An empty name fails too.
  if (text.empty() || text.size() >= MaxPath) return false;
  out = std::move(text);
  return true;
}

bool IsSafeDataName(const char *name) {
  if (!name) return false;
  if (name[0] == '/') return false;                     // host-absolute
  // Testing name[0] first keeps name[1] within the string when the name is empty. An empty name
  // passes all these checks.
  if (name[0] && name[1] == ':') return false;          // drive prefix
  if (name[0] == '\\' && name[1] == '\\') return false; // network name
  return !HasParentComponent(name);
}

bool IsRelativeDataName(const char *name) {
  // Stricter than IsSafeDataName: a single leading '\' is refused here, and so is a ':' at any
  // position.
  if (!name || name[0] == '\\' || name[0] == '/') return false;
  if (std::strchr(name, ':')) return false;
  return !HasParentComponent(name);
}

} // namespace Platform
