#pragma once
// Stand-ins for run-time libraries of the original system that have no
// counterpart on this host (a runtime set-up library, a game registration
// helper). No code is loaded: the library file is a small text that tells
// the stand-in which exports exist and what they answer, and every call the
// program makes is appended to a record file named by CT_STANDIN_RECORD
// (nothing is recorded when it is unset).
//
// Library file (text, one setting a line, LF or CR LF; other lines ignored):
//   exports=NameA,NameB     the exports that exist
//   name=value              an answer, read by the caller
// Record file: one call a line, the function name and its arguments
// separated by tabs (tabs and line breaks inside arguments become blanks).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

class StandInLibrary {
public:
  // Null when the file does not exist or cannot be read (larger than 64 KiB).
  static std::unique_ptr<StandInLibrary> Load(std::string_view path);
  bool HasExport(std::string_view name) const;
  // The value of a setting; fallback when absent.
  std::string Setting(std::string_view name, std::string_view fallback = {}) const;
  // A setting read as a number (decimal, or hex after "0x", optionally
  // negative); fallback when absent or malformed.
  int64_t Number(std::string_view name, int64_t fallback) const;

private:
  std::vector<std::pair<std::string, std::string>> _settings;
  std::vector<std::string> _exports;
};

// Appends one call to the record file.
void RecordStandInCall(std::string_view function, const std::vector<std::string> &arguments);

} // namespace Platform
