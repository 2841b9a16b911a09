// Control messages from the voice server: the input is the data of one
// message with the voice flag, offered to the receive callback of a fresh
// voice client over a voice system with the memory audio device. Nothing may
// crash, and a replayer may exist afterwards only for the subject of a
// parameter block that a codec accepts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "lib/NetTransport/netMessagePool.hpp"
#include "lib/NetTransport/voiceClient.hpp"
#include "lib/NetTransport/voiceDeviceSystem.hpp"
#include "lib/NetTransport/voiceForms.hpp"

namespace {

// Rings without timers: no service runs during the run.
class VoiceControlFuzzTimers : public VoNTimerSource {
public:
  Platform::Handle Create() override { return nullptr; }
};

VoNSystemDS &VoiceControlFuzzSystem()
{
  static VoNSystemDS *system = [] {
    StartNetMessagePool();
    static VoiceControlFuzzTimers timers;
    VoNSystemDS *made = new VoNSystemDS(new MemoryAudioDevice, &timers);
    made->AddRef();
    return made;
  }();
  return *system;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  VoNSystemDS &system = VoiceControlFuzzSystem();
  Ref<VoNClient> client = new VoNClient(&system, false);
  system.SetClient(client);
  Ref<NetMessage> message = new NetMessage(int(NetDatagram::HeaderSize + size));
  message->SetData(data, int(size));
  message->ChangeFlags(0xFFFF, MSG_VOICE | MSG_GUARANTEED);
  if (VoNClient::OnControlMessage(message, 0, client.GetRef()) != VoiceHandlerAnswer) std::abort();

  VoNControlMessage control;
  if (ReadVoNControlMessage(std::span<const uint8_t>(data, size), control)) {
    Ref<VoNReplayer> replayer = client->GetReplayer(control.subject);
    const bool accepted = control.type == VoNControlCodecParams &&
                          system.CreateCodecFromParams(int32_t(control.payload.size()), control.payload.data());
    if (replayer && !accepted) std::abort();
    client->RemoveReplayer(control.subject);
  }
  system.SetClient(nullptr);
  return 0;
}
