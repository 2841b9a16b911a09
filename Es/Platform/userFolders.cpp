#include "Es/Platform/userFolders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"

namespace Platform {

namespace {

std::string Environment(const char *name) {
  const char *value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

bool Absolute(const std::string &path) { return !path.empty() && path[0] == '/'; }

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The XDG_DOCUMENTS_DIR line of the user's folder list: a quoted path that
// may begin with $HOME. Empty when there is none.
std::string DocumentsFromUserDirs(const std::string &home) {
  std::string config = Environment("XDG_CONFIG_HOME");
  if (!Absolute(config)) config = home + "/.config";
  FileHandle file = OpenRead(config + "/user-dirs.dirs");
  if (file == InvalidFile) return std::string();
  constexpr size_t MaxSize = 64 * 1024;
  std::vector<char> text(MaxSize);
  int64_t read = ReadFile(file, text.data(), text.size());
  CloseFile(file);
  if (read <= 0) return std::string();
  std::string_view all(text.data(), size_t(read));
  constexpr std::string_view Key = "XDG_DOCUMENTS_DIR=\"";
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find('\n', at);
    std::string_view line = all.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? all.size() : end + 1;
    if (line.substr(0, Key.size()) != Key) continue;
    line.remove_prefix(Key.size());
    size_t quote = line.find('"');
    if (quote == std::string_view::npos) return std::string();
    std::string path(line.substr(0, quote));
    if (path.compare(0, 5, "$HOME") == 0) path = home + path.substr(5);
    return Absolute(path) ? path : std::string();
  }
  return std::string();
}

bool Created(const std::string &path, std::string &out) {
  if (!CreateFolders(path)) return false;
  out = path;
  return true;
}

} // namespace

bool GetDocumentsFolder(std::string &path) {
  std::string home = WithoutTrailingSlash(Environment("HOME"));
  std::string documents = Environment("XDG_DOCUMENTS_DIR");
  if (!Absolute(documents) && Absolute(home)) documents = DocumentsFromUserDirs(home);
  if (!Absolute(documents) && Absolute(home)) documents = home + "/Documents";
  if (!Absolute(documents)) {
    SetLastError(ErrorPathNotFound);
    return false;
  }
  return Created(WithoutTrailingSlash(documents), path);
}

bool GetLocalAppDataFolder(std::string &path) {
  std::string data = Environment("XDG_DATA_HOME");
  if (!Absolute(data)) {
    std::string home = WithoutTrailingSlash(Environment("HOME"));
    if (!Absolute(home)) {
      SetLastError(ErrorPathNotFound);
      return false;
    }
    data = home + "/.local/share";
  }
  return Created(WithoutTrailingSlash(data), path);
}

bool GetUserName(std::string &name) {
  std::string forced = Environment("CT_USER_NAME");
  if (!forced.empty()) {
    name = forced;
    return true;
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd *found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name ||
      !*found->pw_name) {
    SetLastError(ErrorInvalidFunction);
    return false;
  }
  name = found->pw_name;
  return true;
}

} // namespace Platform
