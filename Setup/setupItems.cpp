#include "Setup/setupItems.hpp"
#include "Es/Strings/crt.hpp"
#include "Setup/setupText.hpp"

namespace Setup {

std::string LogNameForProgram(std::string_view program) {
  size_t dot = program.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(program) + ".log";
  return std::string(program.substr(0, dot)) + ".log";
}

std::string RegistryRootKey(RegistryRoot root, std::string_view keyPath) {
  const char *prefix = root == RegistryRoot::LocalMachine  ? "HKEY_LOCAL_MACHINE\\"
                       : root == RegistryRoot::CurrentUser ? "HKEY_CURRENT_USER\\"
                                                           : "HKEY_CLASSES_ROOT\\";
  return prefix + std::string(keyPath);
}

bool RegistryValueItem::Parse(std::string_view text) {
  std::string head, tail, rest;
  if (!SplitAtColon(text, head, tail)) return false;
  valueName = head;
  rest = tail;
  if (!SplitAtColon(rest, head, tail) || AsciiLowerCopy(head) != "string") return false;
  type = 1;
  rest = tail;
  if (!SplitAtColon(rest, head, tail)) return false;
  std::string rootName = AsciiLowerCopy(head);
  if (rootName == "hklm") root = RegistryRoot::LocalMachine;
  else if (rootName == "hkcu") root = RegistryRoot::CurrentUser;
  else if (rootName == "hkcr") root = RegistryRoot::ClassesRoot;
  else return false;
  rest = tail;
  if (!SplitAtColon(rest, head, tail)) return false;
  keyPath = head;
  data = tail;
  return true;
}

SetupDatLine SetupDatLine::Split(std::string_view text) {
  SetupDatLine line;
  std::string rest(text), head, tail;
  while (SplitAtColon(rest, head, tail)) {
    line.tokens.push_back(head);
    rest = tail;
  }
  line.tokens.push_back(rest);
  return line;
}

std::string SetupDatLine::Token(size_t i) const { return i < tokens.size() ? tokens[i] : std::string(); }

std::string SetupDatLine::Rest(size_t i) const {
  std::string out;
  for (size_t k = i; k < tokens.size(); ++k) {
    if (k > i) out += ':';
    out += tokens[k];
  }
  return out;
}

} // namespace Setup
