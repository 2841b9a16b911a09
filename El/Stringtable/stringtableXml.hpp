#pragma once
// The XML form of string tables: for a name ending in ".csv" the same name
// with ".xml" is looked for; entries are "Text" or "Key" elements with an
// "ID" attribute holding one element per language. The text taken is the
// current language's, else "Original", else "English", else the first given.

#include <string>

#include "El/Stringtable/stringtable.hpp"
#include "El/Xml/xml.hpp"

class StringtableParser : public SAXParser {
public:
  StringtableParser(StringTable &table, const char *language)
      : _table(table), _language(language ? language : "") {}

  void OnStartElement(RString name, XMLAttributes &attributes) override;
  void OnEndElement(RString name) override;
  void OnCharacters(RString chars) override;

  // Lowest rank over the finished entries: 4 when every entry had a text in
  // the language (also when there was none).
  int LowestRank() const { return _lowestRank; }

private:
  void CloseLanguage();

  StringTable &_table;
  std::string _language;
  std::string _entryElement;
  std::string _id;
  bool _languageOpen = false;
  std::string _languageElement;
  std::string _languageText;
  std::string _chosen;
  int _rank = 0;
  int _lowestRank = 4;
};

class StringtableXMLParserFunctions : public StringtableExtParserFunctions {
public:
  constexpr StringtableXMLParserFunctions() = default;
  bool FindXmlInBank(QFBank *bank, const char *name, QIFStreamB &in) override;
  bool FindXml(const char *name, QIFStreamB &in) override;
  bool ParseXml(QIStream &in, StringTable &table, const char *language) override;
};

// The process's StringtableXMLParserFunctions object, for programs that read
// the XML form to install in GStringtableExtParserFunctions.
StringtableXMLParserFunctions *StringtableXmlHook();
