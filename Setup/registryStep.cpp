// The registry step: one uninstall entry per install log, the product's
// install key, the script's file types and registry values, each key
// recorded in the install logs for the rollback and the uninstall program.
// Values keep the text the original system would hold, backslashes
// included; the programs that read them resolve it as a path.
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/registry.hpp"
#include "Es/Strings/crt.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/installSteps.hpp"
#include "Setup/setupObject.hpp"
#include "Setup/setupText.hpp"

namespace Setup {

namespace {

constexpr const char *UninstallKeyBase = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr size_t MaxReferenceValue = 1023;

bool RootOfWord(std::string_view word, RegistryRoot &root) {
  if (stricmp(std::string(word).c_str(), "hklm") == 0) root = RegistryRoot::LocalMachine;
  else if (stricmp(std::string(word).c_str(), "hkcu") == 0) root = RegistryRoot::CurrentUser;
  else if (stricmp(std::string(word).c_str(), "hkcr") == 0) root = RegistryRoot::ClassesRoot;
  else return false;
  return true;
}

// Creates the key and sets a string value; false when the key cannot be made.
bool WriteString(RegistryRoot root, std::string_view key, std::string_view name, std::string_view data) {
  const std::string full = RegistryRootKey(root, key);
  if (Platform::RegistryCreateKey(full) != Platform::RegistryStatus::Ok) return false;
  return Platform::RegistryWriteString(full, name, data) == Platform::RegistryStatus::Ok;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strnicmp(std::string(text.substr(0, prefix.size())).c_str(),
                                                  std::string(prefix).c_str(), int(prefix.size())) == 0;
}

} // namespace

std::string ReadRegistryReference(std::string_view reference) {
  size_t colon = reference.find(':');
  RegistryRoot root;
  if (colon == std::string_view::npos || !RootOfWord(reference.substr(0, colon), root)) return std::string();
  std::string_view rest = reference.substr(colon + 1);
  size_t second = rest.find(':');
  if (second == std::string_view::npos) return std::string();
  Platform::RegistryValue value;
  if (Platform::RegistryRead(RegistryRootKey(root, rest.substr(0, second)), rest.substr(second + 1), value) !=
      Platform::RegistryStatus::Ok)
    return std::string();
  std::string text;
  switch (value.type) {
  case Platform::RegistryType::String: text = value.text; break;
  case Platform::RegistryType::Number: text.assign(reinterpret_cast<const char *>(&value.number), 4); break;
  case Platform::RegistryType::Binary: text.assign(value.bytes.begin(), value.bytes.end()); break;
  }
  // Taken as text whatever its type: up to its first zero.
  text.resize(std::min(text.size(), text.find('\0')));
  if (text.size() > MaxReferenceValue) return std::string();
  return text;
}

std::string SetupObject::ExpandInstallPath(std::string_view name) const {
  if (stricmp(std::string(name).c_str(), "INSTALL_PATH") == 0) return RemoveTrailingBackslash(installFolder);
  if (StartsWithNoCase(name, "REG:")) return ReadRegistryReference(name.substr(4));
  return std::string();
}

std::string SetupObject::ExpandSetupText(std::string_view text) const {
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t percent = text.find('%', pos);
    if (percent == std::string_view::npos) break;
    out.append(text.substr(pos, percent - pos));
    if (percent + 1 >= text.size()) return out; // a final '%' is dropped
    char next = text[percent + 1];
    if (next == '%') {
      out += '%';
      pos = percent + 2;
    } else if (next == '(') {
      size_t close = text.find(')', percent + 2);
      if (close == std::string_view::npos) return out;
      out += ExpandInstallPath(text.substr(percent + 2, close - percent - 2));
      pos = close + 1;
    } else {
      pos = percent + 1;
    }
  }
  out.append(text.substr(pos));
  return out;
}

void SetupObject::RegisterFileTypesAndUninstall() {
  const std::string folder = AddTrailingBackslash(installFolder);
  // 1. One uninstall entry per install log.
  for (const auto &log : logs) {
    const std::string key = UninstallKeyBase + log->key;
    if (Platform::RegistryCreateKey(RegistryRootKey(RegistryRoot::LocalMachine, key)) != Platform::RegistryStatus::Ok)
      continue;
    // The uninstall command is written only when its program is there: an
    // entry never points at a file that was not installed.
    const std::string command = log->relativeCommand ? folder + log->command : log->command;
    if (Platform::FileExists(command)) WriteString(RegistryRoot::LocalMachine, key, "UninstallString", command);
    else LogDeveloperLine("Setup: the uninstall program %s is not installed, no UninstallString", command.c_str());
    WriteString(RegistryRoot::LocalMachine, key, "DisplayName", log->displayName);
    for (const std::string &name : log->logStack) AddInstallLogEntry(name, 'K', key);
  }
  // 2. The product's install key.
  if (Platform::RegistryCreateKey(RegistryRootKey(RegistryRoot::LocalMachine, installKeyPath)) ==
      Platform::RegistryStatus::Ok) {
    WriteString(RegistryRoot::LocalMachine, installKeyPath, "MAIN", RemoveTrailingBackslash(installFolder));
    for (const std::string &name : defaultLogs) AddInstallLogEntry(name, 'K', installKeyPath);
  }
  PauseForTest("registering");
  // 3. File types: extension, class name, program, icon index.
  for (const std::string &entry : fileTypes) {
    if (entry.find(':') == std::string::npos) continue;
    std::string fields[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
      size_t colon = i < 3 ? entry.find(':', start) : std::string::npos;
      if (start > entry.size()) break;
      fields[i] = entry.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    const std::string &extension = fields[0], &className = fields[1];
    const std::string program = folder + fields[2];
    const std::string command = className + "\\shell\\open\\command";
    const std::string icon = className + "\\DefaultIcon";
    WriteString(RegistryRoot::ClassesRoot, extension, "", className);
    WriteString(RegistryRoot::ClassesRoot, command, "", "\"" + program + "\" \"%1\"");
    WriteString(RegistryRoot::ClassesRoot, icon, "", program + "," + fields[3]);
    for (const std::string &name : defaultLogs) {
      AddInstallLogEntry(name, 'C', extension);
      AddInstallLogEntry(name, 'C', command);
      AddInstallLogEntry(name, 'C', icon);
    }
  }
  // 4. The script's registry values, expanded.
  for (RegistryValueItem &item : registryValues) {
    if (item.type == 1) item.data = ExpandSetupText(item.data);
    WriteString(item.root, item.keyPath, item.valueName, item.data);
    if (item.root == RegistryRoot::ClassesRoot) continue;
    for (const auto &log : logs)
      for (const std::string &name : log->logStack) {
        if (item.root == RegistryRoot::LocalMachine) AddInstallLogEntry(name, 'K', item.keyPath);
        else AddInstallLogEntry(name, 'U', item.keyPath + ":" + item.valueName);
      }
  }
}

} // namespace Setup
