// Decoded messages of the session's own types and of the game's rows, as a
// server may send them, handed to a client's message handler in a random
// client state: the first byte picks the type, the second the client state, the rest is the block
// after the header, decoded with the type's format. Runs in folders of its
// own; afterwards nothing outside the session's, the players' and the
// missions cache folders was written or deleted, and the objects that the
// owner requests and waypoint changes may name hold finite values, the
// remote one is untouched and the waypoint list stays within one change.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/fuzzMessageEndpoint.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/squadCheck.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"
#include "tests/support/tempDir.hpp"

namespace {

const int32_t ClientDispatchFuzzSessionTypes[] = {
    NMTMsgFormat,        NMTPlayer,          NMTServerState,      NMTClientState,        NMTPlayerClientState,
    NMTLogin,            NMTLogout,          NMTSquad,            NMTChat,               NMTSetSpeaker,
    NMTMissionHeader,    NMTPlayerRole,      NMTTransferFile,     NMTTransferMissionFile, NMTNetworkCommand,
    NMTIntegrityQuestion, NMTPlayerUpdate,   NMTUpdateClientInfo, NMTMissionParams,      NMTLocalizedChat,
    NMTVotingMissionProgress, NMTServerTimeout, NMTAcceptedKey,   NMTAdditionalSignedFiles, NMTDataSignatureAsk,
    NMTConnectVoiceDirect, NMTDisconnect,    NMTDeleteCustomFiles, NMTPlayerRoleUpdate, NMTUpdateClientInfoDpid,
    NMTServerTime,       0,                  3,                   240,
};

// The session's types and every type that calls one operation of the game
// (the rows of the client's table).
const std::vector<int32_t> &ClientDispatchFuzzTypes() {
  static const std::vector<int32_t> types = [] {
    std::vector<int32_t> all(std::begin(ClientDispatchFuzzSessionTypes), std::end(ClientDispatchFuzzSessionTypes));
    for (int32_t type : NetworkClientEndpoint::GetGameMessageTypes()) all.push_back(type);
    return all;
  }();
  return types;
}

// A manager that knows a local and a remote entity and a group with three
// waypoints by the ids {2, 1}, {2, 2} and {3, 1}: the objects the requests
// and waypoint changes of the input may name.
class ClientDispatchFuzzNetwork : public NetworkManager {
public:
  ClientDispatchFuzzNetwork() {
    local->SetNetworkId(NetworkId{2, 1});
    remote->SetNetworkId(NetworkId{2, 2});
    remote->SetLocal(false);
    group->SetNetworkId(NetworkId{3, 1});
    for (int i = 0; i < 3; ++i) group->Waypoints().Add(AIWaypoint());
  }
  NetworkObject *GetNetworkObject(const NetworkId &id) const override {
    for (NetworkObject *object : {static_cast<NetworkObject *>(local.GetRef()),
                                  static_cast<NetworkObject *>(remote.GetRef()),
                                  static_cast<NetworkObject *>(group.GetRef())})
      if (object->GetNetworkId() == id) return object;
    return nullptr;
  }
  // Whether the objects hold only what a sound change leaves: finite
  // places and impulses, and the remote one untouched.
  bool Sound() const {
    if (!local->GetTransform().IsFinite() || !local->GetImpulseForce().IsFinite() ||
        !local->GetImpulseTorque().IsFinite() || !std::isfinite(local->GetTotalDamage()))
      return false;
    return remote->GetTransform().Position() == Vector3P(0, 0, 0) && remote->GetTotalDamage() == 0 &&
           remote->GetImpulseForce() == Vector3P(0, 0, 0) &&
           group->Waypoints().Size() >= 2 && group->Waypoints().Size() <= 4;
  }
  Ref<Entity> local = new Entity(nullptr, nullptr, CreateObjectId{});
  Ref<Entity> remote = new Entity(nullptr, nullptr, CreateObjectId{});
  Ref<AIGroup> group = new AIGroup(true);
};

// The names of the files below the folder, with their folders.
void ClientDispatchFuzzList(const std::string &folder, std::vector<std::string> &names) {
  std::vector<Platform::FolderEntry> entries;
  if (!Platform::ListFolderNames(folder, "*", entries)) return;
  for (const Platform::FolderEntry &entry : entries) {
    names.push_back(folder + "/" + entry.name);
    if (entry.isFolder) ClientDispatchFuzzList(folder + "/" + entry.name, names);
  }
}

void ClientDispatchFuzzRun(const uint8_t *data, size_t size) {
  static testsupport::TempDir work, documents;
  static const bool made = [] {
    work.Write("kept.txt", "kept");
    // The profile and the player's own folder live in the documents folder.
    ::setenv("XDG_DOCUMENTS_DIR", documents.Path().string().c_str(), 1);
    ::setenv("HOME", documents.Path().string().c_str(), 1);
    return true;
  }();
  (void)made;
  FuzzWorkingFolder inWork(work.Path().string());
  servertest::ServerClock clock;
  const std::string home = clock.dataHome.Path().string();
  clock.dataHome.Write("Yorv 2/kept.txt", "kept");
  clock.dataHome.Write("Yorv 2/players/Bob/face.paa", "face");
  SetNetworkTmpName("Tmp2302");
  {
    clienttest::SessionTransportPair pair;
    ClientDispatchFuzzNetwork network;
    NetworkManager *previous = NetworkManager::SetInstance(&network);
    NetworkClientEndpoint client(nullptr, 0);
    if (!pair.client) std::abort();
    clienttest::ReceiveServerFormats(client);
    const int32_t type = ClientDispatchFuzzTypes()[data[0] % ClientDispatchFuzzTypes().size()];
    client.OnClientStateChanged(data[1] % 13);
    FuzzMessageEndpoint decoder;
    const NetworkMessageFormat *format = decoder.GetFormat(type);
    std::unique_ptr<NetworkMessage> message = decoder.CreateMessage(type);
    if (format && message) {
      NetworkMessageRaw raw(data + 2, int(size - 2));
      if (decoder.DecodeMessage(*message, raw, *format, type)) client.HandleMessage(1, message.get(), type);
    } else {
      NetworkMessageMessages none;
      client.HandleMessage(1, &none, type);
    }
    NetworkManager::SetInstance(previous);
    if (!network.Sound()) std::abort();
  }
  SetNetworkTmpName(RString());
  // Nothing left the allowed folders.
  // The receiver writes a path that begins with "$" or "#" below a folder
  // of that name in the working folder; nothing else may appear there.
  std::vector<std::string> workNames;
  const std::string workFolder = work.Path().string();
  ClientDispatchFuzzList(workFolder, workNames);
  for (const std::string &name : workNames) {
    const std::string inside = name.substr(workFolder.size());
    if (inside != "/kept.txt" && inside.rfind("/$", 0) != 0 && inside.rfind("/#", 0) != 0) std::abort();
  }
  std::vector<std::string> names;
  ClientDispatchFuzzList(home, names);
  bool kept = false;
  for (const std::string &name : names) {
    const std::string inside = name.substr(home.size());
    if (inside == "/Yorv 2/kept.txt") kept = true;
    if (inside == "/Yorv 2" || inside == "/Yorv 2/kept.txt") continue;
    if (inside.rfind("/Yorv 2/players", 0) == 0 || inside.rfind("/Yorv 2/Tmp2302", 0) == 0 ||
        inside.rfind("/Yorv 2/MPMissionsCache", 0) == 0)
      continue;
    std::abort();
  }
  if (!kept) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  return FuzzWithQuietFrame(0, [&] { ClientDispatchFuzzRun(data, size); });
}
