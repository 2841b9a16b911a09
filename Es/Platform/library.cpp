/*
 * Loads shared libraries by bare file name: the name goes through a map, then a list of folders is
 * tried in order. MapLibraryName and SetLibraryFolders fill process-wide settings guarded by one
 * mutex, and LoadLibrary works on a copy of them, so a change affects later loads. The Library it
 * returns owns the dlopen handle, and Symbol looks names up through that handle.
 */
#include "Es/Platform/library.hpp"

#include "Es/Platform/errors.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Platform/process.hpp"

#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <utility>

namespace Platform {

namespace {
struct LoaderSettings {
  std::mutex lock;
  std::vector<std::pair<std::string, std::string>> names;
  std::vector<std::string> folders;
};
LoaderSettings &Settings() {
  static LoaderSettings settings;
  return settings;
}
} // namespace

Library::~Library() {
  // Addresses got from Symbol may dangle after this, so the Library has to outlive their use.
  if (_handle) ::dlclose(_handle);
}

void *Library::Symbol(const char *name) const {
  void *address = _handle ? ::dlsym(_handle, name) : nullptr;
  SetLastError(address ? ErrorSuccess : ErrorProcNotFound);
  return address;
}

void MapLibraryName(std::string_view name, std::string_view hostFileName) {
  LoaderSettings &s = Settings();
  std::lock_guard<std::mutex> guard(s.lock);
  for (auto &entry : s.names) {
    if (CompareNoCase(entry.first, name) == 0) {
      entry.second.assign(hostFileName);
      return;
    }
  }
  s.names.emplace_back(std::string(name), std::string(hostFileName));
}

void SetLibraryFolders(const std::vector<std::string> &folders) {
  LoaderSettings &s = Settings();
  std::lock_guard<std::mutex> guard(s.lock);
  s.folders.clear();
  for (const std::string &folder : folders)
    if (IsHostAbsolute(folder)) s.folders.push_back(folder);
}

std::unique_ptr<Library> LoadLibrary(std::string_view name) {
  std::string fileName(name);
  std::vector<std::string> folders;
  {
    // The lock covers just the copying. dlopen runs the library's initialisers, and one that
    // called MapLibraryName would deadlock if the lock were still held.
    LoaderSettings &s = Settings();
    std::lock_guard<std::mutex> guard(s.lock);
    for (const auto &entry : s.names)
      if (CompareNoCase(entry.first, name) == 0) fileName = entry.second;
    folders = s.folders;
  }
  // A bare file name only: a name with a folder in it could point anywhere.
  if (fileName.empty() || fileName.find_first_of("\\/") != std::string::npos) {
    SetLastError(ErrorModNotFound);
    return nullptr;
  }
  std::string own = ModuleFolder();
  if (!own.empty()) folders.insert(folders.begin(), own);
  for (const std::string &folder : folders) {
    // back() needs a folder that is not empty: the own folder is checked above, and
    // SetLibraryFolders keeps absolute ones.
    std::string path = folder + (folder.back() == '/' ? "" : "/") + fileName;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // The path has a '/', so dlopen takes it as it is and searches nothing.
    if (void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      SetLastError(ErrorSuccess);
      return std::unique_ptr<Library>(new Library(handle, path));
    }
  }
  SetLastError(ErrorModNotFound);
  return nullptr;
}

} // namespace Platform
