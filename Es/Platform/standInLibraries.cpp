/*
 * Reads a small settings text into a list of export names and a list of name and value pairs,
 * which the lookups then search in file order. Load reads the whole file before it parses any of
 * it, so a failed read gives no half-filled library. RecordStandInCall is independent of any
 * library object and adds one line to the record file for each call.
 */
#include "Es/Platform/standInLibraries.hpp"
#include "Es/Platform/files.hpp"
#include <cstdlib>

namespace Platform {

namespace {
constexpr uint64_t MaxLibraryText = 64 * 1024;
}

std::unique_ptr<StandInLibrary> StandInLibrary::Load(std::string_view path) {
  FileHandle file = OpenRead(path);
  if (file == InvalidFile) return nullptr;
  uint64_t size = 0;
  std::string text;
  // The size is checked before the buffer is made, so an oversized file costs no memory.
  bool ok = GetFileSize(file, size) && size <= MaxLibraryText;
  if (ok) {
    text.resize(size_t(size));
    // An empty file is a valid library without entries; a short read counts as failure.
    ok = size == 0 || ReadFile(file, text.data(), text.size()) == int64_t(size);
  }
  CloseFile(file);
  if (!ok) return nullptr;
  auto library = std::unique_ptr<StandInLibrary>(new StandInLibrary);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // The last line may lack its line break.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name = line.substr(0, eq), value = line.substr(eq + 1);
    if (name == "exports") {
      size_t start = 0;
      while (start <= value.size()) {
        size_t comma = value.find(',', start);
        if (comma == std::string::npos) comma = value.size();
        // Empty names are dropped: "A,,B" gives A and B. Several exports lines add up.
        if (comma > start) library->_exports.push_back(value.substr(start, comma - start));
        start = comma + 1;
      }
    } else {
      library->_settings.emplace_back(std::move(name), std::move(value));
    }
  }
  return library;
}

bool StandInLibrary::HasExport(std::string_view name) const {
  for (const std::string &e : _exports)
    if (e == name) return true;
  return false;
}

std::string StandInLibrary::Setting(std::string_view name, std::string_view fallback) const {
  for (const auto &[key, value] : _settings)
    if (key == name) return value;
  return std::string(fallback);
}

int64_t StandInLibrary::Number(std::string_view name, int64_t fallback) const {
  std::string text = Setting(name, "");
  if (text.empty()) return fallback;
  const char *p = text.c_str();
  bool negative = *p == '-';
  if (negative) ++p;
  int base = 10;
  // "-0x10" gives -16, while "010" is decimal 10, since a leading zero alone does not change the
  // base.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) base = 16, p += 2;
  if (!*p) return fallback;
  char *end = nullptr;
  unsigned long long v = std::strtoull(p, &end, base);
  // Anything left after the digits, as in "12a", makes the whole text malformed.
  if (*end) return fallback;
  return negative ? -int64_t(v) : int64_t(v);
}

void RecordStandInCall(std::string_view function, const std::vector<std::string> &arguments) {
  const char *record = std::getenv("CT_STANDIN_RECORD");
  if (!record || !*record) return;
  std::string line(function);
  for (const std::string &arg : arguments) {
    line += '\t';
    for (char c : arg) line += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
  }
  line += '\n';
  FileHandle file = OpenAppend(record);
  // A record file that cannot be opened drops the line without telling the caller.
  if (file == InvalidFile) return;
  WriteFile(file, line.data(), line.size());
  CloseFile(file);
}

} // namespace Platform
