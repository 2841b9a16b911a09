#pragma once
// Localised string tables: files that give, for each key, its text in
// several languages (CSV read through the preprocessor, or XML through the
// external parser hook). Loaded tables are searched by descending priority
// ("Mission" 2, "Campaign" 1, "Global" 0); keys compare without case.
// Fixed texts of the program are registered once as numeric string ids.

#include <cstdint>

#include "El/Hooks/serviceHooks.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/hashMap.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

class QIStream;
class QIFStreamB;
class QFBank;

struct StringTableItem {
  RString key;
  RString text;
  const char *GetKey() const { return key.Data(); }
};

class StringTable : public RefCount {
public:
  using Entries = MapStringToClass<StringTableItem, AutoArray<StringTableItem>,
                                   MapClassTraitsNoCase<StringTableItem>>;

  StringTable(const char *name, float priority) : _name(name), _priority(priority) {}

  const RString &GetName() const { return _name; }
  float GetPriority() const { return _priority; }
  int Size() const { return _entries.NItems(); }

  // Adds an entry; a key already in the table is reported ("Item %s listed
  // twice") and keeps its first text.
  void Add(const char *key, const char *text);
  // The entry of a key (any case), or null.
  const StringTableItem *Find(const char *key) const;
  // Removes every entry (back to 15 buckets).
  void Clear() { _entries.Clear(true); }

private:
  Entries _entries;
  RString _name;
  float _priority;
};

class StringTableManager {
public:
  // Tables in descending priority.
  AutoArray<Ref<StringTable>> tables;
  // Registered strings; the index is the numeric string id.
  AutoArray<StringTableItem> registered;

  // The first table of that name (compared without case), or null.
  StringTable *Find(const char *name) const;
};

// The process's tables (built on first use).
StringTableManager &GStringTables();

// The current language: a CSV column or XML element name.
extern RString GLanguage;

// ---- hooks ---------------------------------------------------------------------

// Finds and parses the XML form of a table. The base finds nothing.
class StringtableExtParserFunctions {
public:
  constexpr StringtableExtParserFunctions() = default;
  virtual ~StringtableExtParserFunctions() = default;
  virtual bool FindXmlInBank(QFBank *bank, const char *name, QIFStreamB &in) { return false; }
  virtual bool FindXml(const char *name, QIFStreamB &in) { return false; }
  // True when every entry had a text in the language.
  virtual bool ParseXml(QIStream &in, StringTable &table, const char *language) { return false; }
};

// The XML form finder and parser of the loader, and the preprocessor the CSV
// form is read through (the macro preprocessor unless a program installs
// another).
extern StringtableExtParserFunctions *GStringtableExtParserFunctions;
extern PreprocessorFunctions *GStringtablePreprocessorFunctions;

// The localisation hook over the global tables: LocalizeStringByName.
class StringtableFunctions : public LocalizeStringFunctions {
public:
  constexpr StringtableFunctions() = default;
  RString Localize(const char *key) override;
};
// The process's StringtableFunctions object, for hook pointers.
StringtableFunctions *StringtableLocalizeHook();

// ---- loading -------------------------------------------------------------------

// Loads a table from a file (XML form first, else CSV through the
// preprocessor with the predefined symbols: name, value, ..., null). False
// when neither form exists or the preprocessor fails.
[[nodiscard]] bool LoadStringtable(const char *table, const char *fileName, float priority, bool clear,
                                   const char *const *symbols = nullptr);
[[nodiscard]] bool LoadStringtable(const char *table, QFBank *bank, const char *fileName, float priority,
                                   bool clear, const char *const *symbols = nullptr);
// Enters a stream into a table (created in priority order when missing;
// emptied first with clear). xml: the stream holds the XML form.
void LoadIntoStringtable(const char *table, QIStream &in, float priority, bool clear, bool xml);
// Reads the CSV form (already preprocessed) into a table for a language.
void ParseStringtableCSV(QIStream &in, StringTable &table, const char *language);

void UnloadStringtable(const char *table);
// Removes all tables and all registered string ids.
void ClearStringtables();

// ---- lookups -------------------------------------------------------------------

constexpr const char *MissingStringText = "!!! MISSING STRING";
constexpr const char *UnregisteredStringText = "!!! UNREGISTERED STRING";

// The text of the first table holding the key; else "String %s not found"
// is reported and "!!! MISSING STRING" returned.
RString LocalizeStringByName(const char *key);
// The same without a message; empty when not found.
RString TryLocalizeStringByName(const char *key);
RString TryLocalizeStringByName(const char *key, RString &tableName);
// The text registered under the id, else "!!! UNREGISTERED STRING".
RString LocalizeString(int32_t id);
// Registers a key of the table "Global"; the id, or -1 without that table.
int32_t RegisterString(const char *key);
// What a run of registrations could not do. Registered with a tally, a key
// that fails is counted and its own line goes to the developer output only;
// ReportStringRegistration then says it once per kind, so registering the
// program's hundreds of fixed texts without a string table gives one line.
struct StringRegistrationTally {
  int32_t withoutTable = 0;
  int32_t unknown = 0;
  // Whether the per-key lines are made at all: a run of registrations asks
  // once whether the developer output takes them, not once per key.
  bool developerLines = true;
};
int32_t RegisterString(const char *key, StringRegistrationTally *tally);
void ReportStringRegistration(const StringRegistrationTally &tally);
// A program that shows none of the registered texts (a converter) runs
// without a "Global" table as a matter of course: with this set, the count of
// keys registered without one is a developer line, not a report line.
void SetGlobalStringTableOptional(bool optional);
// A text beginning with "@" is a key (without the "@"); others come back.
RString LocalizeReference(const char *text);
RString LocalizeReference(const char *text, RString &tableName);

// A text that is either literal (kind 0) or a string table key (kind 1).
struct LocalizedString {
  enum Kind : int32_t { PlainText = 0, StringtableText = 1 };
  RString text;
  int32_t kind = PlainText;

  LocalizedString() = default;
  LocalizedString(const RString &t, int32_t k) : text(t), kind(k) {}
  RString GetLocalizedValue() const;
};

// The form a text is sent to other machines in: a text of "@" and a key of
// the table "Global" (which every machine has) becomes that key (kind 1);
// any other text stays as it is (kind 0).
LocalizedString MakeLocalizedString(const RString &text);
// The same for a text of the mission at the path: an "@" key found in a
// table other than "Global" stays plain, and "%s: string %s cannot be
// localized client-side - move to global stringtable" names the path and
// the key.
LocalizedString MakeLocalizedString(const RString &text, const RString &missionPath);

// Element 0 is the format: each "%s" takes the next argument (nothing once
// they are used up), "%%" gives "%", "%" before anything else is dropped.
RString LocalizeFormatted(const AutoArray<LocalizedString> &args);
