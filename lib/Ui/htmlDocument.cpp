// The HTML control's document: loading, its named sections and the section
// shown; the briefing operations on it.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "El/QStream/qbank.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Ui/briefing.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace {

// The name of the anchor <a name="X"> in the line; false without one.
bool HtmlAnchorName(const std::string &line, std::string &name) {
  // The search runs on a lower-case copy of equal length, so its offsets also fit the original
  // line, from which the name is taken with its case kept.
  std::string lower(line);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // The space after the letter keeps a closing tag from matching. Only the first such tag of the
  // line is looked at.
  const size_t tag = lower.find("<a ");
  if (tag == std::string::npos) return false;
  size_t at = lower.find("name", tag);
  const size_t close = lower.find('>', tag);
  // The attribute has to start before the tag's '>', so a plain link with no name later in the
  // line gives false.
  if (at == std::string::npos || close == std::string::npos || at > close) return false;
  at = lower.find('=', at);
  if (at == std::string::npos || at > close) return false;
  ++at;
  while (at < close && line[at] == ' ') ++at;
  // A quoted name runs to the same quote character, an unquoted one to the next space; both stop
  // at the '>'. The tag <a name="Main"> gives Main.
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
  // The chunks are appended and the text is not cleared first, so the caller passes an empty
  // string.
  for (int n; (n = in.Read(buffer, int(sizeof buffer))) > 0;) text.append(buffer, size_t(n));
  return true;
}

// The value of the attribute in the tag's text (from the tag's name to
// its '>'), quoted or not; empty without it.
std::string HtmlAttribute(const std::string &tag, const char *attribute) {
  // Only the tag is lowered for the search, so the attribute has to be given in lower case. The
  // value is cut from the original and keeps its case.
  std::string lower(tag);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  size_t at = lower.find(attribute);
  if (at == std::string::npos) return std::string();
  at = lower.find('=', at);
  if (at == std::string::npos) return std::string();
  ++at;
  while (at < tag.size() && tag[at] == ' ') ++at;
  const char quote = at < tag.size() && (tag[at] == '"' || tag[at] == '\'') ? tag[at] : 0;
  if (quote) ++at;
  size_t end = at;
  while (end < tag.size() && (quote ? tag[end] != quote : tag[end] != ' ' && tag[end] != '/')) ++end;
  return tag.substr(at, end - at);
}

// The fields of one line of a section: its texts, the links <a href="X">
// around texts, and the line breaks <br>; other tags are left out.
template <class Field, class FieldKindT>
void HtmlLineFields(const std::string &line, std::vector<Field> &fields, FieldKindT textKind, FieldKindT breakKind) {
  // The link applies to every text until a closing tag clears it. It starts empty for each line,
  // so a link does not reach into the next line.
  RString link;
  size_t at = 0;
  const auto addText = [&](const std::string &text) {
    // Text of only spaces and tabs makes no field; other text keeps its outer spaces.
    if (text.find_first_not_of(" \t") == std::string::npos) return;
    Field field;
    field.kind = textKind, field.text = RString(text.c_str()), field.link = link;
    fields.push_back(field);
  };
  while (at < line.size()) {
    const size_t open = line.find('<', at);
    const size_t close = open == std::string::npos ? std::string::npos : line.find('>', open);
    // A '<' without a '>' after it is not a tag: the rest of the line is taken as text.
    if (close == std::string::npos) {
      addText(line.substr(at));
      return;
    }
    addText(line.substr(at, open - at));
    std::string tag = line.substr(open + 1, close - open - 1);
    // The name ends at a space or slash, so "br/" is read as "br". A closing tag starts with the
    // slash and gets an empty name, which is why the second branch looks at the character after
    // it.
    std::string name = tag.substr(0, tag.find_first_of(" /"));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (name == "a") link = RString(HtmlAttribute(tag, "href").c_str());
    else if (name.empty() && tag.size() > 1 && (tag[1] == 'a' || tag[1] == 'A')) link = RString();
    else if (name == "br") {
      Field field;
      // The size of a break counts in lines of class P, as FormatSection multiplies it by that
      // class's height.
      field.kind = breakKind, field.size = 1.0f;
      fields.push_back(field);
    }
    at = close + 1;
  }
}

} // namespace

// Drops sections, selection, tab names and file name; the indent and the class heights stay as
// they are.
void CHTML::Init() {
  _sections.clear();
  _current = -1;
  _activeLink = -1;
  _tabNames.clear();
  _fileName = RString();
}

bool CHTML::Load(const RString &fileName, bool keep) {
  std::string text;
  // The file is read completely before anything changes, so a failed load leaves the document as
  // it was.
  if (!HtmlReadFile(fileName.Data() ? fileName.Data() : "", text)) return false;
  _fileName = fileName;
  Parse(text.data(), text.size(), keep);
  return true;
}

bool CHTML::Load(const RString &name) {
  const std::string file = name.Data() ? name.Data() : "";
  const RString folder = GetMissionDirectory();
  // The mission's folder is tried first, then the name as given. Folder and name are joined
  // without a separator, so the folder has to end in one.
  if (folder.GetLength() > 0 && Load(RString((std::string(folder.Data()) + file).c_str()), false)) return true;
  return Load(name, false);
}

void CHTML::LoadFromText(const char *text, size_t size) {
  _fileName = RString();
  Parse(text, size, false);
}

// Splits the text into sections at lines with a named anchor; the anchor's own line adds no text.
// Before the first anchor an empty line also ends a section, after it empty lines are skipped. The
// lines "a", empty, "b", an anchor X and "c" make three sections: two without a name and X holding
// "c".
void CHTML::Parse(const char *text, size_t size, bool keep) {
  if (!keep) _sections.clear();
  // The selection is reset even when the old sections are kept, so a section has to be selected
  // again after loading.
  _current = -1;
  _activeLink = -1;
  Section section;
  bool named = false;
  const auto endSection = [&] {
    // A named section is stored even when it is empty, so that it can still be found; an unnamed
    // one needs text.
    if (named || section.text.GetLength() > 0) _sections.push_back(section);
    section = Section();
  };
  const auto addLine = [&](const std::string &line) {
    if (line.empty()) return;
    // The section keeps its raw lines, tags included, joined by line feeds, next to the fields
    // parsed from them.
    const std::string joined = section.text.GetLength() > 0 ? std::string(section.text.Data()) + "\n" + line : line;
    section.text = RString(joined.c_str());
    HtmlLineFields(line, section.fields, FieldText, FieldBreak);
  };
  size_t start = 0;
  while (start <= size) {
    size_t end = start;
    while (end < size && text[end] != '\n') ++end;
    std::string line(text + start, end - start);
    // Removes the carriage return of Windows line ends, without which an empty line would not
    // count as empty.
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

// Case is ignored and the first match wins, so among sections of the same name the earliest one
// hides the others.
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
  // An unknown name leaves the current section and its active link untouched.
  const int section = FindSection(name);
  if (section < 0) return false;
  // Selecting the section already shown keeps its active link; only a real switch goes to the
  // first field with a link, or to -1 when there is none.
  if (section == _current) return true;
  _current = section;
  _activeLink = -1;
  const std::vector<Field> &fields = _sections[size_t(section)].fields;
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].link.GetLength() > 0) {
      _activeLink = int(i);
      break;
    }
  return true;
}

namespace {
bool HtmlSameName(const RString &a, const RString &b) {
  return stricmp(a.Data() ? a.Data() : "", b.Data() ? b.Data() : "") == 0;
}
} // namespace

void CHTML::AddTabName(const RString &name) {
  // A name already held is not added again, in whatever case, so the indices of the tabs stay the
  // same.
  for (const RString &held : _tabNames)
    if (HtmlSameName(held, name)) return;
  _tabNames.push_back(name);
}

int CHTML::GetCurrentTabIndex() const {
  if (!ValidSection(_current)) return -1;
  // The order of the section's names decides before the order of the tabs: names B, A with tabs A,
  // B give 1.
  for (const RString &name : _sections[size_t(_current)].names)
    for (size_t tab = 0; tab < _tabNames.size(); ++tab)
      if (HtmlSameName(name, _tabNames[tab])) return int(tab);
  return -1;
}

RString CHTML::GetCurrentTabName() const {
  if (!ValidSection(_current)) return RString();
  for (const RString &name : _sections[size_t(_current)].names)
    for (const RString &tab : _tabNames)
      if (HtmlSameName(name, tab)) return name;
  return RString();
}

const CHTML::Field *CHTML::GetActiveLinkField() const {
  if (!ValidSection(_current)) return nullptr;
  const std::vector<Field> &fields = _sections[size_t(_current)].fields;
  // The index is checked again because clearing the section leaves it unchanged. The returned
  // pointer holds only until the fields or sections change.
  if (_activeLink < 0 || _activeLink >= int(fields.size())) return nullptr;
  const Field &field = fields[size_t(_activeLink)];
  return field.link.GetLength() > 0 ? &field : nullptr;
}

int CHTML::AddSection() {
  _sections.emplace_back();
  return int(_sections.size()) - 1;
}

void CHTML::ClearSection(int section) {
  // The names stay, so the section can still be found and filled again. The row heights also stay
  // until FormatSection runs.
  if (ValidSection(section)) _sections[section].fields.clear(), _sections[section].text = RString();
}

void CHTML::RemoveSection(int section) {
  if (!ValidSection(section)) return;
  _sections.erase(_sections.begin() + section);
  // The sections behind the removed one move down by one and the current index follows: with 3
  // current, removing 1 makes it 2. Indices held by callers need the same correction.
  if (_current == section) _current = -1, _activeLink = -1;
  else if (_current > section) --_current;
}

void CHTML::CopySection(int from, int to) {
  if (!ValidSection(from) || !ValidSection(to)) return;
  const std::vector<Field> copied = _sections[from].fields;  // from may be to
  for (Field field : copied) {
    // The document's indent is added to each field's own, so nested indents add up. Only fields
    // are copied, not the raw text or the rows.
    field.indent += _indent;
    _sections[to].fields.push_back(field);
  }
}

void CHTML::AddText(int section, const RString &text, const RString &link, float size) {
  AddText(section, text, FormatP, AlignLeft, link, size);
}

void CHTML::AddText(int section, const RString &text, int format, int align, const RString &link, float size) {
  if (!ValidSection(section)) return;
  Field field;
  field.text = text, field.link = link, field.size = size, field.indent = _indent;
  // An unknown format or alignment falls back to P and left. The size is taken as given, since a
  // negative one stands for the height of the format's class.
  field.format = format >= 0 && format < FormatCount ? format : FormatP;
  field.align = align >= AlignLeft && align <= AlignRight ? align : AlignLeft;
  _sections[section].fields.push_back(field);
}

// Rebuilds the row heights: a row is as high as its highest field, and a break closes it. With a P
// height of 0.02, a text of 0.03, a break of size 1 and another such break give rows of 0.03 and
// 0.02.
void CHTML::FormatSection(int section) {
  if (!ValidSection(section)) return;
  Section &held = _sections[size_t(section)];
  held.rows.clear();
  float row = 0;
  bool open = false;
  for (const Field &field : held.fields) {
    if (field.kind == FieldBreak) {
      held.rows.push_back(std::max(row, field.size * _heights[P]));
      row = 0, open = false;
      continue;
    }
    const float height = field.kind == FieldPicture ? field.height
                         : field.size >= 0           ? field.size
                                                     : _heights[field.format % TextClassCount];
    row = std::max(row, height), open = true;
  }
  // A last row without a break still counts, while a section that ends in a break gets no extra
  // empty row.
  if (open) held.rows.push_back(row);
}

void CHTML::AddBreak(int section, float size) {
  if (!ValidSection(section)) return;
  Field field;
  field.kind = FieldBreak, field.size = size, field.indent = _indent;
  _sections[section].fields.push_back(field);
}

int CHTML::AddPicture(int section, const RString &name, float width, float height, const RString &link) {
  if (!ValidSection(section)) return -1;
  Field field;
  field.kind = FieldPicture, field.text = name, field.link = link, field.indent = _indent;
  // The texture is not read here: an automatic width takes the picture as
  // square.
  field.width = width < 0 ? height : width, field.height = height;
  _sections[section].fields.push_back(field);
  return int(_sections[section].fields.size()) - 1;
}

// ---- briefings ----

void AddObjectiveLine(int32_t status, CHTML &document, int objective, int target) {
  // A hidden objective adds nothing at all, not even the break.
  if (status == ObjectiveHidden) return;
  const char *entry = "active";
  if (status == ObjectiveDone) entry = "done";
  else if (status == ObjectiveFailed) entry = "failed";
  else if (status != ObjectiveActive) FailedCheck(__FILE__, __LINE__, "Unknown objective type");
  RString picture;
  // Without the class or entry the picture name stays empty, but the picture field is still added
  // and keeps its space.
  if (ParamEntryPtr cls = Pars().FindEntry("RscObjectives"); cls && cls->IsClass())
    if (ParamEntryPtr name = cls->FindEntry(entry)) picture = name->GetValue();
  document.AddBreak(target, 1.0f);
  // The width of -1 makes the picture square. A P font height of 0.02 gives a side of 9.6 and an
  // indent of 1.2 * 9.6 = 11.52 for the text beside it.
  const int field = document.AddPicture(target, picture, -1, 480.0f * document.GetClassFontHeight(CHTML::P));
  if (field < 0) return;
  document.SetFieldAlignedWithNext(target, field);
  // The indent is set after the picture, which must not be indented itself, and goes back to 0
  // after the copy so that later fields start at the left again.
  document.SetIndent(1.2f * document.GetFields(target)[size_t(field)].width);
  document.CopySection(objective, target);
  document.SetIndent(0);
}

int32_t ObjectiveStatusOf(double value) {
  // NaN, infinities and values beyond 32 bits count as active. They are sorted out before the
  // cast, whose result would be undefined for them. Halves round away from zero, so 1.5 becomes 2.
  if (!std::isfinite(value) || value < double(INT32_MIN) || value > double(INT32_MAX)) return ObjectiveActive;
  const double rounded = std::round(value);
  return rounded > double(INT32_MAX) ? INT32_MAX : rounded < double(INT32_MIN) ? INT32_MIN : int32_t(rounded);
}


// One list lives for the whole run of the program, and PrepareBriefingPlan adds a side to it on
// each call.
std::vector<int32_t> &BriefingPlanRecord() {
  static std::vector<int32_t> record;
  return record;
}

void PrepareBriefingPlan(CHTML &document, int32_t side) {
  BriefingPlanRecord().push_back(side);
  // Without names or variables the plan depends on the side alone: plain objectives show as active
  // and hidden ones are left out.
  BuildPlanSection(document, side, RString(), RString(), nullptr);
}

namespace {

// Indexed by the side number, 0 for East to 3 for Civilian, the same numbers as in the prefix
// table below.
const char *const GBriefingSideSuffixes[] = {"East", "West", "Guerrila", "Civilian"};

// The name forms of objective sections, tried in this order so that a
// hidden side form is not read as the plain side form: the prefix, the
// side it is taken for (-1 every side), whether it is hidden, and the
// prefix of the objective's name.
struct BriefingObjectivePrefix {
  const char *prefix;
  int32_t side;
  bool hidden;
  const char *named;
};
// The last column leaves out the hidden part, so an objective has the same variable in both forms:
// OBJ_WEST_HIDDEN_1 and OBJ_WEST_1 both lead to OBJ_WEST_1.
const BriefingObjectivePrefix GBriefingObjectivePrefixes[] = {
    {"OBJ_WEST_HIDDEN_", 1, true, "OBJ_WEST_"},   {"OBJ_EAST_HIDDEN_", 0, true, "OBJ_EAST_"},
    {"OBJ_GUER_HIDDEN_", 2, true, "OBJ_GUER_"},   {"OBJ_CIVIL_HIDDEN_", 3, true, "OBJ_CIVIL_"},
    {"OBJ_HIDDEN_", -1, true, "OBJ_"},            {"OBJ_WEST_", 1, false, "OBJ_WEST_"},
    {"OBJ_EAST_", 0, false, "OBJ_EAST_"},         {"OBJ_GUER_", 2, false, "OBJ_GUER_"},
    {"OBJ_CIVIL_", 3, false, "OBJ_CIVIL_"},       {"OBJ_", -1, false, "OBJ_"},
};

bool BriefingHasPrefix(const char *name, const char *prefix) { return strnicmp(name, prefix, int(strlen(prefix))) == 0; }

// The status of an objective from the variable of its name (lower case in
// the namespace); 0 when it is unset or not a number.
int32_t BriefingObjectiveVariable(const GameDataNamespace &variables, const std::string &name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  GameValue value;
  if (!variables.VarGet(lower.c_str(), value) || value.GetType() != GameScalar) return ObjectiveActive;
  return ObjectiveStatusOf(value.GetScalar());
}

} // namespace

// For side 1, OBJ_WEST_HIDDEN_2 gives the variable OBJ_WEST_2 and sets hidden; for side 0 it gives
// false and leaves both outputs unchanged.
bool BriefingObjectiveName(const char *name, int32_t side, std::string &variable, bool &hidden) {
  if (!name || !BriefingHasPrefix(name, "OBJ_")) return false;
  // The search cannot run off the table: its last prefix is the plain "OBJ_", which the check
  // above has already found.
  const auto form = std::find_if(std::begin(GBriefingObjectivePrefixes), std::end(GBriefingObjectivePrefixes),
                                 [&](const BriefingObjectivePrefix &p) { return BriefingHasPrefix(name, p.prefix); });
  if (form->side >= 0 && form->side != side) return false;
  variable = std::string(form->named) + (name + strlen(form->prefix));
  hidden = form->hidden;
  return true;
}

// Goes from the most specific section to the most general: for "Plan" it tries the unit's name,
// the leader's name, the side as in "Plan.West", and last "Plan" itself. The result is -1 when
// none exists.
int FindBriefingSection(const CHTML &document, const char *base, int32_t side, const RString &unitName,
                        const RString &leaderName) {
  const auto named = [&](const char *suffix) {
    return document.FindSection((std::string(base) + "." + suffix).c_str());
  };
  for (const RString *name : {&unitName, &leaderName})
    if (name->GetLength() > 0)
      if (const int section = named(name->Data()); section >= 0) return section;
  if (side >= 0 && side < int32_t(std::size(GBriefingSideSuffixes)))
    if (const int section = named(GBriefingSideSuffixes[side]); section >= 0) return section;
  return document.FindSection(base);
}

// Rebuilds the "__PLAN" section from the matching plan and the side's objectives. The result tells
// whether the plan was the section on show, which the caller cannot find out afterwards if that
// section was removed.
bool BuildPlanSection(CHTML &document, int32_t side, const RString &unitName, const RString &leaderName,
                      const GameDataNamespace *statusVariables) {
  bool wasCurrent = false;
  int plan = document.FindSection("__PLAN");
  if (plan >= 0) {
    wasCurrent = document.GetCurrentSection() == plan;
    document.ClearSection(plan);
    // Sections further on that carry the same name are removed. The index does not advance after a
    // removal, since the next section has moved into its place.
    for (int other = plan + 1; other < document.GetSectionCount();) {
      bool carries = false;
      for (const RString &name : document.GetSectionNames(other))
        carries = carries || (name.Data() && stricmp(name.Data(), "__PLAN") == 0);
      if (!carries) {
        ++other;
        continue;
      }
      // Must be read before the removal, which resets the current section.
      wasCurrent = wasCurrent || document.GetCurrentSection() == other;
      document.RemoveSection(other);
    }
  } else {
    plan = document.AddSection();
    document.AddName(plan, RString("__PLAN"));
  }
  if (const int source = FindBriefingSection(document, "Plan", side, unitName, leaderName); source >= 0 && source != plan)
    document.CopySection(source, plan);
  for (int section = 0; section < document.GetSectionCount(); ++section) {
    if (section == plan) continue;
    // The loop runs over a copy of the names, so it does not depend on the document while
    // objectives are added to it.
    const std::vector<RString> names = document.GetSectionNames(section);
    for (const RString &held : names) {
      std::string objective;
      bool hidden = false;
      if (!BriefingObjectiveName(held.Data(), side, objective, hidden)) continue;
      // With variables given, the variable alone decides the status; the hidden form of the name
      // matters only without them.
      const int32_t status = statusVariables ? BriefingObjectiveVariable(*statusVariables, objective)
                             : hidden ? int32_t(ObjectiveHidden)
                                      : int32_t(ObjectiveActive);
      AddObjectiveLine(status, document, section, plan);
    }
  }
  // The rows are measured last, once all fields are in place.
  document.FormatSection(plan);
  return wasCurrent;
}

int FindBriefingMainSection(const CHTML &document, int32_t side) {
  return FindBriefingSection(document, "Main", side, RString(), RString());
}

namespace {

RString BriefingPersonName(const AIBrain &brain) {
  // The name is the person's variable name; a unit without a suitable person gives an empty
  // string, which the section search skips.
  const Entity *person = dynamic_cast<const Entity *>(brain.GetPerson());
  return person ? person->GetVarName() : RString();
}

} // namespace

BriefingUnit BriefingUnitOf(const AIBrain *unit) {
  BriefingUnit of;
  if (!unit) return of;
  of.name = BriefingPersonName(*unit);
  if (const AIGroup *group = unit->GetGroup()) {
    if (const AICenter *center = group->GetCenter()) of.side = center->GetSide();
    // The leader's name stays empty when the unit leads its own group, as it would only repeat the
    // same search.
    if (const AIBrain *leader = group->Leader(); leader && leader != unit) of.leaderName = BriefingPersonName(*leader);
  }
  return of;
}

int FindUnitBriefingSection(const CHTML &document, const char *base, const AIBrain *unit) {
  const BriefingUnit of = BriefingUnitOf(unit);
  return FindBriefingSection(document, base, of.side, of.name, of.leaderName);
}

bool BriefingLinkNumber(const char *text, int32_t &number) {
  if (!text || !*text) return false;
  const char *end = text + strlen(text);
  const auto [last, error] = std::from_chars(text, end, number);
  // The whole text has to be the number: "12" and "-3" pass, while "12a", " 12", "+12" and values
  // too large for 32 bits fail.
  return error == std::errc() && last == end;
}

bool IsMarkerLink(const RString &link) { return link.Data() && BriefingHasPrefix(link.Data(), "marker:"); }

// Searches in a circle for the next marker link and returns the cursor unchanged when there is
// none. With markers at 1 and 3, stepping forward from 3 wraps to 1, and stepping back from 1
// wraps to 3. Without a step the cursor's own field may be the result.
int NextMarkerLink(const std::vector<bool> &isMarkerLink, int cursor, bool forward, bool step) {
  const int count = int(isMarkerLink.size());
  if (count == 0) return cursor;
  int from = cursor;
  if (step) {
    from = forward ? cursor + 1 : cursor - 1;
    if (forward && from >= count) from = 0;
    if (!forward && from < 0) from = count - 1;
  } else if (from < 0) {
    from = 0;
  }
  // A cursor past the end is brought back to the count, so a forward search finds nothing ahead
  // and starts again at 0.
  from = std::min(from, count);
  if (forward) {
    for (int i = from; i < count; ++i)
      if (isMarkerLink[size_t(i)]) return i;
    for (int i = 0; i < from; ++i)
      if (isMarkerLink[size_t(i)]) return i;
  } else {
    for (int i = std::min(from, count - 1); i >= 0; --i)
      if (isMarkerLink[size_t(i)]) return i;
    for (int i = count - 1; i > from; --i)
      if (isMarkerLink[size_t(i)]) return i;
  }
  return cursor;
}

namespace {
const char *const GBriefingSectionCycle[] = {"__PLAN", "__BRIEFING", "Group", "TeamSwitch"};
} // namespace

// Only names the next section and does not switch to it. From "Group" it tries "TeamSwitch",
// "__PLAN" and "__BRIEFING" in turn and skips those the document lacks. The result is empty when
// the current tab is not in the cycle or no other section exists.
RString NextBriefingSection(const CHTML &document) {
  const RString current = document.GetCurrentTabName();
  if (current.GetLength() == 0) return RString();
  const int count = int(std::size(GBriefingSectionCycle));
  int at = 0;
  while (at < count && stricmp(GBriefingSectionCycle[at], current.Data()) != 0) ++at;
  if (at == count) return RString();
  for (int i = 1; i < count; ++i) {
    const char *name = GBriefingSectionCycle[(at + i) % count];
    if (document.FindSection(name) >= 0) return RString(name);
  }
  return RString();
}

void SelectMarkerLink(CHTML &document, bool forward, bool step) {
  const int section = document.GetCurrentSection();
  if (section < 0) return;
  std::vector<bool> markers;
  // Every field gets an entry, not just those with links, so a position in the list is also the
  // field's index.
  for (const CHTML::Field &field : document.GetFields(section)) markers.push_back(IsMarkerLink(field.link));
  document.SetActiveLink(NextMarkerLink(markers, document.GetActiveLink(), forward, step));
}

void TextToHTMLParser::OnStartElement(RString name, XMLAttributes &) {
  // The element name must be in lower case here, unlike in Parse. Other elements are logged and
  // add no field.
  if (strcmp(name.Data() ? name.Data() : "", "br") == 0) _document.AddBreak(_section, 1.0f);
  else LogErrorLine("Unknown text element '%s'", name.Data() ? name.Data() : "");
}

void TextToHTMLParser::OnCharacters(RString chars) { _document.AddText(_section, chars, CHTML::FormatP, CHTML::AlignLeft); }

bool TextToHTML(CHTML &document, int section, const char *text) {
  TextToHTMLParser parser(document, section);
  // A null text is read as empty input. The fields are appended to the section as the parser
  // reports them, so some may already be there when the result is false.
  QIStrStream in(text ? text : "", text ? uint32_t(strlen(text)) : 0u);
  return parser.Parse(in);
}
