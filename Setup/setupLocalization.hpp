#pragma once
// The installer's language and its table of localised texts ("global"): a
// "setup.csv" in the current folder, else the built-in "SETUP.CSV".
#include <cstdint>
#include <string>
#include <string_view>

namespace Setup {

class SetupObject;

struct SetupLanguage {
  const char *name;   // the string tables' column name ("German")
  const char *suffix; // for localised files (".german"); "" for English
};
// The language of a primary language id.
SetupLanguage LanguageOfPrimaryId(uint32_t primaryId);
// The language suffix chosen at start-up.
const std::string &LanguageSuffix();

// Sets the current language from the user's and loads the table.
void LoadSetupLocalization(SetupObject &setup);
// The localised text of a key with its escapes replaced; "KEY ... not
// localized!" for an empty cell, "!!! MISSING STRING" for an absent key.
std::string LocalizeSetupText(std::string_view key);

// Replaces "$identifier" by the localised text of the identifier (the text
// put in place is examined again) and, with a product name given, "%0" by
// it. Expansion stops after 16 nested insertions or 64 KiB of text and keeps
// the rest as written. True when anything was replaced.
bool ExpandTextReferences(std::string &text, const std::string *productName);

} // namespace Setup
