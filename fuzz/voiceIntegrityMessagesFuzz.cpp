// Received voice, speaker, mute-list, integrity, key and data signature
// messages as a peer may send them: the first byte picks one of the
// sixteen types, the rest is the received block after the header, decoded
// with the type's format and taken into the type's message object (the
// holders of keys and file lists over objects of the target's own); the
// object is then sent back out into a fresh data object. A received
// integrity question is answered against a small configuration with the
// CRC checksum installed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "El/Hooks/serviceHooks.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/fuzzMessageEndpoint.hpp"
#include "lib/Network/integrityMessages.hpp"
#include "lib/Network/voiceMessages.hpp"

namespace {

const char VoiceIntegrityFuzzConfig[] = "class CfgTest { access = 3; a = 1; };\nclass CfgOther { access = 3; b = 2; };";

// The holders' targets of one run.
struct VoiceIntegrityFuzzHeld {
  DataSignatureKey key;
  AutoArray<RString> files;
};

template <class T>
std::unique_ptr<NetworkSimpleObject> VoiceIntegrityFuzzMake(VoiceIntegrityFuzzHeld &) {
  return std::make_unique<T>();
}
std::unique_ptr<NetworkSimpleObject> VoiceIntegrityFuzzKey(VoiceIntegrityFuzzHeld &held) {
  return std::make_unique<AcceptedKeyMessage>(&held.key);
}
std::unique_ptr<NetworkSimpleObject> VoiceIntegrityFuzzFiles(VoiceIntegrityFuzzHeld &held) {
  return std::make_unique<AdditionalSignedFilesMessage>(&held.files);
}

struct VoiceIntegrityFuzzPick {
  int32_t type;
  // Null for the type without a message object.
  std::unique_ptr<NetworkSimpleObject> (*make)(VoiceIntegrityFuzzHeld &);
};

const VoiceIntegrityFuzzPick VoiceIntegrityFuzzTypes[] = {
    {NMTSetSpeaker, VoiceIntegrityFuzzMake<SetSpeakerMessage>},
    {NMTMuteList, VoiceIntegrityFuzzMake<MuteListMessage>},
    {NMTRemoteMuteList, VoiceIntegrityFuzzMake<RemoteMuteListMessage>},
    {NMTVoiceOn, VoiceIntegrityFuzzMake<VoiceOnMessage>},
    {NMTAskConnectVoice, VoiceIntegrityFuzzMake<AskConnectVoiceMessage>},
    {NMTConnectVoiceDirect, VoiceIntegrityFuzzMake<ConnectVoiceDirectMessage>},
    {NMTConnectVoiceNatNeg, VoiceIntegrityFuzzMake<ConnectVoiceNatNegMessage>},
    {NMTNatNegResult, VoiceIntegrityFuzzMake<NatNegResultMessage>},
    {NMTIntegrityQuestion, VoiceIntegrityFuzzMake<IntegrityQuestionMessage>},
    {NMTIntegrityAnswer, VoiceIntegrityFuzzMake<IntegrityAnswerMessage>},
    {NMTAcceptedKey, VoiceIntegrityFuzzKey},
    {NMTAdditionalSignedFiles, VoiceIntegrityFuzzFiles},
    {NMTDataSignatureAsk, VoiceIntegrityFuzzMake<DataSignatureAskMessage>},
    {NMTDataSignatureAnswer, VoiceIntegrityFuzzMake<DataSignatureAnswerMessage>},
    {NMTHackedData, VoiceIntegrityFuzzMake<HackedDataMessage>},
    {NMTAntiCheat, nullptr},
};

void VoiceIntegrityFuzzRun(const uint8_t *data, size_t size) {
  FuzzMessageEndpoint endpoint;
  const VoiceIntegrityFuzzPick &pick = VoiceIntegrityFuzzTypes[data[0] % std::size(VoiceIntegrityFuzzTypes)];
  VoiceIntegrityFuzzHeld held;
  std::unique_ptr<NetworkSimpleObject> object = pick.make ? pick.make(held) : nullptr;
  FuzzMessageReceiveAndSend(endpoint, pick.type, data + 1, size - 1, object.get(), [&] {
    if (const auto *question = dynamic_cast<const IntegrityQuestionMessage *>(object.get()))
      if (CalculateIntegrityAnswer(*question) != 0 && question->type != 0) std::abort();
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  SumCalculatorFunctions *saved = GParamSumCalculatorFunctions;
  GParamSumCalculatorFunctions = CRCSumCalculatorHook();
  const int result = FuzzWithEngineConfigText(VoiceIntegrityFuzzConfig, 0, [&] { VoiceIntegrityFuzzRun(data, size); });
  GParamSumCalculatorFunctions = saved;
  return result;
}
