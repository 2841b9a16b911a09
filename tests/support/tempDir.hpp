#pragma once
// A temporary folder for one test, removed with everything in it when the
// object goes out of scope.
#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::filesystem::path &Path() const { return _path; }
  // Host path of a name inside the folder (the name uses '/').
  std::string operator/(const std::string &name) const { return (_path / name).string(); }

  // Writes a file (creating its parent folders) and returns its host path.
  std::string Write(const std::string &name, const std::string &content) const;
  // Reads a whole file; empty when it does not exist.
  static std::string Read(const std::string &hostPath);

private:
  std::filesystem::path _path;
};

} // namespace testsupport
