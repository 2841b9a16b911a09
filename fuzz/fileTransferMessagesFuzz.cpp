// Received mission header, statistics write, file segment and mission file
// answer messages as a peer may send them: the first byte picks the type,
// the rest is the received block after the header, decoded with the type's
// format; a type with a message object takes the data object into it and
// sends it back out into a fresh data object, and every decoded message is
// encoded again.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkComponent.hpp"

namespace {

template <class T>
std::unique_ptr<NetworkSimpleObject> FileTransferFuzzMake() {
  return std::make_unique<T>();
}

struct FileTransferFuzzPick {
  int32_t type;
  std::unique_ptr<NetworkSimpleObject> (*make)();
};

const FileTransferFuzzPick FileTransferFuzzTypes[] = {
    {NMTMissionHeader, FileTransferFuzzMake<MissionHeader>},
    {NMTAskForStatsWrite, nullptr},
    {NMTTransferFile, FileTransferFuzzMake<TransferFileMessage>},
    {NMTAskMissionFile, FileTransferFuzzMake<AskMissionFileMessage>},
    {NMTTransferMissionFile, FileTransferFuzzMake<TransferMissionFileMessage>},
    {NMTTransferFileToServer, FileTransferFuzzMake<TransferFileToServerMessage>},
};

// An endpoint whose sends go nowhere.
class FileTransferFuzzEndpoint : public NetworkComponent {
public:
  bool SendMsg(int32_t, NetworkMessageRaw &, int32_t &messageId, int32_t) override {
    messageId = 1;
    return true;
  }
};

void FileTransferFuzzRun(const uint8_t *data, size_t size) {
  FileTransferFuzzEndpoint endpoint;
  const FileTransferFuzzPick &pick = FileTransferFuzzTypes[data[0] % std::size(FileTransferFuzzTypes)];
  const NetworkMessageFormat *format = endpoint.GetFormat(pick.type);
  std::unique_ptr<NetworkMessage> message = endpoint.CreateMessage(pick.type);
  if (!format || !message) __builtin_trap();
  NetworkMessageRaw raw(data + 1, int(size - 1));
  if (!endpoint.DecodeMessage(*message, raw, *format, pick.type)) return;
  (void)endpoint.EncodeMessage(2, *message, pick.type, 0);
  if (!pick.make) return;
  std::unique_ptr<NetworkSimpleObject> object = pick.make();
  NetworkMessageContext received(message.get(), format, NMCCreate, false);
  received.SetComponent(&endpoint);
  if (object->TransferMsg(received) != TMOK) __builtin_trap();
  std::unique_ptr<NetworkMessage> sent = endpoint.CreateMessage(pick.type);
  NetworkMessageContext sending(sent.get(), format, NMCCreate, true);
  sending.SetComponent(&endpoint);
  if (object->TransferMsg(sending) != TMOK) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  return FuzzWithQuietFrame(0, [&] { FileTransferFuzzRun(data, size); });
}
