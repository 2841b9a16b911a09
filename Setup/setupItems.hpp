#pragma once
// The records the setup script makes and the setup object keeps in its
// lists until the end of the run: discs, file and shortcut items, pictures of
// the slide show, install logs, CRC entries and registry values, and the
// tokens of one script line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Setup {

// One disc or volume of the source media ("C" line).
struct CdRom {
  std::string label;    // volume label the medium must carry
  std::string testFile; // relative to the root: must exist on the medium
  std::string folder;   // relative to the root: holds the source files
};

// One file, one source folder (folderItem 1) or one shortcut.
struct SetupFileItem {
  SetupFileItem() = default;
  explicit SetupFileItem(const std::vector<std::string> *logs) {
    if (logs) logNames = *logs;
  }
  std::string source;    // relative to the source root; a shortcut's caption
  std::string target;    // relative to the install folder
  std::string arguments; // shortcuts only
  uint32_t expectedCrc = 0;
  uint8_t hasCrc = 0;
  std::vector<std::string> logNames; // the install logs that record this item
  const CdRom *disc = nullptr;       // null: the setup folder
  uint8_t folderItem = 0;
  int8_t volume = -1; // in the built-in file list; -1 when not listed
  uint32_t size = 0;
};

// One picture of the progress page's slide show ("P" line).
struct PictureItem {
  std::string path;       // setup folder + the line's file name
  std::string bitmapFile; // the file the picture is read from; empty when none was found
  double weight = 0;
  uint64_t threshold = 0; // copied bytes after which it is shown
};

// One install log ("U" line declaring a log).
struct SetupLogFileItem {
  std::vector<std::string> logStack; // the logs current when declared, itself included
  std::string name;                  // file name in the install folder
  std::vector<std::string> entries;  // "letter:text", no two equal
  uint8_t relativeCommand = 0;       // the command lies in the install folder
  std::string command;               // uninstall program
  std::string key;                   // uninstall entry name; the log's first line
  std::string displayName;
  // The file is kept up to date while the install runs (KeepInstallLogs);
  // what it held before this run, for a rollback to put back.
  bool kept = false;
  bool earlierExisted = false;
  std::string earlierText;
};

// The log name of an uninstall program: its extension (from the last '.',
// unless that is the first character) replaced by ".log".
std::string LogNameForProgram(std::string_view program);

// One line of setup.crc.
struct CrcFile {
  std::string name;
  uint32_t crc = 0;
};

enum class RegistryRoot : uint8_t { LocalMachine, CurrentUser, ClassesRoot };

// The registry store's key path of a key under a root.
std::string RegistryRootKey(RegistryRoot root, std::string_view keyPath);

// One registry value of a "registry" option.
struct RegistryValueItem {
  RegistryRoot root = RegistryRoot::LocalMachine;
  std::string keyPath;
  std::string valueName;
  uint32_t type = 1; // a string value
  std::string data;

  // "name:string:root:key:data" (data may hold ':'); false leaves a record
  // that must not be used.
  [[nodiscard]] bool Parse(std::string_view text);
};

// The tokens of one script line.
struct SetupDatLine {
  std::vector<std::string> tokens;
  // The texts between the line's ':' (at least one, maybe empty).
  static SetupDatLine Split(std::string_view text);
  // Token i, or "" past the last one.
  std::string Token(size_t i) const;
  // Tokens i to the last joined with ':', or "" past the last one.
  std::string Rest(size_t i) const;
};

} // namespace Setup
