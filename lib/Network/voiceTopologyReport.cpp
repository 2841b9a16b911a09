// The endpoints' share of the voice diagnostics collector: the server's
// report of a finished diagnostics request and the client's reset when it
// drops its transport.
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/NetTransport/voiceTopologyDiagnostics.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkServer.hpp"

namespace {
constexpr const char *VoiceReportOpenMarker = "*** VoN Topology Diagnostics ((***";
constexpr const char *VoiceReportCloseMarker = "*** VoN Topology Diagnostics ))***";
} // namespace

void NetworkServer::VoiceTopologyDiagnostics() {
  ::VoiceTopologyDiagnostics &collector = GVoiceTopologyDiagnostics();
  if (!collector.IsRequestDue(GetAppTimeMs())) return;
  AutoArray<NetTransport::PlayerName> players;
  players.Realloc(_identities.Size());
  for (const PlayerIdentity &identity : _identities) players.Add({identity.player, identity.name});
  RString report;
  collector.TakeReport(report, players);
  // The collector's lock is released: the text goes out from here.
  NetworkManager *manager = GetParent();
  QOFStream *file = manager ? manager->GetDiagnosticsFile() : nullptr;
  const char *text = report.Data() ? report.Data() : "";
  if (file) {
    file->WriteText(VoiceReportOpenMarker);
    file->Put('\n');
    file->WriteText(text);
    file->WriteText(VoiceReportCloseMarker);
    file->Put('\n');
    file->Flush();
    return;
  }
  LogReportLine("%s", VoiceReportOpenMarker);
  LogReportLine("%s%s", text, VoiceReportCloseMarker);
}

void NetworkClientEndpoint::ResetVoiceTopologyDiagnostics() { GVoiceTopologyDiagnostics().Reset(true); }
