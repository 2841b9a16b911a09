// Received variable and chat messages as a peer may send them: the first
// byte picks one of the eight types, the rest is the received block after
// the header, decoded with the type's format and taken into the type's
// message object against an endpoint that knows an object, a group, a
// brain and two units; the object is then sent back out into a fresh data
// object. A decoded public, object or group variable is then saved into a
// text archive, its value bytes read through the script value codec.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/fuzzMessageEndpoint.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Network/networkMessageArchive.hpp"
#include "lib/Network/variableChatMessages.hpp"

namespace {

template <class T>
std::unique_ptr<NetworkSimpleObject> VarChatFuzzMake() {
  return std::make_unique<T>();
}

struct VarChatFuzzPick {
  int32_t type;
  std::unique_ptr<NetworkSimpleObject> (*make)();
};

const VarChatFuzzPick VarChatFuzzTypes[] = {
    {NMTPublicVariable, VarChatFuzzMake<PublicVariableMessage>},
    {NMTTeamMemberSetVariable, VarChatFuzzMake<TeamMemberSetVariableMessage>},
    {NMTObjectSetVariable, VarChatFuzzMake<ObjectSetVariableMessage>},
    {NMTGroupSetVariable, VarChatFuzzMake<GroupSetVariableMessage>},
    {NMTKBReact, VarChatFuzzMake<KBReactMessage>},
    {NMTChat, VarChatFuzzMake<ChatMessage>},
    {NMTRadioChat, VarChatFuzzMake<RadioChatMessage>},
    {NMTRadioChatWave, VarChatFuzzMake<RadioChatWaveMessage>},
};

// The block decoded alone once more and, for a type that can be saved,
// written under "Message" into a text archive.
void VarChatFuzzSave(FuzzMessageEndpoint &endpoint, int32_t type, const uint8_t *block, size_t size) {
  const NetworkMessageFormat *format = endpoint.GetFormat(type);
  std::unique_ptr<NetworkMessage> decoded = endpoint.CreateMessage(type);
  if (!format || !decoded) std::abort();
  if (!decoded->CanBeSaved()) return;
  NetworkMessageRaw raw(block, int(size));
  if (!endpoint.DecodeMessage(*decoded, raw, *format, type)) return;
  Ref<NetworkMessage> message = decoded.release();
  ParamArchiveSave ar(1, &GlobalGameState());
  if (SerializeNetworkMessageRef(ar, "Message", message, 1) != LSOK) std::abort();
  QOStrStream out;
  (void)ar.SaveStream(out, false);
}

void VarChatFuzzRun(const uint8_t *data, size_t size) {
  static Ref<FuzzMessagePersonType> type = new FuzzMessagePersonType();
  FuzzMessageEndpoint endpoint;
  Ref<EntityAI> object = new EntityAI(nullptr, type, CreateObjectId{});
  endpoint.Know(object.GetRef(), NetworkId{2, 1});
  Ref<AIGroup> group = new AIGroup();
  endpoint.Know(group.GetRef(), NetworkId{2, 2});
  Ref<EntityAI> units[2] = {new EntityAI(nullptr, type, CreateObjectId{}),
                            new EntityAI(nullptr, type, CreateObjectId{})};
  endpoint.Know(units[0].GetRef(), NetworkId{2, 5});
  endpoint.Know(units[1].GetRef(), NetworkId{2, 6});
  Ref<AIUnit> brain = new AIUnit(nullptr);
  brain->SetAINetworkId(NetworkId{2, 3});
  endpoint.brain = brain.GetRef();
  endpoint.brainId = NetworkId{2, 3};

  const VarChatFuzzPick &pick = VarChatFuzzTypes[data[0] % std::size(VarChatFuzzTypes)];
  std::unique_ptr<NetworkSimpleObject> message = pick.make();
  FuzzMessageReceiveAndSend(endpoint, pick.type, data + 1, size - 1, message.get(), [&] {
    // Every received argument has its object.
    if (const auto *react = dynamic_cast<const KBReactMessage *>(message.get()))
      for (const auto &argument : react->arguments)
        if (!argument) std::abort();
  });
  VarChatFuzzSave(endpoint, pick.type, data + 1, size - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  return FuzzWithQuietFrame(0, [&] { VarChatFuzzRun(data, size); });
}
