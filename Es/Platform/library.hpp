#pragma once
// Libraries loaded at run time. Code asks for a library by the name it had
// on the original system ("codec.dll"); a name map gives the host file name.
// A library is loaded only from the program's own folder or from folders the
// program configures (absolute paths), never from the working folder or a
// search path the environment could change.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

class Library {
public:
  ~Library();
  Library(const Library &) = delete;
  Library &operator=(const Library &) = delete;

  // The address of an exported symbol; null (error 127) when missing.
  void *Symbol(const char *name) const;
  template <class Function> Function Get(const char *name) const {
    return reinterpret_cast<Function>(Symbol(name));
  }
  // The host path it was loaded from.
  const std::string &Path() const { return _path; }

private:
  friend std::unique_ptr<Library> LoadLibrary(std::string_view name);
  Library(void *handle, std::string path) : _handle(handle), _path(std::move(path)) {}
  void *_handle;
  std::string _path;
};

// Maps a library name (compared ignoring ASCII case) to its host file name.
// An unmapped name is looked for as it is.
void MapLibraryName(std::string_view name, std::string_view hostFileName);
// The folders searched after the program's own folder. Relative folders are
// ignored, since they would depend on the working folder.
void SetLibraryFolders(const std::vector<std::string> &folders);

// Loads a library; null with error 126 when it is in none of the folders or
// cannot be loaded.
std::unique_ptr<Library> LoadLibrary(std::string_view name);

} // namespace Platform
