// Role texts from mission data: the input's lines are a description
// template, its four arguments (id, vehicle, position, leader) and a role's
// description. The template is expanded with the arguments, and a role of
// the vehicle named by the third line (or of the configuration's own
// vehicle, by the first byte) gets its row text. Results stay within their
// bounds and never treat the data as a format.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "El/Stringtable/stringtable.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Ui/multiplayerRoles.hpp"

namespace {
constexpr char RoleFuzzConfig[] = "class CfgVehicles { class Thing { scope = 0; displayName = \"%s%n\"; }; };";

std::vector<std::string> RoleFuzzLines(const uint8_t *data, size_t size) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' && lines.size() < 6) lines.emplace_back();
    else if (data[i] != 0) lines.back() += char(data[i]);
  }
  lines.resize(6);
  return lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfigText(RoleFuzzConfig, 0, [&] {
    const std::vector<std::string> lines = RoleFuzzLines(data, size);
    const RoleTemplateArgs args{RString(lines[1].c_str()), RString(lines[2].c_str()), RString(lines[3].c_str()),
                                RString(lines[4].c_str())};
    const RString expanded = ExpandRoleTemplate(lines[0].c_str(), args);
    if (size_t(expanded.GetLength()) > RoleTemplateLimit) __builtin_trap();

    VehicleTypes().Init();
    const uint8_t choice = size > 0 ? data[0] : 0;
    PlayerRole role;
    role.unitIndex = int32_t(choice) - 128;
    role.leader = (choice & 1) != 0;
    if (choice & 2) role.turret.Add(int(choice >> 4));
    role.vehicleType = (choice & 4) ? RString("Thing") : RString(lines[2].c_str());
    role.description = lines[5].c_str();
    const RString text = FormatRoleDescription(role);
    if (lines[5].empty() && size_t(text.GetLength()) > 511) __builtin_trap();
    VehicleTypes().Clear();
  });
}
