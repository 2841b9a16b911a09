#pragma once
// The world file that a fuzz target writes each input to: world.wrp in a
// folder of this run's own (the first numbered name no other run has made)
// under the temporary folder; the file and the folder are removed when the
// run ends.
#include <cstdlib>
#include <string>

#include "Es/Platform/files.hpp"
#include "Es/Platform/knownFolders.hpp"

inline const std::string &FuzzWorldFilePath(const char *folderPrefix) {
  static const std::string folder = [folderPrefix] {
    std::string temp;
    if (!Platform::GetTemporaryFolder(temp)) temp = "/tmp";
    for (int i = 0;; ++i) {
      std::string path = temp + "/" + folderPrefix + std::to_string(i);
      if (Platform::CreateFolder(path) || i > 10000) return path;
    }
  }();
  static const std::string file = folder + "/world.wrp";
  static const bool removal = [] {
    return std::atexit([] {
      (void)Platform::DeleteFile(file);
      (void)Platform::DeleteFolder(folder);
    }) == 0;
  }();
  (void)removal;
  return file;
}
