/*
 * Finds folders through environment variables with fixed fallbacks, and rewrites %NAME% references
 * in a text with the results. FolderFromEnvironment does the reading for the folder getters, and
 * ExpandEnvironmentText asks those getters first for the names it knows, then the plain
 * environment. Nothing is cached here, so a changed variable shows in the next call.
 */
#include "Es/Platform/knownFolders.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include <cstdlib>

namespace Platform {

bool FolderFromEnvironment(const char *name, std::string &path) {
  const char *value = std::getenv(name);
  if (!value || !*value) return false;
  path = value;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return true;
}

bool GetUserProfileFolder(std::string &path) { return FolderFromEnvironment("HOME", path); }

bool GetProgramFilesFolder(std::string &path, bool create) {
  // Built in a local, so a failed call leaves the caller's path as it was.
  std::string folder;
  if (!FolderFromEnvironment("CT_PROGRAM_FILES", folder)) {
    if (!GetUserProfileFolder(folder)) return false;
    folder += "/.local/opt";
  }
  if (create && !FolderExists(folder) && !CreateFolders(folder)) return false;
  path = folder;
  return true;
}

bool GetTemporaryFolder(std::string &path) {
  if (FolderFromEnvironment("TMPDIR", path)) return true;
  path = "/tmp";
  return true;
}

std::string ExpandEnvironmentText(std::string_view text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find('%', pos);
    size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    std::string name(text.substr(open + 1, close - open - 1));
    std::string value;
    bool known = false;
    if (CompareNoCase(name, "ProgramFiles") == 0) known = GetProgramFilesFolder(value, false);
    else if (CompareNoCase(name, "temp") == 0 || CompareNoCase(name, "tmp") == 0)
      known = GetTemporaryFolder(value);
    else if (CompareNoCase(name, "userprofile") == 0) known = GetUserProfileFolder(value);
    else if (!name.empty()) {
      const char *env = std::getenv(name.c_str());
      if (env) {
        value = env;
        known = true;
      }
    }
    if (known) {
      out += value;
      pos = close + 1;
    } else {
      // Unknown: the '%' stays and the search goes on at the closing one.
      out.append(text.substr(open, close - open));
      // The closing '%' may open the next reference, so it is looked at again. With x and TMPDIR
      // unset, "%x%temp%" first yields "%x", then the search resumes at "%temp%" and the result is
      // "%x/tmp".
      pos = close;
    }
  }
  out.append(text.substr(pos));
  return out;
}

} // namespace Platform
