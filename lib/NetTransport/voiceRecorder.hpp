#pragma once
// The recorder of the local player: it turns the samples of the capture ring
// into voice packets of the player.
#include <cstdint>

#include "Es/Types/refCount.hpp"
#include "lib/NetTransport/voiceSoundBuffer.hpp"
#include "lib/NetTransport/vonCodec.hpp"

class VoNClient;

class VoNRecorder : public RefCountSafe {
public:
  VoNRecorder(VoNClient *client, uint32_t playerId, VoNCodec *codec);
  ~VoNRecorder() override;
  VoNRecorder(const VoNRecorder &) = delete;
  VoNRecorder &operator=(const VoNRecorder &) = delete;

  // Reads available samples of buffer from position (at least required when
  // it can); answers the samples consumed.
  virtual int32_t Process(VoNSoundBuffer &buffer, int32_t position, int32_t required, int32_t available);
  VoNCodec *GetCodec() const { return _codec.GetRef(); }
  uint32_t GetPlayerId() const { return _playerId; }
  VoNClient *GetClient() const { return _client; }

protected:
  VoNClient *_client;
  uint32_t _playerId;
  Ref<VoNCodec> _codec;
};
