/*
 * Creates a uniquely named folder, and removes its tree in the destructor. mkdtemp replaces the
 * X's in templ itself, so _path is taken only after it succeeds.
 */
#include "tests/support/tempDir.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "ct-test-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  _path = templ;
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failed removal without throwing a filesystem_error,
  // which would end the process if it left a destructor.
  std::error_code ec;
  std::filesystem::remove_all(_path, ec);
}

std::string TempDir::Write(const std::string &name, const std::string &content) const {
  std::filesystem::path p = _path / name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return p.string();
}

std::string TempDir::Read(const std::string &hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

} // namespace testsupport
