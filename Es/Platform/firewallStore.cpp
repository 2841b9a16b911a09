/*
 * Keeps a list of applications in a text file named by an environment variable, and parses it
 * afresh on every lookup or addition. A lookup scans the parsed entries for an exact path. An
 * addition rebuilds the whole text without the entry of that path, appends the new one last and
 * replaces the file through WriteFileAtomic.
 */
#include "Es/Platform/firewallStore.hpp"
#include "Es/Platform/files.hpp"
#include <cstdlib>
#include <vector>

namespace Platform {

namespace {

constexpr uint64_t FirewallStoreMaxSize = 4 * 1024 * 1024;

const char *StorePath() {
  const char *path = std::getenv("CT_FIREWALL_STORE");
  // A variable set to nothing counts as unset.
  return path && *path ? path : nullptr;
}

// The applications of the store; a missing file is an empty store.
bool ReadStore(std::vector<FirewallApplication> &list) {
  const char *path = StorePath();
  if (!path) return false;
  list.clear();
  if (!FileExists(path)) return true;
  std::string text;
  // Failing here keeps an addition from replacing a list it could not read.
  if (!ReadWholeFile(path, text, FirewallStoreMaxSize)) return false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    size_t tab1 = line.find('\t');
    size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    // Lines without two tabs or a one-character flag are skipped, so the next addition drops them.
    // "1\t/bin/a\tA" gives tab1 = 1 and tab2 = 8.
    if (tab2 == std::string::npos || tab1 != 1) continue;
    list.push_back({line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1), line[0] == '1'});
  }
  return true;
}

// Turns separators into spaces, so a field cannot split its line.
std::string Clean(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

} // namespace

bool FirewallStoreAvailable() { return StorePath() != nullptr; }

bool FirewallFindApplication(std::string_view path, FirewallApplication &application) {
  std::vector<FirewallApplication> list;
  if (!ReadStore(list)) return false;
  for (const FirewallApplication &entry : list)
    if (entry.path == path) {
      application = entry;
      return true;
    }
  return false;
}

bool FirewallAddApplication(const FirewallApplication &application) {
  std::vector<FirewallApplication> list;
  if (!ReadStore(list)) return false;
  std::string text;
  for (const FirewallApplication &entry : list)
    if (entry.path != application.path)
      text += std::string(entry.enabled ? "1" : "0") + '\t' + entry.path + '\t' + entry.name + '\n';
  text += std::string(application.enabled ? "1" : "0") + '\t' + Clean(application.path) + '\t' +
          Clean(application.name) + '\n';
  return WriteFileAtomic(StorePath(), text.data(), text.size());
}

} // namespace Platform
