#pragma once
// The recorder of the local player: it turns the samples of the capture ring
// into voice packets. Per frame it decides whether the player speaks (peak
// detection against a running noise level, with a hang-over), encodes speech
// with an automatic gain and a limiter, marks silence by sample counts,
// cuts the stream into packets of bounded duration and size, and hands each
// closed packet to the client. Every five minutes it queues its codec's
// parameters for the listeners.
#include <cstdint>

#include "Es/Types/refCount.hpp"
#include "lib/NetTransport/netMessage.hpp"
#include "lib/NetTransport/voiceSoundBuffer.hpp"
#include "lib/NetTransport/vonCodec.hpp"

class VoNClient;

class VoNRecorder : public RefCountSafe {
public:
  // Seconds between two codec-parameter messages.
  static constexpr uint64_t ParamsIntervalUs = 300ull * 1000000ull;
  // The codec quality when there is no voice system to ask.
  static constexpr int32_t DefaultQuality = 3;

  // Reads the codec's description and gives it the voice system's quality.
  VoNRecorder(VoNClient *client, uint32_t playerId, VoNCodec *codec);
  ~VoNRecorder() override;
  VoNRecorder(const VoNRecorder &) = delete;
  VoNRecorder &operator=(const VoNRecorder &) = delete;

  // Reads up to available samples of buffer from position; answers the
  // samples consumed (0 for less than a frame).
  virtual int32_t Process(VoNSoundBuffer &buffer, int32_t position, int32_t required, int32_t available);
  // Kept for its place among the operations: nothing sets it.
  virtual void *GetUnusedLink() const { return nullptr; }
  virtual bool IsSpeaking() const { return _recording && _hangover > 0; }
  virtual void SetRecording(bool on) { _recording = on; }
  // seconds x sampleRate samples (truncated), answered; the packet duration
  // becomes at least the longest silence chunk.
  virtual int32_t SetPacketDuration(double seconds);
  // Whether the next n samples of region are silence (see the cpp); update
  // lets the noise level follow them.
  virtual bool IsSilent(const SampleRegion &region, int32_t samples, bool update);
  virtual VoNCodec *GetCodec() const { return _codec.GetRef(); }
  void SetQuality(int32_t quality);

  uint32_t GetPlayerId() const { return _playerId; }
  VoNClient *GetClient() const { return _client; }
  int32_t GetFrameSamples() const { return _frameSamples; }
  int32_t GetMaxChunkSamples() const { return _maxChunkSamples; }
  int32_t GetPacketDuration() const { return _packetDuration; }
  uint64_t GetPosition() const { return _position; }
  int32_t GetHangover() const { return _hangover; }
  float GetNoiseLevel() const { return _noiseLevel; }
  bool HasOpenPacket() const { return _message != nullptr; }

protected:
  // Updates the running DC offset with the mean of the samples left in
  // region; answers the offset.
  int32_t UpdateDC(const SampleRegion &region);
  int32_t DC() const { return _dcCount > 0 ? _dcSum / _dcCount : 0; }
  // The gain for r samples of speech from region.
  float Gain(const SampleRegion &region, int32_t samples);
  // Scale of a sample to 0..1.
  float SampleScale() const { return _bitsPerSample <= 8 ? 1.0f / 128.0f : 1.0f / 32768.0f; }
  void QueueParams(uint64_t now);
  bool OpenPacket(NetChannel *channel);
  // Writes a silence chunk of n samples; false (nothing written) when it and
  // the terminator do not fit.
  bool WriteSilence(int32_t samples);
  void ClosePacket();

  VoNClient *_client;
  uint32_t _playerId;
  Ref<VoNCodec> _codec;
  bool _recording = false;
  int32_t _sampleRate = 0;
  int32_t _bitsPerSample = 16;
  int32_t _frameSamples = 0;
  int32_t _maxChunkSamples = 0;
  int32_t _packetDuration = 0;
  int32_t _hangover = 0;
  uint64_t _position = 3;
  uint64_t _lastVoicedEnd = 3;
  Ref<NetMessage> _message;
  uint8_t *_writePtr = nullptr;
  uint32_t _room = 0;
  uint64_t _packetStart = 0;
  uint64_t _lastParamsTime = 0;
  float _noiseLevel = 0;
  int32_t _dcSum = 0, _dcCount = 0;
  float _powerAvg = 0;
  int32_t _powerWeight = 0;
  float _limiterGain = 0;
  int32_t _limiterWeight = 0;
};
