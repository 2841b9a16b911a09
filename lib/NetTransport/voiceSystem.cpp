/*
 * Ties one voice client and one voice server together in-process and makes codecs. SetServer and
 * SetClient may come in either order, and ConnectLocal does nothing until both are held. Replacing
 * either one drops its channel end, so ConnectLocal must run again to make the missing end and
 * join it to the one kept.
 */
#include "lib/NetTransport/voiceSystem.hpp"

#include "Es/Platform/sysSync.hpp"
#include "lib/NetTransport/openLPCCodec.hpp"
#include "lib/NetTransport/speexCodec.hpp"

namespace {

constexpr int32_t VoiceSystemSpeexRate = 8000;
constexpr int32_t VoiceSystemLPCFrame = 250;
constexpr int32_t VoiceSystemLPCBits = 40;
constexpr int32_t VoiceSystemPCMFrame = 500;

} // namespace

VoNSystem::VoNSystem() = default;

// The server and client are released while the channel ends still exist; plain member destruction
// would run the other way round, since the ends are declared last.
VoNSystem::~VoNSystem() {
  if (_clientEnd) _clientEnd->Disconnect();
  _server = nullptr;
  _client = nullptr;
  _serverEnd = nullptr;
  _clientEnd = nullptr;
}

void VoNSystem::SetServer(VoNServer *server) {
  if (_server && _serverEnd) {
    _serverEnd->Disconnect();
    _serverEnd = nullptr;
  }
  _server = server;
}

void VoNSystem::SetClient(VoNClient *client) {
  if (_client) {
    StopDevices();
    // The old client loses its channel before that channel is disconnected and dropped.
    _client->SetChannel(nullptr);
    if (_clientEnd) {
      if (_serverEnd) _serverEnd->Disconnect();
      _clientEnd->Disconnect();
      _clientEnd = nullptr;
    }
  }
  _client = client;
  if (_client && _clientEnd) _client->SetChannel(_clientEnd);
}

void VoNSystem::ConnectLocal() {
  if (!_server || !_client) return;
  if (_serverEnd && _clientEnd) return;
  if (!_serverEnd) _serverEnd = new DirectChannel;
  if (!_clientEnd) _clientEnd = new DirectChannel;
  _serverEnd->Connect(_clientEnd);
  // Each end is pointed at the other before the client and the server start to use the pair.
  _clientEnd->Connect(_serverEnd);
  _client->SetChannel(_clientEnd);
  _server->AddClient(VoNClient::HostPlayerId);
}

// A request that is neither Speex nor OpenLPC ends as PCM, and its own rate and frame size are
// then ignored.
Ref<VoNCodec> VoNSystem::CreateCodec(const VoNCodecInfo &request) {
  if (IsSpeexInfo(request))
    return new SpeexCodec(request.sampleRate != 0 ? request.sampleRate : VoiceSystemSpeexRate);
  if (IsOpenLPCInfo(request))
    return new OpenLPCCodec(_bitsPerSample, request.frameSamples != 0 ? request.frameSamples : VoiceSystemLPCFrame,
                            VoiceSystemLPCBits);
  return new PCMCodec(_sampleRate, _bitsPerSample, VoiceSystemPCMFrame);
}

// The order decides when more than one codec would accept the block.
Ref<VoNCodec> VoNSystem::CreateCodecFromParams(int32_t length, const uint8_t *block) {
  if (Ref<VoNCodec> codec = PCMCodec::FromParams(_paramBitsPerSample, length, block)) return codec;
  if (Ref<VoNCodec> codec = SpeexCodec::FromParams(length, block)) return codec;
  return OpenLPCCodec::FromParams(_paramBitsPerSample, length, block);
}

int32_t VoNSystem::SetPlayback(uint32_t, bool) { return 1; }
int32_t VoNSystem::SuspendPlayback(uint32_t, bool) { return 1; }
int32_t VoNSystem::SetCapture(bool) { return 1; }

void VoNSystem::SetCaptureParams(float a, float b, float c, float d) {
  _captureParams[0] = a;
  _captureParams[1] = b;
  _captureParams[2] = c;
  _captureParams[3] = d;
}

void VoNSystem::SetListenerPosition(const Vector3 &position, int32_t) {
  _listenerPosition = position;
  _listenerTick = Platform::TickCount();
}

// Both outputs are written even though the answer is false, so the caller reads no unset value.
bool VoNSystem::ReservedFlagsQuery1(int32_t, bool &first, bool &second) {
  first = false;
  second = false;
  return false;
}

void VoNSystem::ReservedFlagsQuery2(int32_t, bool &first, bool &second) {
  first = false;
  second = false;
}
