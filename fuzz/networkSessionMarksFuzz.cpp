// The input is a list of found sessions from other hosts (versions, the
// equal-mods flag and an arbitrary mod text of up to 255 bytes) and the
// program's own mod list, marked by the network manager's session update.
// The marks follow the versions, and the mod mark is never set for a host
// that does not ask for equal mods.
#include <cstddef>
#include <cstdint>
#include <string>

#include "El/QStream/dataFileNames.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/sessionEnum.hpp"

namespace {
std::string SessionMarksFuzzText(FuzzBytes &bytes) {
  std::string text(bytes.Byte(), '\0');
  for (char &c : text) c = char(bytes.Byte());
  return text.c_str(); // a counted text ends at its first zero byte
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithQuietFrame(0, [&] {
    FuzzBytes bytes(data, size);
    const RString previousMods = GetModList();
    SetModList(RString(SessionMarksFuzzText(bytes).c_str()));
    AutoArray<SessionInfo> sessions;
    while (bytes.More() && sessions.Size() < 64) {
      SessionInfo session;
      session._actualVersion = bytes.Int();
      session._requiredVersion = bytes.Int();
      session._equalModRequired = bytes.Byte() & 1;
      session._mod = RString(SessionMarksFuzzText(bytes).c_str());
      sessions.Add(session);
    }
    NetworkManager manager;
    manager.UpdateSessions(sessions);
    for (const SessionInfo &session : sessions) {
      if (session._badActualVersion != (session._actualVersion < 102)) __builtin_trap();
      if (session._badRequiredVersion != (session._requiredVersion > 102)) __builtin_trap();
      if (session._badMod && !session._equalModRequired) __builtin_trap();
    }
    SetModList(previousMods);
  });
}
