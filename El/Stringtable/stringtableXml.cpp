/*
 * Finds the ".xml" file that goes with a ".csv" name and fills a string table from it. The
 * parser's callbacks share the state of one open entry: a start tag with an ID opens it, each
 * language element inside competes for the chosen text by rank, and the entry's end tag adds the
 * result to the table. The lowest rank of all entries tells ParseXml whether the wanted language
 * was complete.
 */
#include "El/Stringtable/stringtableXml.hpp"

#include <cstring>

#include "El/QStream/qbank.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"

namespace {
constinit StringtableXMLParserFunctions GStringtableXml;

// name with its ".csv" extension (any case) replaced by ".xml"; empty when
// the name has another or no extension.
std::string XmlName(const char *name) {
  if (!name) return std::string();
  const char *dot = FileExtension(name);
  if (stricmp(dot, ".csv") != 0) return std::string();
  return std::string(name, dot) + ".xml";
}
} // namespace

StringtableXMLParserFunctions *StringtableXmlHook() { return &GStringtableXml; }

void StringtableParser::OnStartElement(RString name, XMLAttributes &attributes) {
  // An empty _id means that no entry is open, so wrapping elements pass without effect.
  if (_id.empty()) {
    if (strcmp(name, "Text") != 0 && strcmp(name, "Key") != 0) return;
    const XMLAttribute *id = attributes.Find("ID");
    if (!id) return;
    _entryElement = name.Data();
    _id = id->value.Data();
    _chosen.clear();
    _rank = 0;
    return;
  }
  // A second element inside a language element is reported under the outer one's name and then
  // takes its place.
  if (_languageOpen) {
    LogReportLine("Unexpected stringtable format inside <Text ID=\"%s\"><%s>", _id.c_str(),
                  _languageElement.c_str());
  }
  _languageOpen = true;
  _languageElement = name.Data();
  _languageText.clear();
}

void StringtableParser::OnCharacters(RString chars) {
  if (_languageOpen) _languageText = chars.Data();
}

// Ranks are 4 for the wanted language, 3 for "Original", 2 for "English" and 1 for the first other
// one. With Czech wanted, the sequence French, English, Original climbs 1, 2, 3 and ends with the
// "Original" text; a Czech element anywhere would win with 4.
void StringtableParser::CloseLanguage() {
  _languageOpen = false;
  const char *element = _languageElement.c_str();
  if (stricmp(element, _language.c_str()) == 0) {
    _rank = 4;
    _chosen = _languageText;
  } else if (_rank < 4 && stricmp(element, "Original") == 0) {
    _rank = 3;
    _chosen = _languageText;
  } else if (_rank < 3 && stricmp(element, "English") == 0) {
    _rank = 2;
    _chosen = _languageText;
  } else if (_rank == 0) {
    _rank = 1;
    _chosen = _languageText;
  }
}

void StringtableParser::OnEndElement(RString name) {
  if (!_entryElement.empty() && _entryElement == name.Data()) {
    // A language element still open at this point has its text dropped.
    if (_languageOpen) {
      LogReportLine("Unexpected stringtable format inside <Text ID=\"%s\"><%s>", _id.c_str(),
                    _languageElement.c_str());
      _languageOpen = false;
    }
    if (!_id.empty()) {
      // An entry without any finished language has rank 0 and is still added, with an empty text.
      if (_rank < _lowestRank) _lowestRank = _rank;
      _table.Add(_id.c_str(), _chosen.c_str());
    }
    _id.clear();
    _entryElement.clear();
    return;
  }
  if (_languageOpen) CloseLanguage();
}

bool StringtableXMLParserFunctions::FindXml(const char *name, QIFStreamB &in) {
  std::string xml = XmlName(name);
  if (xml.empty() || !QIFStreamB::FileExist(xml.c_str())) return false;
  in.AutoOpen(xml.c_str());
  // If opening fails, the loader sees false and goes on to the CSV form.
  return !in.Failed();
}

bool StringtableXMLParserFunctions::FindXmlInBank(QFBank *bank, const char *name, QIFStreamB &in) {
  std::string xml = XmlName(name);
  if (!bank || xml.empty() || !bank->FileExists(xml.c_str())) return false;
  in.OpenFromBank(bank, xml.c_str());
  return !in.Failed();
}

bool StringtableXMLParserFunctions::ParseXml(QIStream &in, StringTable &table, const char *language) {
  StringtableParser parser(table, language);
  parser.Parse(in);
  return parser.LowestRank() == 4;
}
