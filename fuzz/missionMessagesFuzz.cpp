// A marker (165), effects (166) or waypoint (80) message as a peer may send
// it: the first byte picks the type, the rest is the received block after
// the header, decoded with the type's format and then read by the record's
// receiving transfer into a fresh record against a configuration of marker
// classes. Every enumeration of the record stays inside its name table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiWaypointMessages.hpp"
#include "lib/Mission/markerMessages.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/networkComponent.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr char MissionMessagesFuzzConfig[] = R"(
class CfgMarkers { class Flag { icon = "\data\flag.paa"; size = 32; color[] = {1, 0, 0, 1}; }; };
class CfgMarkerColors { class Default { color[] = {0, 1, 0, 1}; }; };
class CfgMarkerBrushes { class Border { drawBorder = 1; texture = ""; }; };
)";

bool MissionFuzzIn(int32_t value, int32_t lo, int32_t hi) { return value >= lo && value <= hi; }

bool MissionFuzzEffectsInRange(const ArcadeEffects &effects) {
  return IsValidTitleType(effects.titleType) && MissionFuzzIn(effects.titleEffect, TitPlain, TitPlainNoFade);
}

// Reads the message into a fresh record of the type; false when a received
// enumeration left its table.
bool MissionFuzzReceive(int32_t type, NetworkMessage &message, const NetworkMessageFormat &format,
                        NetworkComponent &endpoint) {
  NetworkMessageContext context(&message, &format, NMCCreate, false);
  context.SetComponent(&endpoint);
  if (type == NMTMarker) {
    MissionMarker marker;
    (void)marker.TransferMsg(context);
    return IsValidMarkerType(marker.markerType);
  }
  if (type == NMTEffects) {
    ArcadeEffects effects;
    (void)effects.TransferMsg(context);
    return MissionFuzzEffectsInRange(effects);
  }
  WaypointInfo waypoint;
  (void)waypoint.TransferMsg(context);
  return IsValidArcadeWaypointType(waypoint.type) && MissionFuzzIn(waypoint.combatMode, -1, AI::SemaphoreRed) &&
         MissionFuzzIn(waypoint.formation, -1, AI::NFormations - 1) && IsValidSpeedMode(waypoint.speed) &&
         IsValidCombatModeBehaviour(waypoint.combat) && IsValidShowWaypoint(waypoint.showWP) &&
         MissionFuzzEffectsInRange(waypoint.effects);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  return FuzzWithEngineConfigText(MissionMessagesFuzzConfig, 0, [&] {
    WithFuzzWorld<World>([&](World &) {
      static constexpr int32_t Types[] = {NMTMarker, NMTEffects, NMTWaypoint};
      const int32_t type = Types[data[0] % 3];
      NetworkComponent endpoint;
      const NetworkMessageFormat *format = endpoint.GetFormat(type);
      std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(type);
      if (!format || !message) return;
      NetworkMessageRaw raw(data + 1, int(size - 1));
      if (!endpoint.DecodeMessage(*message, raw, *format, type)) return;
      if (!MissionFuzzReceive(type, *message, *format, endpoint)) std::abort();
    });
  });
}
