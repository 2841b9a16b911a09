// Game Explorer registration and the firewall entries. The registration
// helper library has no counterpart on this host: its stand-in (a text file
// at the library's path in the install folder) says which exports exist,
// what they answer and which instance GUID the registration gets, and
// records each call.
#include "El/WindowsFirewall/firewall.hpp"
#include "Es/Platform/standInLibraries.hpp"
#include "Setup/installSteps.hpp"
#include "Setup/setupObject.hpp"
#include "Setup/setupText.hpp"
#include <cstdio>

namespace Setup {

namespace {

constexpr const char *SupportLibrary = "GameuxInstallHelper.dll";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly digits hex digits at text[pos].
bool ReadHex(std::string_view text, size_t pos, int digits, uint32_t &value) {
  // Checked first so that the loop cannot index past the end. On failure value may hold a partial
  // number, so callers use it only after true.
  if (pos + digits > text.size()) return false;
  value = 0;
  for (int i = 0; i < digits; ++i) {
    int d = HexDigit(text[pos + i]);
    if (d < 0) return false;
    // Each digit moves the earlier ones up by four bits: "1A" gives 1, then 0x1A = 26. Eight
    // digits fill the value.
    value = value << 4 | uint32_t(d);
  }
  return true;
}

// One task list: "name:launch path[:arguments]".
void CreateTasks(const SetupObject &setup, const std::vector<std::string> &tasks, int support, int scope,
                 const std::string &guid) {
  // The index i is recorded with the task, so a skipped entry leaves a gap and the later tasks
  // keep their place in the list.
  for (size_t i = 0; i < tasks.size(); ++i) {
    const std::string &text = tasks[i];
    const size_t first = text.find(':');
    if (text.empty() || first == std::string::npos) continue;
    const size_t second = text.find(':', first + 1);
    const std::string name = text.substr(0, first);
    // "Play:game.exe:-a:b" gives the name "Play", the launch path "game.exe" and the arguments
    // "-a:b": only the first two colons separate. Without a second colon the rest is the path and
    // the arguments are empty.
    const std::string launch = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    const std::string arguments = second == std::string::npos ? std::string() : text.substr(second + 1);
    Platform::RecordStandInCall("CreateTaskA", {std::to_string(scope), guid, std::to_string(support), std::to_string(i),
                                                name, AddTrailingBackslash(setup.installFolder) + launch, arguments});
  }
}

} // namespace

bool InstanceGuid::operator==(const InstanceGuid &other) const {
  return data1 == other.data1 && data2 == other.data2 && data3 == other.data3 &&
         std::equal(std::begin(data4), std::end(data4), std::begin(other.data4));
}

std::string FormatGuidText(const InstanceGuid &g) {
  // The text has 32 hex digits, 4 dashes and 2 braces, 38 characters in all, so it fits with its
  // terminator.
  char text[40];
  snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.data1),
           unsigned(g.data2), unsigned(g.data3), g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
           g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

// Reads the form FormatGuidText writes, with hex digits in either case. guid is assigned only
// after every field has been read, so a failure leaves the caller's value alone.
bool ParseGuidText(std::string_view text, InstanceGuid &guid) {
  // The length is tested first, which makes the fixed positions after it valid.
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
      text[19] != '-' || text[24] != '-')
    return false;
  uint32_t value = 0;
  InstanceGuid out;
  if (!ReadHex(text, 1, 8, value)) return false;
  out.data1 = value;
  if (!ReadHex(text, 10, 4, value)) return false;
  out.data2 = uint16_t(value);
  if (!ReadHex(text, 15, 4, value)) return false;
  out.data3 = uint16_t(value);
  // The step from 22 to 25 jumps over the dash at 24; the other bytes follow each other two
  // characters apart.
  static constexpr size_t bytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, bytePos[i], 2, value)) return false;
    out.data4[i] = uint8_t(value);
  }
  guid = out;
  return true;
}

// No setting means nothing to do. Each failure sets ResultError and returns before the log entry
// is written, so the log names only registrations that were accepted.
void SetupObject::RegisterGameExplorer() {
  if (gameExplorer.empty()) return;
  const std::string folder = AddTrailingBackslash(installFolder);
  const std::string libraryPath = folder + SupportLibrary;
  auto library = Platform::StandInLibrary::Load(libraryPath);
  if (!library) {
    result = ResultError;
    return;
  }
  // Both exports are required before anything is recorded, so a library that lacks the task call
  // does not leave a registration without its tasks.
  if (!library->HasExport("AddToGameExplorerA") || !library->HasExport("CreateTaskA")) {
    result = ResultError;
    return;
  }
  // Serves only as a check that the path stays inside the install folder; the recorded path is
  // built from folder and the setting.
  const std::string definition = InsideInstallFolder(gameExplorer);
  if (definition.empty()) {
    result = ResultError;
    return;
  }
  const int scope = allUsers ? 3 : 2;
  // The instance GUID starts zeroed; the library fills it in when it
  // accepts the game. The record shows it as the call left it.
  InstanceGuid guid;
  // A negative number means refusal, zero or more acceptance. A library that gives no number gets
  // the default 0 and so accepts.
  const int32_t hr = int32_t(library->Number("AddToGameExplorerA", 0));
  if (hr >= 0 && !ParseGuidText(library->Setting("guid"), guid)) guid = InstanceGuid();
  // Recorded before the result is tested, so a refused call shows up too, with a zeroed GUID.
  Platform::RecordStandInCall("AddToGameExplorerA",
                              {folder + gameExplorer, folder, std::to_string(scope), FormatGuidText(guid)});
  if (hr < 0) {
    result = ResultError;
    return;
  }
  const std::string guidText = FormatGuidText(guid);
  CreateTasks(*this, gePlayTasks, 0, scope, guidText);
  CreateTasks(*this, geSupportTasks, 1, scope, guidText);
  // Joined as "{GUID}:library path", the form RemoveGameExplorerEntry takes apart.
  for (const std::string &name : defaultLogs) AddInstallLogEntry(name, 'G', guidText + ":" + libraryPath);
}

// Undoes one 'G' log entry. A malformed argument or a library that cannot be loaded ends it
// silently, and each of the two calls is made only if its export exists.
void RemoveGameExplorerEntry(std::string_view argument) {
  // The first colon is the separator because the GUID text holds none; later ones, as in
  // "C:\Games", stay in the path.
  const size_t colon = argument.find(':');
  if (colon == std::string_view::npos) return;
  auto library = Platform::StandInLibrary::Load(argument.substr(colon + 1));
  if (!library) return;
  InstanceGuid guid;
  if (!ParseGuidText(argument.substr(0, colon), guid)) return;
  const std::string text = FormatGuidText(guid);
  if (library->HasExport("RemoveFromGameExplorer")) Platform::RecordStandInCall("RemoveFromGameExplorer", {text});
  if (library->HasExport("RemoveTasks")) Platform::RecordStandInCall("RemoveTasks", {text});
}

void SetupObject::AddFirewallEntries() {
  const std::string folder = AddTrailingBackslash(installFolder);
  for (const std::string &entry : firewallEntries) {
    std::string name, relative;
    if (!SplitAtColon(entry, name, relative)) continue;
    // An entry that leads outside the install folder is skipped, and the remaining ones are still
    // handled.
    if (InsideInstallFolder(relative).empty()) continue;
    const std::string path = folder + relative;
    // Only an accepted entry is logged, once in each default log.
    if (Firewall::AddFirewallApplication(path, name))
      for (const std::string &log : defaultLogs) AddInstallLogEntry(log, 'W', path);
  }
}

} // namespace Setup
