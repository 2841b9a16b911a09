#include "lib/Commands/textCommands.hpp"

#include <string>
#include <string_view>

#include "El/QStream/qbank.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/world.hpp"

namespace {

float TxtVersionNone(const char *) { return 0.0f; }
VersionReader GVersionReader = TxtVersionNone;

std::string TxtOf(const RString &text) { return text.Data() ? text.Data() : ""; }

// The text an argument of format inserts: a string as it stands, any other
// value in the form the evaluator prints.
std::string TxtArgument(const GameValue &value) {
  return TxtOf(value.GetType() == GameString ? value.GetString() : value.GetText());
}

// A name that stays below the working folder: not absolute, no drive and
// no ".." component.
bool TxtRelativeName(std::string_view name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  if (name.find(':') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = name.find_first_of("\\/", start);
    const std::string_view part = name.substr(start, end == std::string_view::npos ? name.npos : end - start);
    if (part == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

// The warning text: "%s" of the table's text takes the argument and "%%"
// gives "%"; any other percent sequence is kept as it stands, so a text
// from a table never reads arguments that are not there.
std::string TxtFormatOne(const std::string &pattern, const std::string &argument) {
  std::string out;
  bool used = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == '%') {
        out += '%', ++i;
        continue;
      }
      if (pattern[i + 1] == 's' && !used) {
        out += argument, ++i, used = true;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

} // namespace

void PackedColorToArray(GameArrayType &array, PackedColor color) {
  const uint32_t v = color.Value();
  array.Add(GameValue(float((v >> 16) & 0xFF) / 255.0f));
  array.Add(GameValue(float((v >> 8) & 0xFF) / 255.0f));
  array.Add(GameValue(float(v & 0xFF) / 255.0f));
  array.Add(GameValue(float((v >> 24) & 0xFF) / 255.0f));
}

RString GetStatusDirectory() {
  const std::string folder = TxtOf(GetUserDirectory()) + "Saved\\" + TxtOf(GetBaseDirectory());
  return RString(folder.c_str());
}

VersionReader SetVersionReader(VersionReader reader) {
  const VersionReader previous = GVersionReader;
  GVersionReader = reader ? reader : TxtVersionNone;
  return previous;
}

GameValue StrFormat(GameState *, const GameValue &operand) {
  if (operand.GetType() != GameArray) return GameValue(RString(""));
  const GameArrayType &array = operand.GetArray();
  if (array.Size() == 0 || array[0].GetType() != GameString) return GameValue(RString(""));
  const std::string pattern = TxtOf(array[0].GetString());
  const int64_t arguments = array.Size() - 1;
  std::string out;
  // Appends as much of the text as the limit leaves; false once it is full.
  auto append = [&](const std::string &text) {
    const size_t room = size_t(FormatTextLimit) - out.size();
    out.append(text, 0, std::min(room, text.size()));
    return text.size() <= room;
  };
  for (size_t i = 0; i < pattern.size();) {
    const char c = pattern[i++];
    if (c != '%') {
      if (!append(std::string(1, c))) break;
      continue;
    }
    if (i >= pattern.size() || pattern[i] < '0' || pattern[i] > '9') continue; // a lone "%" is dropped
    // The digits are all read; the number stops growing once it is past the
    // arguments, so a long run cannot overflow it.
    int64_t n = 0;
    while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') {
      if (n <= arguments) n = n * 10 + (pattern[i] - '0');
      ++i;
    }
    if (n >= 1 && n <= arguments && !append(TxtArgument(array[int(n)]))) break;
  }
  return GameValue(RString(out.c_str()));
}

GameValue StrLocalize(GameState *, const GameValue &text) {
  const std::string key = TxtOf(text.GetString());
  if (key.empty()) return GameValue(RString(""));
  if (key[0] == '@') {
    const RString found = TryLocalizeStringByName(key.c_str() + 1);
    if (found.GetLength() > 0) return GameValue(found);
  }
  return GameValue(LocalizeStringByName(key.c_str()));
}

GameValue RequiredVersion(GameState *, const GameValue &version) {
  const std::string required = TxtOf(version.GetString());
  if (GVersionReader(ProgramVersionText) >= GVersionReader(required.c_str())) return GameValue(true);
  const std::string message = TxtFormatOne(TxtOf(LocalizeStringByName("STR_MSG_MISSION_VERSION")), required);
  if (GWorld) GWorld->CreateWarningMessage(RString(message.c_str()));
  return GameValue(false);
}

GameValue StringLoad(GameState *, const GameValue &name) {
  const std::string file = TxtOf(name.GetString());
  if (!TxtRelativeName(file)) return GameValue(RString(""));
  QIFStreamB in;
  in.AutoOpen(file.c_str());
  if (in.Failed()) return GameValue(RString(""));
  std::string content(in.DataSize(), '\0');
  const int read = content.empty() ? 0 : in.Read(content.data(), int(content.size()));
  content.resize(size_t(read > 0 ? read : 0));
  return GameValue(RString(content.c_str()));
}
