/*
 * Finds the host folder for each kind of link and writes a link as desktop entry text. A folder
 * comes from its own environment setting first and is otherwise built from the data or home folder
 * or a fixed path. WriteShellLink resolves the target, quotes it and each argument for Exec, then
 * escapes the joined line as a string value and hands the whole text to WriteFileAtomic. Quoting
 * has to come before escaping, because a reader of the entry undoes the value escapes first and
 * the quotes second.
 */
#include "Es/Platform/shellLinks.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Platform/process.hpp"
#include <cstdlib>

namespace Platform {

namespace {

bool FromEnvironment(const char *name, std::string &path) {
  const char *value = std::getenv(name);
  // An empty variable counts as unset, so the caller goes on to its next choice; path is left
  // alone then.
  if (!value || !*value) return false;
  // Trailing slashes go, since callers append "/..."; a lone "/" is kept as the root.
  path = value;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return true;
}

bool DataHome(std::string &path) {
  if (FromEnvironment("XDG_DATA_HOME", path)) return true;
  if (!FromEnvironment("HOME", path)) return false;
  path += "/.local/share";
  return true;
}

// One argument of an Exec line: in double quotes when it holds a reserved
// character, with '"', '`', '$' and '\' escaped inside the quotes.
std::string QuoteExecArgument(std::string_view arg) {
  const std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  // An empty argument is quoted too, as it would otherwise vanish from the line.
  if (!arg.empty() && arg.find_first_of(reserved) == std::string_view::npos) return std::string(arg);
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// A value of the string types: '\' doubled, line breaks escaped; in Exec
// a '%' is doubled as well, since '%' starts a field code there.
std::string EscapeValue(std::string_view text, bool exec) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c == '%' && exec) out += "%%";
    else out += c;
  }
  return out;
}

} // namespace

bool GetShellFolder(ShellFolder folder, std::string &path) {
  switch (folder) {
  case ShellFolder::Programs:
    if (FromEnvironment("CT_PROGRAMS_FOLDER", path)) return true;
    if (!DataHome(path)) return false;
    path += "/applications";
    return true;
  case ShellFolder::CommonPrograms:
    if (FromEnvironment("CT_COMMON_PROGRAMS_FOLDER", path)) return true;
    path = "/usr/local/share/applications";
    return true;
  case ShellFolder::Desktop:
  case ShellFolder::CommonDesktop:
    if (FromEnvironment("CT_DESKTOP_FOLDER", path)) return true;
    if (FromEnvironment("XDG_DESKTOP_DIR", path)) return true;
    if (!FromEnvironment("HOME", path)) return false;
    path += "/Desktop";
    return true;
  case ShellFolder::SendTo:
    if (FromEnvironment("CT_SENDTO_FOLDER", path)) return true;
    if (!DataHome(path)) return false;
    path += "/content-tools/SendTo";
    return true;
  }
  return false;
}

bool WriteShellLink(std::string_view linkPath, std::string_view target, std::string_view description,
                    std::string_view arguments) {
  const std::string hostTarget = ResolvePath(target);
  std::string exec = QuoteExecArgument(hostTarget);
  for (const std::string &arg : SplitCommandLine(arguments)) exec += ' ' + QuoteExecArgument(arg);
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + EscapeValue(description, false) + "\n";
  // Both encodings add up: '$' in an argument becomes "\$" by quoting and "\\$" in the file.
  text += "Exec=" + EscapeValue(exec, true) + "\n";
  size_t cut = target.find_last_of("\\/");
  // Either separator ends the folder part; a target without one gets no Path line.
  if (cut != std::string_view::npos) text += "Path=" + EscapeValue(ResolvePath(target.substr(0, cut)), false) + "\n";
  return WriteFileAtomic(linkPath, text.data(), text.size());
}

} // namespace Platform
