/*
 * Turns the evaluator's command and type tables into documentation: HTML help pages, an XML
 * command reference and a section of an editor's word file. The help pages are built from headings
 * and paragraphs with a common tail, and a SAX parser converts the markup in descriptions, with
 * links that come from lookups in the evaluator. The two file writers sort the command rows and
 * write them line by line. The evaluator is read and not changed. The word file is written under a
 * temporary name and then renamed over the old one, so other languages' sections have to be copied
 * across first.
 */
#include "El/Evaluator/commandDocs.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Xml/xml.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/crt.hpp"

namespace {

// Every %s receives the same text, and other characters, including a lone percent sign, are
// copied. Inserted text is not scanned again: "<p>%s</p>" with "50%s" gives "<p>50%s</p>".
std::string Format(const char *format, const std::string &a) {
  std::string out;
  for (const char *p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += a;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// Gives the spelling used for command lookups. Null becomes an empty string.
std::string Lower(const char *text) {
  std::string out(text ? text : "");
  for (char &c : out) c = AsciiLower(c);
  return out;
}

class DescriptionParser : public SAXParser {
public:
  // The parser keeps references, so the evaluator and the output string must outlive it. Trimming
  // is turned off because blanks beside inline tags are part of the sentence.
  DescriptionParser(const GameState &state, std::string &out) : _state(state), _out(out) { _trimText = false; }

  void OnStartElement(RString name, XMLAttributes &) override {
    const std::string n = name.Data();
    // These elements write no tag of their own; the name is remembered so that OnCharacters can
    // decide what to do with the text. The text of ar and cl is copied like ordinary text.
    if (n == "f" || n == "t" || n == "ar" || n == "cl") {
      _element = n;
    } else if (n == "br") {
      // This break also indents the new line, while nibr below breaks without an indent.
      _out += "<br>&nbsp;&nbsp;&nbsp;";
    } else if (n == "nibr") {
      _out += "<br>";
    } else if (n == "tab") {
      _out += "&nbsp;&nbsp;&nbsp;";
    } else if (n == "i") {
      _out += "<i>";
    } else if (n == "b") {
      _out += "<b>";
    }
  }
  void OnEndElement(RString name) override {
    const std::string n = name.Data();
    if (n == "f" || n == "t" || n == "ar" || n == "cl") {
      // One name is remembered, not a stack of them, so these elements are meant to stand side by
      // side and not inside one another.
      _element.clear();
    } else if (n == "i") {
      _out += "</i>";
    } else if (n == "b") {
      _out += "</b>";
    }
  }
  void OnCharacters(RString chars) override {
    if (_element == "f") {
      RString link = GetCommandLink(_state, chars.Data());
      if (!link.IsEmpty()) _out += std::string("<a href=\"") + link.Data() + "\">" + chars.Data() + "</a>";
    } else if (_element == "t") {
      // Type names become links without a lookup, unlike command names, whose link depends on the
      // kind of command found.
      _out += std::string("<a href=\"type:") + chars.Data() + "\">" + chars.Data() + "</a>";
    } else {
      _out += chars.Data();
    }
  }

private:
  const GameState &_state;
  std::string &_out;
  std::string _element;
};

std::string OperandLabel(const GameState &state, const RString &name, const GameType &type) {
  // A documented operand name wins. Without one, the label falls back to the first matching type's
  // readable name, so the heading still has a word for the operand.
  if (!name.IsEmpty()) return EscapeXml(name.Data()).Data();
  return GetTypeLinks(state, type, true).Data();
}

// The parts after the operands, shared by every command page.
std::string PageTail(const GameState &state, const GameType &result, const RString &description,
                     const RString &example, const RString &exampleResult, const RString &category) {
  // The return type, description and category appear on each page, while the example block is left
  // out when there is no example. An example result is joined to its example in one sentence, as
  // in "1 + 2, result is 3".
  std::string out = "<h2>Type of returned value:</h2>";
  out += Format("<p>%s</p>", GetTypeLinks(state, result, false).Data());
  out += "<h2>Description:</h2>";
  out += Format("<p>%s</p>", DescriptionToHtml(state, description.Data()).Data());
  if (!example.IsEmpty()) {
    out += "<br><h2>Example:</h2>";
    if (!exampleResult.IsEmpty()) {
      out += "<p>" + std::string(EscapeXml(example.Data()).Data()) + ", result is " +
             EscapeXml(exampleResult.Data()).Data() + "</p>";
    } else {
      out += Format("<p>%s</p>", EscapeXml(example.Data()).Data());
    }
  }
  out += "<br><h2>Category:</h2>";
  out += Format("<p>%s</p>", EscapeXml(category.Data()).Data());
  return out;
}

RString Page(const std::string &body) { return RString(("<html><body>" + body + "</body></html>").c_str()); }

char Letter(const RString &name) {
  // The cast to unsigned char is needed because isalpha is undefined for negative values other
  // than EOF. A name such as "abs" gives A. An operator sign, a digit or an empty name gives #.
  const unsigned char c = static_cast<unsigned char>(name.Data()[0]);
  return std::isalpha(c) ? static_cast<char>(std::toupper(c)) : '#';
}

// Reference order: letter, name ignoring case, then rows without left and
// without right operand types first.
bool DocRowLess(const CommandDocRow *a, const CommandDocRow *b) {
  // The letter is compared before the name so that symbols stay together. By name alone "||" would
  // sort after "abs", since | has a higher code than a, but its letter # comes before A.
  const char la = Letter(a->_name), lb = Letter(b->_name);
  if (la != lb) return la < lb;
  const int byName = stricmp(a->_name.Data(), b->_name.Data());
  if (byName != 0) return byName < 0;
  // For one name this puts a command without operands first, then one with a right operand, then
  // one with both. Rows that still tie compare as equal, and the stable sort keeps them in table
  // order.
  if (a->_leftType.IsEmpty() != b->_leftType.IsEmpty()) return a->_leftType.IsEmpty();
  if (a->_rightType.IsEmpty() != b->_rightType.IsEmpty()) return a->_rightType.IsEmpty();
  return false;
}

void Line(QOStream &out, const std::string &text) {
  // Lines of the reference end in CR LF whatever the platform.
  out.WriteText(text.c_str());
  out.WriteText("\r\n");
}

std::string Element(const char *name, const std::string &text) {
  // The text is inserted as it is, so callers escape plain text first and pass markup through
  // unchanged.
  return std::string("\t\t<") + name + ">" + text + "</" + name + ">";
}

} // namespace

RString EscapeXml(const char *text) {
  std::string out;
  // Each source character is handled once, so the ampersands of new entities are not escaped
  // again: "a<b & c" becomes "a&lt;b &amp; c". Escaping a finished result a second time would
  // change it, so callers do it once. Null gives an empty string.
  for (const char *p = text ? text : ""; *p; ++p) {
    switch (*p) {
    case '"': out += "&quot;"; break;
    case '&': out += "&amp;"; break;
    case '\'': out += "&apos;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    default: out += *p;
    }
  }
  return RString(out.c_str());
}

RString DescriptionToHtml(const GameState &state, const char *description) {
  // The markup is a fragment: one root element holds it.
  const std::string document = std::string("<description>") + (description ? description : "") + "</description>";
  std::string out;
  // The parser appends to out while it runs, and the parse result is ignored. Whatever was
  // converted before an error in the markup is therefore still returned.
  DescriptionParser parser(state, out);
  QIStrStream in(document.data(), static_cast<uint32_t>(document.size()));
  (void)parser.Parse(in);
  return RString(out.c_str());
}

RString GetCommandLink(const GameState &state, const char *name) {
  // The lookup uses lower case, while the link keeps the caller's spelling: a function given as
  // Foo is searched as foo and linked as "function:Foo:0".
  const std::string lower = Lower(name);
  const std::string shown = name ? name : "";
  // The order settles names with several kinds: a command without operands wins over a function,
  // and a function over an operator. Groups without overloads are passed over, because the link
  // refers to overload 0.
  if (state.FindNular(lower.c_str())) return RString(("nular:" + shown).c_str());
  const FunctionGroup *function = state.FindFunction(lower.c_str());
  if (function && function->_overloads.Size() > 0) return RString(("function:" + shown + ":0").c_str());
  const OperatorGroup *op = state.FindOperator(lower.c_str());
  if (op && op->_overloads.Size() > 0) return RString(("operator:" + shown + ":0").c_str());
  return RString();
}

RString GetTypeLinks(const GameState &state, const GameType &type, bool firstOnly) {
  std::string out;
  for (const GameTypeType *record : state.GetTypes()) {
    // A type can be a combination, so each record that overlaps it contributes a link, and a type
    // of number or string lists two. The any type is left out because it would overlap the other
    // types as well.
    if (record == GameAny.GetSingle() || (GameType(record) & type).IsEmpty()) continue;
    const std::string link =
        std::string("<a href=\"type:") + record->_name.Data() + "\">" + record->_readableName.Data() + "</a>";
    if (firstOnly) {
      if (record->_readableName.IsEmpty()) {
        out += link;
        continue;
      }
      std::string name = record->_readableName.Data();
      // The readable name is not empty here, so the first character exists. The short form is
      // plain text in lower case, for example "array" for "Array", which suits a label in a
      // heading.
      name[0] = AsciiLower(name[0]);
      return RString((out + name).c_str());
    }
    // The separator goes before every link but the first, so the list has no trailing comma.
    if (!out.empty()) out += ", ";
    out += link;
  }
  return RString(out.c_str());
}

RString GetHtmlHelp(const GameState &state, const NularCommandRow &row) {
  std::string body = Format("<h1>%s</h1><br>", EscapeXml(row._name.Data()).Data());
  // A row without an operator has no return type to read, so a default GameType stands in and the
  // rest of the page is still built.
  const GameType result = row._operator ? row._operator->_retType : GameType();
  body += PageTail(state, result, row._description, row._example, row._exampleResult, row._category);
  return Page(body);
}

RString GetHtmlHelp(const GameState &state, const UnaryCommandRow &row) {
  const GameType arg = row._operator ? row._operator->_argType : GameType();
  // The label is made once and used in both the heading and the operand list, so the two cannot
  // differ. It is already escaped and must not be escaped again.
  const std::string label = OperandLabel(state, row._operandName, arg);
  std::string body = "<h1>" + std::string(EscapeXml(row._name.Data()).Data()) + " " + label + "</h1><br>";
  body += "<h2>Operand types:</h2>";
  body += "<p>" + label + ": " + GetTypeLinks(state, arg, false).Data() + "</p>";
  const GameType result = row._operator ? row._operator->_retType : GameType();
  body += PageTail(state, result, row._description, row._example, row._exampleResult, row._category);
  return Page(body);
}

RString GetHtmlHelp(const GameState &state, const BinaryCommandRow &row) {
  const GameType left = row._operator ? row._operator->_argType1 : GameType();
  const GameType right = row._operator ? row._operator->_argType2 : GameType();
  // Each side gets its own label, and the heading shows them in the order in which the command is
  // written: left operand, name, right operand.
  const std::string leftLabel = OperandLabel(state, row._leftName, left);
  const std::string rightLabel = OperandLabel(state, row._rightName, right);
  std::string body = "<h1>" + leftLabel + " " + EscapeXml(row._name.Data()).Data() + " " + rightLabel + "</h1><br>";
  body += "<h2>Operand types:</h2>";
  body += "<p>" + leftLabel + ": " + GetTypeLinks(state, left, false).Data() + "</p>";
  body += "<p>" + rightLabel + ": " + GetTypeLinks(state, right, false).Data() + "</p>";
  const GameType result = row._operator ? row._operator->_retType : GameType();
  body += PageTail(state, result, row._description, row._example, row._exampleResult, row._category);
  return Page(body);
}

RString GetTypeHtmlHelp(const GameState &state, const ScriptTypeEntry &entry) {
  std::string body = Format("<h1>%s</h1><br>", EscapeXml(entry._readableName.Data()).Data());
  body += "<h2>Description:</h2>";
  body += Format("<p>%s</p>", DescriptionToHtml(state, entry._description.Data()).Data());
  body += "<br><h2>Category:</h2>";
  body += Format("<p>%s</p>", EscapeXml(entry._category.Data()).Data());
  return Page(body);
}

RString GetTypeDocName(const GameState &state, const GameType &type) {
  // The match is exact, not an overlap as in GetTypeLinks. A combination such as number or string
  // has a name here if some entry documents that very combination; otherwise the result is empty.
  for (const ScriptTypeEntry &entry : state.GetTypeDocs()) {
    if (entry._type == type) return entry._readableName;
  }
  return RString();
}

bool WriteComRef(const GameState &state, const char *fileName) {
  QOFStream out;
  out.Open(fileName);
  if (out.Failed()) return false;
  Line(out, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>");
  Line(out, "");
  Line(out, "<comref>");
  Line(out, "<commandlist>");
  Line(out, "<name> QVX Game Engine Scripting Commands</name>");
  // Pointers are sorted instead of rows, so the evaluator's table keeps its own order and no row
  // is copied.
  std::vector<const CommandDocRow *> rows;
  for (const CommandDocRow &row : state.GetCommandDocs()) rows.push_back(&row);
  std::stable_sort(rows.begin(), rows.end(), DocRowLess);
  for (const CommandDocRow *row : rows) {
    Line(out, std::string("\t<command letter=\"") + Letter(row->_name) + "\">");
    Line(out, Element("name", EscapeXml(row->_name.Data()).Data()));
    // Optional parts are left out when empty instead of being written as empty elements. Name and
    // category are written for every command.
    if (!row->_leftName.IsEmpty()) Line(out, Element("loper", EscapeXml(row->_leftName.Data()).Data()));
    if (!row->_leftType.IsEmpty()) Line(out, Element("lopertype", GetTypeDocName(state, row->_leftType).Data()));
    if (!row->_rightName.IsEmpty()) Line(out, Element("roper", EscapeXml(row->_rightName.Data()).Data()));
    if (!row->_rightType.IsEmpty()) Line(out, Element("ropertype", GetTypeDocName(state, row->_rightType).Data()));
    if (!row->_since.IsEmpty()) Line(out, Element("since", row->_since.Data()));
    if (!row->_changed.IsEmpty()) Line(out, Element("changed", row->_changed.Data()));
    if (!row->_retType.IsEmpty()) Line(out, Element("returntype", GetTypeDocName(state, row->_retType).Data()));
    // The description holds markup, so it is written unescaped; escaping would turn its tags into
    // visible text. Names and examples are plain text and are escaped.
    if (!row->_description.IsEmpty()) Line(out, Element("description", row->_description.Data()));
    if (!row->_example.IsEmpty()) Line(out, Element("example", EscapeXml(row->_example.Data()).Data()));
    if (!row->_exampleResult.IsEmpty()) Line(out, Element("exResult", EscapeXml(row->_exampleResult.Data()).Data()));
    Line(out, Element("category", EscapeXml(row->_category.Data()).Data()));
    Line(out, "\t</command>");
  }
  Line(out, "</commandlist>");
  Line(out, "<typelist>");
  // Types, and the arrays after them, follow the order of their tables; the sort above covers the
  // commands.
  for (const ScriptTypeEntry &entry : state.GetTypeDocs()) {
    Line(out, "\t<type>");
    Line(out, Element("name", EscapeXml(entry._readableName.Data()).Data()));
    Line(out, Element("description", entry._description.Data()));
    Line(out, Element("category", EscapeXml(entry._category.Data()).Data()));
    Line(out, "\t</type>");
  }
  Line(out, "</typelist>");
  Line(out, "<arraylist>");
  for (const CompoundTypeRow &row : state.GetCompoundTypeRows()) {
    Line(out, "\t<array>");
    Line(out, Element("name", EscapeXml(row._name.Data()).Data()));
    Line(out, Element("format", row._format.Data()));
    Line(out, Element("description", row._description.Data()));
    Line(out, Element("category", EscapeXml(row._category.Data()).Data()));
    Line(out, "\t</array>");
  }
  Line(out, "</arraylist>");
  Line(out, "</comref>");
  out.Close();
  // The state is asked after Close so that an error while closing the file also counts as a
  // failure.
  return !out.Failed();
}

namespace {

constexpr int MaxWordFileLine = 1024 * 1024;

// The lines of a stream without their line ends; each at most
// MaxWordFileLine bytes (a longer one continues as the next line).
std::vector<std::string> ReadLines(QIStream &in) {
  std::vector<std::string> lines;
  std::string line;
  // True while the current line has received bytes that are not stored yet. It makes "a\nb" and
  // "a\nb\n" both give two lines, with no empty line added after a final line end.
  bool any = false;
  for (int c = in.GetChar(); c != EOF && !in.Failed(); c = in.GetChar()) {
    any = true;
    if (c == '\n') {
      // A carriage return is dropped when it stands directly before the line feed; elsewhere it
      // remains part of the line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
      any = false;
      continue;
    }
    line += static_cast<char>(c);
    // Limits how far one line can grow when a file has no line ends: 1048577 such bytes give one
    // line of 1048576 bytes and one of a single byte.
    if (static_cast<int>(line.size()) >= MaxWordFileLine) {
      lines.push_back(line);
      line.clear();
      any = false;
    }
  }
  if (any) lines.push_back(line);
  return lines;
}

// The test is case-sensitive and looks at the start of the line. Lines shorter than two characters
// simply do not match.
bool IsLanguageLine(const std::string &line) { return line.compare(0, 2, "/L") == 0; }

} // namespace

// Replaces the section of one language, from its /L line up to the next /L line, and copies the
// other sections. A language not found is appended at the end. The target must already exist,
// otherwise the result is false.
bool UpdateWordFile(const GameState &state, const char *path, const char *language, const char *extensions,
                    bool withDirectives) {
  const std::string target = path ? path : "";
  const std::string temporary = target + ".tmp";
  QOFStream out;
  out.Open(temporary.c_str());
  if (out.Failed()) return false;
  if (!QIFStream::FileExists(target.c_str())) {
    out.Close();
    return false;
  }
  QIFStream in;
  in.Open(target.c_str());
  if (in.Failed()) {
    out.Close();
    return false;
  }
  const std::vector<std::string> lines = ReadLines(in);
  const std::string lang = language ? language : "";

  // The number for a file that has no language section yet. After that it follows the last /L line
  // seen: if that is /L4, a new language becomes 5, while a language already present keeps its own
  // number.
  int number = 1;
  size_t i = 0;
  // Starts at the end of the file, so when the language is not found, the copy of the remaining
  // lines after the new section writes nothing.
  size_t rest = lines.size();
  for (; i < lines.size(); ++i) {
    const std::string &line = lines[i];
    if (IsLanguageLine(line)) {
      const int found = atoi(line.c_str() + 2);
      const size_t quote = line.find('"');
      // The closing quote is part of the match, so a search for C does not take the section of
      // "C++". The length test comes before the character is read, which keeps the index inside
      // the line.
      if (quote != std::string::npos && line.compare(quote + 1, lang.size(), lang) == 0 &&
          line.size() > quote + 1 + lang.size() && line[quote + 1 + lang.size()] == '"') {
        number = found;
        // The old section is skipped, heading and keywords alike, because the new one is written
        // from scratch. Leaving the loop before the write below keeps the old heading out.
        size_t next = i + 1;
        while (next < lines.size() && !IsLanguageLine(lines[next])) ++next;
        rest = next;
        break;
      }
      number = found + 1;
    }
    out.WriteText(line.c_str());
    out.WriteText("\n");
  }

  // The buffer holds the number and its opening quote alone, which fit for any int. The language
  // is joined as a string, so its length has no limit here.
  char head[64];
  std::snprintf(head, sizeof head, "/L%d\"", number);
  out.WriteText((std::string(head) + lang +
                 "\" Line Comment = // Block Comment On = /* Block Comment Off = */ String Chars = \" Nocase File "
                 "Extensions = " +
                 (extensions ? extensions : "") + "\n")
                    .c_str());
  out.WriteText("/Delimiters = ,;[] \t(){}\"+-=<>^\n");
  out.WriteText("/Function String = \"%[ ^t]++^([a-zA-Z_0-9]+^)[ ^t]++[=][ ^n^r^t]++{\"\n");
  out.WriteText("/Function String 1 = \"%#define[ ^t]+^([a-zA-Z_0-9]+([a-zA-Z_0-9, ^t]++)^)\"\n");
  out.WriteText("/Indent Strings = \"{\"\n");
  out.WriteText("/Unindent Strings = \"}\"\n");
  out.WriteText(("/C1\"" + lang + " Keywords\"\n").c_str());
  // The command table can hold several rows with one name, such as the forms with different
  // operands, so the names are collected first and reduced after sorting.
  std::vector<std::string> names;
  for (const CommandDocRow &row : state.GetCommandDocs()) names.emplace_back(row._name.Data());
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string &a, const std::string &b) { return stricmp(a.c_str(), b.c_str()) < 0; });
  for (size_t n = 0; n < names.size(); ++n) {
    // Compares with the name just before, so it depends on the sort above: abs, abs, all is
    // written as abs, all.
    if (n > 0 && names[n] == names[n - 1]) continue;
    out.WriteText((names[n] + "\n").c_str());
  }
  if (withDirectives) {
    out.WriteText("#define #error #include #elif #if #line #else #ifdef #pragma #endif #ifndef #undef");
  }
  // Ends the directive line, which has no line end of its own, and leaves one blank line before
  // the next section. Without directives the same text gives two blank lines.
  out.WriteText("\n\n");
  for (size_t r = rest; r < lines.size(); ++r) {
    out.WriteText(lines[r].c_str());
    out.WriteText("\n");
  }
  // Closing comes before the check and the rename. If writing failed, the function returns here
  // and the word file under the target name is not replaced.
  out.Close();
  if (out.Failed()) return false;
  // The new file takes the old one's name in one step: when that fails the
  // old word file stays as it was.
  return Platform::RenameFile(temporary, target);
}
