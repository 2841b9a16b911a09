// The client's small services behind the network manager: the progress of
// the file being received, the mission parameters and the airport's side.
// Each message goes to the server guaranteed; a send that fails is not the
// caller's concern.
#include <cstdint>

#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Network/incomingFiles.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"

void NetworkClientEndpoint::GetLastTransferInfo(int32_t &received, int32_t &total) const {
  received = 0, total = 0;
  if (const IncomingFile *last = GetIncomingFiles().Last()) received = last->bytesReceived, total = last->totSize;
}

void NetworkClientEndpoint::SetMissionParams(float first, float second, bool updateOnly) {
  _missionParam1 = first, _missionParam2 = second;
  MissionParamsMessage message;
  message.param1 = first;
  message.param2 = second;
  message.updateOnly = updateOnly;
  (void)SendMsgToServerGuaranteed(&message);
}

void NetworkClientEndpoint::AskForAirportSetSide(int32_t airport, int32_t side) {
  AskForAirportSetSideMessage message;
  message.airportId = airport;
  message.side = side;
  (void)SendMsgToServerGuaranteed(&message);
}

// ---- the network manager's forwarders ----

void NetworkManager::GetLastTransferInfo(int32_t &received, int32_t &total) const {
  if (const NetworkClientEndpoint *client = GetClientEndpoint()) client->GetLastTransferInfo(received, total);
}

void NetworkManager::GetMissionParams(float &first, float &second) const {
  if (const NetworkClientEndpoint *client = GetClientEndpoint())
    first = client->GetMissionParam1(), second = client->GetMissionParam2();
}

void NetworkManager::SetMissionParams(float first, float second, bool updateOnly) {
  if (NetworkClientEndpoint *client = GetClientEndpoint()) client->SetMissionParams(first, second, updateOnly);
}

void NetworkManager::AskForAirportSetSide(int32_t airport, int32_t side) {
  if (NetworkClientEndpoint *client = GetClientEndpoint()) client->AskForAirportSetSide(airport, side);
}
