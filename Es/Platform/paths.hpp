#pragma once
// Names of files and folders, and how they become host paths.
//
// Two kinds of names meet here:
//  - data names come from data (configurations, models, lists): separated by
//    '\' (a '/' is accepted too) and relative to the working folder; a
//    leading '\' means "from the working folder" and is dropped;
//  - host paths come from the command line or the environment: a leading '/'
//    makes them absolute and it is kept.
// The host file system is case-sensitive while the names in data are not:
// when a path does not exist as written, each component is matched against
// its folder ignoring ASCII case (the first match in byte order wins when
// several differ only in case).
#include <string>
#include <string_view>

namespace Platform {

// True for a host path that is absolute (it begins with '/').
bool IsHostAbsolute(std::string_view name);

// The host form of a name as written: every '\' becomes '/', leading
// backslashes are dropped (the name is relative to the working folder), runs
// of separators collapse into one, and a trailing separator is dropped
// (except for the root "/"). An empty name gives "".
std::string ToHostPath(std::string_view name);

// ToHostPath, then every component that does not exist as written is replaced
// by the entry of its folder that equals it ignoring ASCII case. Components
// after the first one that matches nothing stay as written, so the result
// also names files and folders that are about to be created.
std::string ResolvePath(std::string_view name);

// A host path made absolute against the working folder, with "." and ".."
// components worked out on the text; "" for an empty path.
std::string AbsoluteHostPath(std::string_view hostPath);
// The full path of a name as the debugger names files: its host form made
// absolute against the working folder, worked out on the text only. False
// (and out untouched) for an empty name or a path of 260 bytes or more.
bool FullPathName(std::string_view name, std::string &out);
// AbsoluteHostPath with the symbolic links of the part that exists resolved,
// so two names of one folder give the same text.
std::string CanonicalHostPath(std::string_view hostPath);

// True when the absolute host path is the absolute host folder or lies
// below it, component by component ("/a/bc" is not inside "/a/b").
bool IsInsideHostFolder(std::string_view path, std::string_view folder);

// The host path of the folder that holds a host path ("" for a bare name in
// the working folder, "/" for an entry of the root), and its last component.
std::string HostParentFolder(std::string_view hostPath);
std::string_view HostFileName(std::string_view hostPath);

// Compares ASCII letters without case (only 'A'..'Z' fold); other bytes
// compare as unsigned values. Returns <0, 0 or >0.
int CompareNoCase(std::string_view a, std::string_view b);

// True when two names are the same name with '\' and '/' taken alike
// ("src/a\b.p3d" and "src\a\b.p3d"); other bytes compare exactly.
bool SameSeparatedName(std::string_view a, std::string_view b);

// The order of folder listings: ignoring ASCII case, then by bytes so that
// names differing only in case still come in a fixed order.
bool ListingLess(std::string_view a, std::string_view b);

// Matches a name against a folder-listing filter: '*' matches any run of
// characters, '?' exactly one, letters compare without case. "*" and "*.*"
// match every name; an empty filter matches every name as well.
bool MatchWildcard(std::string_view pattern, std::string_view name);

// True when a component of the name (separated by '\' or '/') is "..": such
// a name taken from data could lead out of the folder it is meant for.
bool HasParentComponent(std::string_view name);

// A data name stays under the working folder: no ".." component, not a
// host-absolute name, no drive prefix, no network name. (A leading '\'
// means "from the working folder" and is accepted.) False for null.
bool IsSafeDataName(const char *name);

// A name meant to be joined to a folder stays inside it: no leading '\' or
// '/', no ':' (a drive) and no ".." component. False for null.
bool IsRelativeDataName(const char *name);

} // namespace Platform
