#include "Setup/setupLocalization.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/knownFolders.hpp"
#include "Es/Platform/userLanguage.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/setupObject.hpp"

namespace Setup {

namespace {

std::string &Suffix() {
  static std::string suffix;
  return suffix;
}

constexpr const char *TableName = "global";

} // namespace

SetupLanguage LanguageOfPrimaryId(uint32_t primaryId) {
  switch (primaryId & 0x3FF) {
  case 5: return {"Czech", ".czech"};
  case 7: return {"German", ".german"};
  case 10: return {"Spanish", ".spanish"};
  case 12: return {"French", ".french"};
  case 16: return {"Italian", ".italian"};
  case 21: return {"Polish", ".polish"};
  case 25: return {"Russian", ".russian"};
  default: return {"English", ""};
  }
}

const std::string &LanguageSuffix() { return Suffix(); }

void LoadSetupLocalization(SetupObject &setup) {
  SetupLanguage language = LanguageOfPrimaryId(Platform::UserPrimaryLanguage());
  GLanguage = language.name;
  Suffix() = language.suffix;
  if (FileReadable("setup.csv")) {
    (void)LoadStringtable(TableName, "setup.csv", 0, true);
    return;
  }
  const std::string *table = LoadBuiltInResource(setup, "SETUP.CSV");
  std::string temp;
  if (!table || !Platform::GetTemporaryFolder(temp)) return;
  std::string path = temp + "/__localizeSetup.csv";
  // A name anyone can predict in a shared folder: only a new file of ours
  // is written, never one reached through a planted link.
  Platform::DeleteFile(path);
  Platform::FileHandle file = Platform::OpenWriteExclusive(path);
  if (file == Platform::InvalidFile) return;
  bool written = Platform::WriteFile(file, table->data(), table->size());
  Platform::CloseFile(file);
  if (written) (void)LoadStringtable(TableName, path.c_str(), 0, true);
  Platform::DeleteFile(path);
}

std::string LocalizeSetupText(std::string_view key) {
  std::string text = LocalizeStringByName(std::string(key).c_str()).Data();
  if (text.empty()) return std::string(key) + " ... not localized!";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    char next = text[i + 1];
    char replaced = next == '"' ? '"' : next == '\'' ? '\'' : next == '\\' ? '\\' : next == 'n' ? '\n'
                  : next == 'r' ? '\r' : next == 't' ? '\t' : 0;
    if (replaced) {
      out += replaced;
      ++i;
    } else {
      out += '\\';
    }
  }
  return out;
}

bool ExpandTextReferences(std::string &text, const std::string *productName) {
  constexpr size_t MaxDepth = 16;
  constexpr size_t MaxText = 64 * 1024;
  bool changed = false;
  std::vector<size_t> insertedEnds; // ends of the inserted texts that enclose the scan position
  size_t pos = 0;
  for (;;) {
    pos = text.find_first_of("%$", pos);
    if (pos == std::string::npos || pos + 1 >= text.size()) break;
    while (!insertedEnds.empty() && insertedEnds.back() <= pos) insertedEnds.pop_back();
    std::string replacement;
    size_t length;
    if (text[pos] == '$') {
      length = 1;
      while (pos + length < text.size()) {
        char c = text[pos + length];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) break;
        ++length;
      }
      replacement = LocalizeSetupText(text.substr(pos + 1, length - 1));
    } else if (text[pos + 1] == '0' && productName) {
      length = 2;
      replacement = *productName;
    } else {
      ++pos;
      continue;
    }
    if (insertedEnds.size() >= MaxDepth) {
      // Too deeply nested (a text that refers to itself): kept as written.
      pos += length;
      continue;
    }
    if (text.size() - length + replacement.size() > MaxText) break;
    text.replace(pos, length, replacement);
    changed = true;
    const size_t grow = replacement.size() - length; // wraps when shrinking; sums stay right
    for (size_t &end : insertedEnds) end += grow;
    if (!replacement.empty()) insertedEnds.push_back(pos + replacement.size());
  }
  return changed;
}

} // namespace Setup
