// The HTML control's document: loading, its named sections and the section
// shown; the briefing operations on it.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

#include "El/QStream/qbank.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Ui/briefing.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace {

// The name of the anchor <a name="X"> in the line; false without one.
bool HtmlAnchorName(const std::string &line, std::string &name) {
  std::string lower(line);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  const size_t tag = lower.find("<a ");
  if (tag == std::string::npos) return false;
  size_t at = lower.find("name", tag);
  const size_t close = lower.find('>', tag);
  if (at == std::string::npos || close == std::string::npos || at > close) return false;
  at = lower.find('=', at);
  if (at == std::string::npos || at > close) return false;
  ++at;
  while (at < close && line[at] == ' ') ++at;
  const char quote = at < close && (line[at] == '"' || line[at] == '\'') ? line[at] : 0;
  if (quote) ++at;
  size_t end = at;
  while (end < close && (quote ? line[end] != quote : line[end] != ' ')) ++end;
  name = line.substr(at, end - at);
  return !name.empty();
}

// Reads the whole stream; false when it cannot be opened.
bool HtmlReadFile(const char *path, std::string &text) {
  QIFStreamB in;
  in.AutoOpen(path);
  if (in.Failed()) return false;
  char buffer[4096];
  for (int n; (n = in.Read(buffer, int(sizeof buffer))) > 0;) text.append(buffer, size_t(n));
  return true;
}

} // namespace

void CHTML::Init() {
  _sections.clear();
  _current = -1;
  _fileName = RString();
}

bool CHTML::Load(const RString &fileName, bool keep) {
  std::string text;
  if (!HtmlReadFile(fileName.Data() ? fileName.Data() : "", text)) return false;
  _fileName = fileName;
  Parse(text.data(), text.size(), keep);
  return true;
}

bool CHTML::Load(const RString &name) {
  const std::string file = name.Data() ? name.Data() : "";
  const RString folder = GetMissionDirectory();
  if (folder.GetLength() > 0 && Load(RString((std::string(folder.Data()) + file).c_str()), false)) return true;
  return Load(name, false);
}

void CHTML::LoadFromText(const char *text, size_t size) {
  _fileName = RString();
  Parse(text, size, false);
}

void CHTML::Parse(const char *text, size_t size, bool keep) {
  if (!keep) _sections.clear();
  _current = -1;
  Section section;
  bool named = false;
  const auto endSection = [&] {
    if (named || section.text.GetLength() > 0) _sections.push_back(section);
    section = Section();
  };
  const auto addLine = [&](const std::string &line) {
    if (line.empty()) return;
    const std::string joined = section.text.GetLength() > 0 ? std::string(section.text.Data()) + "\n" + line : line;
    section.text = RString(joined.c_str());
  };
  size_t start = 0;
  while (start <= size) {
    size_t end = start;
    while (end < size && text[end] != '\n') ++end;
    std::string line(text + start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string anchor;
    if (HtmlAnchorName(line, anchor)) {
      endSection();
      named = true;
      section.names.push_back(RString(anchor.c_str()));
    } else if (line.empty() && !named) {
      endSection();
    } else {
      addLine(line);
    }
    start = end + 1;
  }
  endSection();
}

int CHTML::FindSection(const char *name) const {
  if (!name) return -1;
  for (size_t i = 0; i < _sections.size(); ++i)
    for (const RString &held : _sections[i].names)
      if (held.Data() && stricmp(held.Data(), name) == 0) return int(i);
  return -1;
}

void CHTML::AddName(int section, const RString &name) {
  if (section >= 0 && section < int(_sections.size())) _sections[section].names.push_back(name);
}

bool CHTML::SwitchSection(const char *name) {
  const int section = FindSection(name);
  if (section < 0) return false;
  _current = section;
  return true;
}

// ---- briefings ----

int FindBriefingMainSection(const CHTML &document, int32_t side) {
  static const char *const suffixes[] = {"East", "West", "Guerrila", "Civilian"};
  if (side >= 0 && side < int32_t(std::size(suffixes))) {
    const std::string name = std::string("Main") + suffixes[side];
    if (const int section = document.FindSection(name.c_str()); section >= 0) return section;
  }
  return document.FindSection("Main");
}

std::vector<int32_t> &BriefingPlanRecord() {
  static std::vector<int32_t> record;
  return record;
}

void PrepareBriefingPlan(CHTML &document, int32_t side) {
  BriefingPlanRecord().push_back(side);
  document.AddName(document.FindSection("Plan"), RString("__PLAN"));
}
