// Install logs: the entries the steps add, the folders they record, and the
// log files the uninstall program reads (line 1 the uninstall key name, then
// one entry a line, UTF-8, CR LF after every line, no byte-order mark).
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "Setup/setupObject.hpp"
#include "Setup/setupText.hpp"
#include <algorithm>

namespace Setup {

namespace {

// The "D" lines of an install log file already in place (none when it
// cannot be read).
std::vector<std::string> EarlierFolderEntries(const std::string &path) {
  std::vector<std::string> entries;
  std::string text;
  if (!Platform::FileExists(path) || !Platform::ReadWholeFile(path, text, 16u << 20)) return entries;
  size_t pos = text.find('\n'); // the first line is the uninstall key name
  while (pos != std::string::npos && pos + 1 < text.size()) {
    const size_t start = pos + 1;
    pos = text.find('\n', start);
    std::string line = text.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 2 && (line[0] == 'D' || line[0] == 'd') && line[1] == ':') entries.push_back(line);
  }
  return entries;
}

// The text of a log file: the uninstall key name, the entries, then the
// earlier file's folder lines that the entries lack.
std::string LogFileText(const SetupLogFileItem &log, const std::vector<std::string> &earlierFolders) {
  std::string text = log.key + "\r\n";
  for (const std::string &entry : log.entries)
    if (!entry.empty()) text += entry + "\r\n";
  for (const std::string &entry : earlierFolders)
    if (std::find(log.entries.begin(), log.entries.end(), entry) == log.entries.end()) text += entry + "\r\n";
  return text;
}

bool WriteLogFile(const std::string &path, const std::string &text) {
  Platform::FileHandle file = Platform::OpenWriteReplacingLink(path);
  bool written = file != Platform::InvalidFile && Platform::WriteFile(file, text.data(), text.size());
  if (file != Platform::InvalidFile) written = Platform::CloseFile(file) && written;
  return written;
}

} // namespace

void SetupObject::AddInstallLogEntry(std::string_view logName, char letter, std::string_view text) {
  for (auto &log : logs) {
    if (log->name != logName) continue;
    std::string entry(1, letter);
    entry += ':';
    entry += text;
    if (std::find(log->entries.begin(), log->entries.end(), entry) != log->entries.end()) return;
    if (log->kept) {
      const std::string path = AddTrailingBackslash(installFolder) + log->name;
      const std::string line = entry + "\r\n";
      // A link put in the way is never written through.
      if (!Platform::IsSymbolicLink(path)) {
        Platform::FileHandle file = Platform::OpenAppend(path);
        if (file != Platform::InvalidFile) {
          (void)Platform::WriteFile(file, line.data(), line.size());
          Platform::CloseFile(file);
        }
      }
    }
    log->entries.push_back(std::move(entry));
    return;
  }
}

void SetupObject::KeepInstallLogs() {
  if (logs.empty() || logs.front()->kept || !Platform::FolderExists(installFolder)) return;
  const std::string folder = AddTrailingBackslash(installFolder);
  for (auto &log : logs) {
    const std::string path = folder + log->name;
    log->earlierExisted = Platform::FileExists(path) && !Platform::IsSymbolicLink(path) &&
                          Platform::ReadWholeFile(path, log->earlierText, 16u << 20);
    if (!log->earlierExisted) log->earlierText.clear();
    // The log files it names (itself among them) are listed at once, so the
    // log of a run that is killed names every file that run left; the
    // entries themselves get them when the logs are written at the end.
    std::string text = LogFileText(*log, EarlierFolderEntries(path));
    for (const auto &other : logs)
      if (std::find(other->logStack.begin(), other->logStack.end(), log->name) != other->logStack.end())
        text += "F:" + folder + other->name + "\r\n";
    (void)WriteLogFile(path, text);
    log->kept = true;
  }
}

bool SetupObject::CreateFolderPath(std::string_view logName, std::string_view path, bool withoutLastPart) {
  std::string full(path);
  if (!Platform::IsHostAbsolute(Platform::ToHostPath(full)) && !(full.size() > 0 && (full[0] == '\\' || full[0] == '/')))
    full = Platform::CurrentFolder() + "/" + full;
  if (withoutLastPart) {
    size_t cut = full.find_last_of("\\/");
    if (cut != std::string::npos && cut > 0) full.resize(cut);
  }
  // The root: up to the first separator, with a second one directly after it.
  size_t pos = full.find_first_of("\\/");
  if (pos == std::string::npos) return true;
  ++pos;
  if (pos < full.size() && (full[pos] == '\\' || full[pos] == '/')) ++pos;
  for (;;) {
    size_t next = full.find_first_of("\\/", pos);
    size_t end = next == std::string::npos ? full.size() : next;
    if (end > pos) {
      std::string folder = full.substr(0, end);
      const std::string hostFolder = Platform::ToHostPath(folder);
      bool made = std::find(createdFolders.begin(), createdFolders.end(), hostFolder) != createdFolders.end();
      if (!Platform::FolderExists(folder)) {
        if (Platform::CreateFolder(folder)) {
          createdFolders.push_back(hostFolder);
          made = true;
        } else if (!Platform::FolderExists(Platform::HostParentFolder(hostFolder))) {
          return false;
        }
      }
      // Only folders this run made are logged: the rollback and the
      // uninstaller remove what the log lists, never a folder that was
      // there before.
      if (made) AddInstallLogEntry(logName, 'D', folder);
    }
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  return true;
}

void SetupObject::WriteInstallLog() {
  const std::string folder = AddTrailingBackslash(installFolder);
  for (auto &log : logs)
    for (const std::string &owner : log->logStack) AddInstallLogEntry(owner, 'F', folder + log->name);
  for (auto &log : logs) {
    const std::string path = folder + log->name;
    // A reinstall finds the folders an earlier install (or a killed run)
    // made already there: the earlier log's folder entries stay in the log,
    // so the uninstaller still removes them.
    if (!WriteLogFile(path, LogFileText(*log, EarlierFolderEntries(path))))
      LogDebugLine("Setup: cannot write the install log %s", path.c_str());
  }
}

} // namespace Setup
