/*
 * Connects the program to an outside session enumerator and prepares the data around a search. A
 * factory has to be installed before CreateSessionEnum can give anything but null; that pointer is
 * the only state kept here. The host list passes from ReadHostList, which parses the file, to
 * MakeHostEntry, which splits each value, and on to HostListPortValue for the port's digits.
 * MarkSession works on a record that is already filled.
 */
#include "lib/Network/sessionEnum.hpp"

#include <cstring>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

namespace {
// Constant initialisation happens before any dynamic one, so a factory installed from another
// static initialiser is not overwritten with null afterwards.
constinit SessionEnumFactory GSessionEnumFactory = nullptr;

// The port text of a host entry as a number from 0 to 65535; -1 for any
// other text (a sign, a letter, more digits than fit).
int32_t HostListPortValue(const char *text) {
  if (!text[0]) return -1;
  int32_t value = 0;
  for (const char *c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return -1;
    value = value * 10 + (*c - '0');
    // Testing after each digit keeps value below 655360, so a long row of digits cannot overflow
    // it: "70000" stops at its fifth digit.
    if (value > 65535) return -1;
  }
  return value;
}
} // namespace

SessionEnum *CreateSessionEnum(const ParamFile &userConfig) {
  return GSessionEnumFactory ? GSessionEnumFactory(userConfig) : nullptr;
}

SessionEnumFactory SetSessionEnumFactory(SessionEnumFactory factory) {
  SessionEnumFactory previous = GSessionEnumFactory;
  GSessionEnumFactory = factory;
  return previous;
}

void MarkSession(SessionInfo &session, int32_t ownVersion, const char *ownMods) {
  session._badActualVersion = session._actualVersion < ownVersion;
  session._badRequiredVersion = session._requiredVersion > ownVersion;
  const char *mods = session._mod.Data() ? session._mod.Data() : "";
  // A null mod list counts as an empty one on both sides, since stricmp needs real strings.
  session._badMod = session._equalModRequired && stricmp(mods, ownMods ? ownMods : "") != 0;
}

HostEntry MakeHostEntry(const RString &name, const RString &value) {
  HostEntry host;
  host.name = name;
  const char *text = value.Data() ? value.Data() : "";
  // Searching from the end keeps earlier colons in the address: "a:b:2302" gives the address "a:b"
  // and port 2302.
  const char *colon = std::strrchr(text, ':');
  if (!colon) {
    host.address = value;
    return host;
  }
  host.address = RString(std::string(text, size_t(colon - text)).c_str());
  const char *port = colon + 1;
  if (!port[0]) return host;
  const int32_t number = HostListPortValue(port);
  if (number < 0) {
    LogErrorLine("Host list: entry %s has the port '%s', which is no number from 0 to 65535",
                 name.Data() ? name.Data() : "", port);
    return host;
  }
  host.port = number;
  return host;
}

AutoArray<HostEntry> ReadHostList(const char *fileName) {
  AutoArray<HostEntry> hosts;
  // Expressions of the list see no variable of the game; the namespace
  // outlives the file that evaluates in it.
  GameDataNamespace globals(nullptr, RString(), false);
  ParamFile file;
  if (file.Parse(fileName, nullptr, nullptr, &globals) != LSOK) return hosts;
  const int count = file.GetEntryCount();
  hosts.Realloc(count);
  for (int i = 0; i < count; ++i) {
    const ParamEntryPtr entry = file.GetEntry(i);
    if (!entry) continue;
    hosts.Add(MakeHostEntry(RString(entry->GetName().Data()), entry->GetValue()));
  }
  return hosts;
}
