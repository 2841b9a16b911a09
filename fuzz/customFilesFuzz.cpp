// Received custom file messages as a peer may send them: the first byte
// picks the file entry, the file list, the wanted list or the delete list,
// the rest is the received block after the header, decoded with the type's
// format, taken into the type's message object and sent back out. Then the
// same bytes, read as 32-bit numbers, are the wanted list of a receiver of
// a check with three files: the kept indices lie in the list, none twice,
// and the count of segments matches them; a few sending steps follow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/fuzzMessageEndpoint.hpp"
#include "lib/Network/customFiles.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/squadCheck.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// The session folder of the program's own with Bob's face and two sounds.
void CustomFilesFuzzFolder() {
  static testsupport::TempDir folder;
  static const bool made = [] {
    ::setenv("XDG_DATA_HOME", folder.Path().string().c_str(), 1);
    SetNetworkTmpName("Tmp1");
    folder.Write("Yorv 2/Tmp1/players/Bob/face.paa", std::string(900, 'f'));
    folder.Write("Yorv 2/Tmp1/players/Bob/sound/a.wss", std::string(462, 'a'));
    folder.Write("Yorv 2/Tmp1/players/Bob/sound/b.wss", "b");
    return true;
  }();
  (void)made;
}

template <class T>
std::unique_ptr<NetworkSimpleObject> CustomFilesFuzzMake() {
  return std::make_unique<T>();
}

struct CustomFilesFuzzPick {
  int32_t type;
  // Null for the entry, which is no message object of its own.
  std::unique_ptr<NetworkSimpleObject> (*make)();
};

const CustomFilesFuzzPick CustomFilesFuzzTypes[] = {
    {NMTCustomFile, nullptr},
    {NMTCustomFileList, CustomFilesFuzzMake<CustomFileListMessage>},
    {NMTCustomFilesWanted, CustomFilesFuzzMake<CustomFilesWantedMessage>},
    {NMTDeleteCustomFiles, CustomFilesFuzzMake<DeleteCustomFilesMessage>},
};

void CustomFilesFuzzWanted(const uint8_t *data, size_t size) {
  NetworkServer server;
  PlayerIdentity receiver;
  receiver.player = 5;
  server.GetIdentities().Add(receiver);
  PlayerIdentity bob;
  bob.player = 9;
  bob.name = "Bob";
  bob.face = "custom";
  CheckSquadObject check(bob, nullptr, false, RString(), &server);
  if (check.GetCustomFiles().Size() != 3 || check.GetReceivers().Size() != 1) std::abort();
  AutoArray<int> wanted;
  for (size_t at = 0; at + 4 <= size; at += 4) {
    int32_t index = 0;
    std::memcpy(&index, data + at, 4);
    wanted.Add(index);
  }
  check.OnFilesWanted(5, wanted);
  const CustomFileReceiver &record = check.GetReceivers()[0];
  bool named[3] = {};
  int64_t total = 0;
  for (const int index : record.wanted) {
    if (index < 0 || index >= 3 || named[index]) std::abort();
    named[index] = true;
    total += (int64_t(check.GetCustomFiles()[index].len) + 461) / 462;
  }
  if (record.total != total) std::abort();
  for (int step = 0; step < 4; ++step) {
    bool allowSend = true;
    (void)check.Update(allowSend, &server);
  }
}

void CustomFilesFuzzRun(const uint8_t *data, size_t size) {
  FuzzMessageEndpoint endpoint;
  const CustomFilesFuzzPick &pick = CustomFilesFuzzTypes[data[0] % std::size(CustomFilesFuzzTypes)];
  std::unique_ptr<NetworkSimpleObject> object = pick.make ? pick.make() : nullptr;
  FuzzMessageReceiveAndSend(endpoint, pick.type, data + 1, size - 1, object.get(), [] {});
  CustomFilesFuzzWanted(data + 1, size - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  CustomFilesFuzzFolder();
  return FuzzWithQuietFrame(0, [&] { CustomFilesFuzzRun(data, size); });
}
