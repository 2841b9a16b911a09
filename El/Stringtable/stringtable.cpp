/*
 * Loads tables of localised texts and answers look-ups over them. A load asks the XML hook first
 * and otherwise runs the CSV through the preprocessor; both ways end in LoadIntoStringtable, which
 * finds or creates the table and has a parser fill it through StringTable::Add. Look-ups walk the
 * table list and stop at the first hit, so the order set at insertion decides which text wins. The
 * language is read while loading, so GLanguage must be set before. Registered strings take their
 * text from "Global" at registration, so that table must be loaded by then.
 */
#include "El/Stringtable/stringtable.hpp"

#include <string>

#include "El/PreprocC/preprocC.hpp"
#include "El/QStream/qbank.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

namespace {
// Source positions of the loader's assertion and check lines.
constexpr const char *StringtableSourceFile = "El/Stringtable/stringtable";
constexpr int PriorityAssertLine = 237;
constexpr int NoFormatCheckLine = 503;

// Longer cells are cut to this length, but their remaining characters are still consumed, so the
// next cell starts in the right place.
constexpr int MaxCellLength = 4095;

constinit StringtableExtParserFunctions GBaseExtParser;
constinit CPreprocessorFunctions GStringtablePreprocessor;
constinit StringtableFunctions GStringtableLocalize;
} // namespace

RString GLanguage;
// Constant initialisation gives the hook its value before any dynamic initialiser runs, so
// start-up code elsewhere can install another one without having it overwritten.
constinit StringtableExtParserFunctions *GStringtableExtParserFunctions = &GBaseExtParser;
constinit PreprocessorFunctions *GStringtablePreprocessorFunctions = &GStringtablePreprocessor;

StringtableFunctions *StringtableLocalizeHook() { return &GStringtableLocalize; }

// A null key is looked up as the empty key.
RString StringtableFunctions::Localize(const char *key) { return LocalizeStringByName(key ? key : ""); }

// ---- tables ------------------------------------------------------------------------

void StringTable::Add(const char *key, const char *text) {
  // The map signals a miss with a special null item rather than a pointer, hence the NotNull test.
  // Loading a second file into a table without clear also comes through here, so it can add keys
  // but not change texts.
  if (_entries.NotNull(_entries.Find(key))) {
    LogReportLine("Item %s listed twice", key);
    return;
  }
  StringTableItem item;
  item.key = RString(key);
  item.text = RString(text);
  _entries.Add(item);
}

const StringTableItem *StringTable::Find(const char *key) const {
  // The pointer returned leads into the table's own entries; copy the text before the table is
  // changed or unloaded.
  const StringTableItem &item = _entries.Find(key ? key : "");
  return _entries.IsNull(item) ? nullptr : &item;
}

// The result is a plain pointer that holds no reference; the manager's list keeps the table alive.
StringTable *StringTableManager::Find(const char *name) const {
  for (const Ref<StringTable> &t : tables) {
    if (stricmp(t->GetName(), name) == 0) return t;
  }
  return nullptr;
}

StringTableManager &GStringTables() {
  static StringTableManager manager;
  return manager;
}

// ---- the CSV form ---------------------------------------------------------------------

namespace {

// A cursor over the whole text. ReadCell stays within the current row, apart from line breaks
// inside quotes, and only SkipLine goes on to the next row, so each row's handling has to end with
// SkipLine.
class CsvReader {
public:
  explicit CsvReader(std::string text) : _text(std::move(text)) {}

  bool AtEnd() const { return _pos >= _text.size(); }

  // One cell; at a line end or the end of input an empty cell, not moving.
  std::string ReadCell() {
    while (!AtEnd() && IsBlank(_text[_pos])) ++_pos;
    std::string cell;
    // Because the line end is not consumed, a row with too few cells gives empty texts instead of
    // taking cells from the next row.
    if (AtEnd() || _text[_pos] == '\r' || _text[_pos] == '\n') return cell;
    // Inside quotes, commas and line breaks belong to the cell and a doubled quote stands for one:
    // "a ""b"", c" reads as a "b", c.
    if (_text[_pos] == '"') {
      ++_pos;
      while (!AtEnd()) {
        char c = _text[_pos++];
        if (c == '"') {
          if (!AtEnd() && _text[_pos] == '"') {
            ++_pos;
          } else {
            break;
          }
        }
        if (cell.size() < MaxCellLength) cell.push_back(c);
      }
      // The rest up to the next comma (consumed) or line end is dropped.
      while (!AtEnd() && _text[_pos] != '\r' && _text[_pos] != '\n') {
        if (_text[_pos++] == ',') break;
      }
      return cell;
    }
    // An unquoted cell keeps its trailing blanks, and a quote that is not its first character is
    // ordinary text.
    while (!AtEnd()) {
      char c = _text[_pos];
      if (c == '\r' || c == '\n') break;
      ++_pos;
      if (c == ',') break;
      if (cell.size() < MaxCellLength) cell.push_back(c);
    }
    return cell;
  }

  // Only '\n' ends the line, so the '\r' of a "\r\n" pair is passed over on the way.
  void SkipLine() {
    while (!AtEnd()) {
      if (_text[_pos++] == '\n') return;
    }
  }

private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

  std::string _text;
  size_t _pos = 0;
};

std::string ReadAll(QIStream &in) {
  std::string text;
  char buffer[4096];
  for (;;) {
    int n = in.Read(buffer, sizeof buffer);
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
    // A block that is not full counts as the end of the stream; its bytes have already been
    // appended. The other two tests end the loop when the last block was exactly full or the read
    // failed.
    if (n < static_cast<int>(sizeof buffer) || in.AtEnd() || in.Failed()) break;
  }
  return text;
}

} // namespace

// Rows before the one starting with "LANGUAGE" are skipped. That row fixes the column, and each
// later row gives one key and the text of that column.
void ParseStringtableCSV(QIStream &in, StringTable &table, const char *language) {
  CsvReader csv(ReadAll(in));
  for (;;) {
    if (csv.AtEnd()) return; // no header: nothing is loaded
    std::string first = csv.ReadCell();
    if (stricmp(first.c_str(), "LANGUAGE") == 0) break;
    csv.SkipLine();
  }
  int column = -1;
  // Columns count from the cell after "LANGUAGE". With the header LANGUAGE,English,German and the
  // language German, column is 1, so each row below skips one cell after its key and takes the
  // second.
  for (int i = 0;; ++i) {
    std::string name = csv.ReadCell();
    // An empty cell ends the list, whether it comes from the line end or from two commas in a row.
    if (name.empty()) break;
    if (stricmp(name.c_str(), language) == 0) {
      column = i;
      break;
    }
  }
  csv.SkipLine();
  if (column < 0) {
    LogReportLine("Unsupported language %s in stringtable", language);
    // An unknown language falls back to the first language column, so the keys still get a text.
    column = 0;
  }
  while (!csv.AtEnd()) {
    std::string key = csv.ReadCell();
    if (key.empty() || stricmp(key.c_str(), "COMMENT") == 0) {
      // ReadCell does not move on an empty line; without this skip the loop would never end.
      csv.SkipLine();
      continue;
    }
    for (int i = 0; i < column; ++i) csv.ReadCell();
    std::string text = csv.ReadCell();
    table.Add(key.c_str(), text.c_str());
    csv.SkipLine();
  }
}

// ---- loading ---------------------------------------------------------------------------

void LoadIntoStringtable(const char *name, QIStream &in, float priority, bool clear, bool xml) {
  // A table that already exists keeps its place and its priority, even when the one passed
  // differs; the difference is only reported.
  StringTableManager &m = GStringTables();
  StringTable *table = m.Find(name);
  if (table) {
    if (table->GetPriority() != priority) {
      FailedAssertion(StringtableSourceFile, PriorityAssertLine, "table.GetPriority() == priority");
    }
    if (clear) table->Clear();
  } else {
    Ref<StringTable> added = new StringTable(name, priority);
    int at = m.tables.Size();
    // The new table goes before the first one of strictly lower priority, so equals stay in
    // loading order. Adding priority 1 to a list of 2, 1, 0 inserts at index 2, behind the older
    // 1, whose texts therefore win.
    for (int i = 0; i < m.tables.Size(); ++i) {
      if (m.tables[i]->GetPriority() < priority) {
        at = i;
        break;
      }
    }
    m.tables.Insert(at, added);
    // The reference held in the list keeps the table alive after the local one ends with this
    // block.
    table = added;
  }
  const char *language = GLanguage.Data();
  if (xml) {
    // With the XML parser, false does not mean that nothing was loaded: the entries are in the
    // table, some with the text of another language.
    if (!GStringtableExtParserFunctions->ParseXml(in, *table, language)) {
      LogReportLine("Unsupported language %s in stringtable", language);
    }
  } else {
    ParseStringtableCSV(in, *table, language);
  }
}

namespace {
// A null bank means a plain file.
bool LoadCsv(const char *table, QFBank *bank, const char *fileName, float priority, bool clear,
             const char *const *symbols) {
  PreprocessorDefines defines;
  defines.symbols = symbols;
  // The CSV reader knows no directives and would enter a line directive below the header as a key.
  defines.lineDirectives = false;
  QOStrStream out;
  bool ok = bank ? GStringtablePreprocessorFunctions->Preprocess(out, *bank, fileName, &defines)
                 : GStringtablePreprocessorFunctions->Preprocess(out, fileName, &defines);
  // The whole file is preprocessed before the table is touched, so an error leaves the old entries
  // in place even when clear is set.
  if (!ok) {
    LogErrorLine("Stringtable %s: preprocessor error", fileName);
    return false;
  }
  QIStrStream in;
  in.InitFromOutput(out);
  LoadIntoStringtable(table, in, priority, clear, false);
  return true;
}
} // namespace

bool LoadStringtable(const char *table, const char *fileName, float priority, bool clear,
                     const char *const *symbols) {
  {
    // The inner scope closes this stream before the CSV form is tried.
    QIFStreamB xml;
    if (GStringtableExtParserFunctions->FindXml(fileName, xml)) {
      LoadIntoStringtable(table, xml, priority, clear, true);
      return true;
    }
  }
  // A missing file gives false without a message, while a preprocessor error is logged.
  if (!QIFStreamB::FileExist(fileName)) return false;
  return LoadCsv(table, nullptr, fileName, priority, clear, symbols);
}

bool LoadStringtable(const char *table, QFBank *bank, const char *fileName, float priority,
                     bool clear, const char *const *symbols) {
  // Passed on, a null bank would make LoadCsv read a plain file of that name.
  if (!bank) return false;
  {
    QIFStreamB xml;
    if (GStringtableExtParserFunctions->FindXmlInBank(bank, fileName, xml)) {
      LoadIntoStringtable(table, xml, priority, clear, true);
      return true;
    }
  }
  if (!bank->FileExists(fileName)) return false;
  return LoadCsv(table, bank, fileName, priority, clear, symbols);
}

// Strings registered from the table keep their ids and texts, since these are stored apart from
// it.
void UnloadStringtable(const char *name) {
  StringTableManager &m = GStringTables();
  for (int i = 0; i < m.tables.Size(); ++i) {
    if (stricmp(m.tables[i]->GetName(), name) == 0) {
      m.tables.Delete(i);
      return;
    }
  }
}

// Ids start again at 0 afterwards, so one kept from before may be unregistered or name a different
// string.
void ClearStringtables() {
  StringTableManager &m = GStringTables();
  m.tables.Clear();
  m.registered.Clear();
}

// ---- lookups -----------------------------------------------------------------------------

RString TryLocalizeStringByName(const char *key, RString &tableName) {
  // tableName is written only on a hit. A caller that uses it to tell whether the key was found
  // must pass it in empty.
  for (const Ref<StringTable> &t : GStringTables().tables) {
    if (const StringTableItem *item = t->Find(key)) {
      tableName = t->GetName();
      return item->text;
    }
  }
  return RString();
}

RString TryLocalizeStringByName(const char *key) {
  RString tableName;
  return TryLocalizeStringByName(key, tableName);
}

RString LocalizeStringByName(const char *key) {
  for (const Ref<StringTable> &t : GStringTables().tables) {
    if (const StringTableItem *item = t->Find(key)) return item->text;
  }
  LogReportLine("String %s not found", key);
  return RString(MissingStringText);
}

RString LocalizeString(int32_t id) {
  const StringTableManager &m = GStringTables();
  // The -1 of a failed registration fails this test too, so it can be passed here and gives the
  // marker text.
  if (id >= 0 && id < m.registered.Size()) return m.registered[id].text;
  LogReportLine("String id %d is not registered", static_cast<int>(id));
  return RString(UnregisteredStringText);
}

int32_t RegisterString(const char *key) { return RegisterString(key, nullptr); }

// Every successful call appends an item, so registering the same key twice gives two ids. Without
// a tally each failure is a report line of its own.
int32_t RegisterString(const char *key, StringRegistrationTally *tally) {
  StringTableManager &m = GStringTables();
  StringTable *global = m.Find("Global");
  if (!global) {
    if (tally) {
      ++tally->withoutTable;
      if (tally->developerLines) LogDeveloperLine("Cannot register string %s - global stringtable not found", key);
    } else {
      LogReportLine("Cannot register string %s - global stringtable not found", key);
    }
    return -1;
  }
  StringTableItem item;
  item.key = RString(key);
  if (const StringTableItem *found = global->Find(key)) {
    item.text = found->text;
  } else {
    if (tally) {
      ++tally->unknown;
      if (tally->developerLines) LogDeveloperLine("Cannot register unknown string %s", key);
    } else {
      LogReportLine("Cannot register unknown string %s", key);
    }
    // An unknown key still gets a valid id; its text names the key, so the gap shows where the
    // string is displayed.
    item.text = RString("Missing string ", key);
  }
  return m.registered.Add(item);
}

namespace {
bool GGlobalTableOptional = false;
} // namespace

void SetGlobalStringTableOptional(bool optional) { GGlobalTableOptional = optional; }

void ReportStringRegistration(const StringRegistrationTally &tally) {
  constexpr const char *WithoutTableText = "Cannot register %d strings - global stringtable not found";
  // The optional setting quietens only the missing table; unknown keys are reported below in
  // either case.
  if (tally.withoutTable > 0 && GGlobalTableOptional)
    LogDeveloperLine(WithoutTableText, static_cast<int>(tally.withoutTable));
  else if (tally.withoutTable > 0)
    LogReportLine(WithoutTableText, static_cast<int>(tally.withoutTable));
  if (tally.unknown > 0)
    LogReportLine("Cannot register %d unknown strings - not in the global stringtable",
                  static_cast<int>(tally.unknown));
}

RString LocalizeReference(const char *text) {
  if (text && text[0] == '@') return LocalizeStringByName(text + 1);
  return RString(text);
}

RString LocalizeReference(const char *text, RString &tableName) {
  // Unlike the form above, a miss gives an empty text without a message.
  if (text && text[0] == '@') return TryLocalizeStringByName(text + 1, tableName);
  return RString(text);
}

RString LocalizedString::GetLocalizedValue() const {
  if (kind == StringtableText) return LocalizeStringByName(text);
  return text;
}

namespace {
// The key of an "@" text found in the table "Global" as a table text; any
// other text plain. The mission path, when given, is named for a key that
// only another table holds.
LocalizedString MakeLocalizedStringOf(const RString &text, const char *missionPath) {
  const char *value = text.Data();
  if (value && value[0] == '@') {
    RString tableName;
    (void)TryLocalizeStringByName(value + 1, tableName);
    // Only the first table holding the key counts. If "Mission" and "Global" both have it, the
    // mission's higher priority puts "Mission" in tableName and the text stays plain.
    if (tableName.Data() && stricmp(tableName.Data(), "Global") == 0)
      return LocalizedString(RString(value + 1), LocalizedString::StringtableText);
    // An empty tableName means that no table has the key, which is not reported here.
    if (missionPath && tableName.GetLength() > 0)
      LogReportLine("%s: string %s cannot be localized client-side - move to global stringtable", missionPath,
                    value + 1);
  }
  return LocalizedString(text, LocalizedString::PlainText);
}
} // namespace

LocalizedString MakeLocalizedString(const RString &text) { return MakeLocalizedStringOf(text, nullptr); }

LocalizedString MakeLocalizedString(const RString &text, const RString &missionPath) {
  // A null path would switch the message off in the helper, so an empty one is passed as "".
  return MakeLocalizedStringOf(text, missionPath.Data() ? missionPath.Data() : "");
}

RString LocalizeFormatted(const AutoArray<LocalizedString> &args) {
  if (args.Size() == 0) {
    FailedCheck(StringtableSourceFile, NoFormatCheckLine, "No localization format string");
    return RString();
  }
  RString format = args[0].GetLocalizedValue();
  std::string result;
  int next = 1;
  // Arguments are appended without being scanned, so a '%' inside one is kept. The format "%s:
  // %s%%" with "Fuel" and "80" gives "Fuel: 80%".
  for (const char *p = format.Data(); *p; ++p) {
    if (*p != '%') {
      result.push_back(*p);
      continue;
    }
    char c = *++p;
    // A '%' at the very end is dropped; leaving here keeps the loop's ++p from stepping past the
    // terminator.
    if (c == 0) break;
    if (c == 's') {
      if (next < args.Size()) result += args[next++].GetLocalizedValue().Data();
    } else {
      result.push_back(c); // "%%" gives "%"; other letters stay without the '%'
    }
  }
  return RString(result.c_str());
}
