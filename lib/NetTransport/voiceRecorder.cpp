#include "lib/NetTransport/voiceRecorder.hpp"

VoNRecorder::VoNRecorder(VoNClient *client, uint32_t playerId, VoNCodec *codec)
  : _client(client), _playerId(playerId), _codec(codec) {}

VoNRecorder::~VoNRecorder() = default;

int32_t VoNRecorder::Process(VoNSoundBuffer &, int32_t, int32_t, int32_t) { return 0; }
