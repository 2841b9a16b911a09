// A "description.ext" text from the input through the server's mission
// set-up, and a roles file of a saved game from the input through the
// server's roles loading: nothing crashes, the respawn mode stays within
// 0..5 and every remembered role index lies inside the role list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkServer.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/support/tempDir.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  servertest::ServerClock clock;
  NetworkServer server(nullptr, RString("fuzz"), RString(), 32, 0);
  server.AddPlayerInfo(2, false, RString("host"))->clientState = NCSConnected;
  const std::string text(reinterpret_cast<const char *>(data), size);
  if (size > 0 && data[0] % 2 == 0) {
    ParamFile description;
    if (description.ParseText(text.data() + 1, text.size() - 1) != LSOK) return 0;
    ArcadeTemplate mission;
    ArcadeGroup group;
    ArcadeUnit unit;
    unit.player = APPlayableCDG;
    group.units.Add(unit);
    mission.groups.Add(group);
    server.SetupMission(mission, &description, 0, RString(), true, true, RString(), false);
    const int32_t respawn = server.GetMissionHeader()->respawn;
    if (respawn < 0 || respawn > 5) std::abort();
    return 0;
  }
  testsupport::TempDir dir;
  const std::string file = dir.Write("save.roles.qls", size > 0 ? text.substr(1) : text);
  (void)server.LoadRolesFile(RString(file.c_str()));
  for (const NetworkServer::RoleIndex2PlayerName &pair : server.GetPlayerRoleNames())
    if (pair._roleIndex < 0 || pair._roleIndex >= server.GetRoles().Size()) std::abort();
  return 0;
}
