#pragma once
// The replayer of one talker: it keeps the talker's voice packets ordered by
// their position on the talker's sample clock and, when the playback buffer
// asks, decodes them in order into it. It starts with a lead-in of silence,
// fills gaps with silence, skips stretches lost when later packets already
// wait, shortens silence and speech when too much audio has piled up, and
// hands the talker's channel flags to the playback buffer.
#include <cstdint>
#include <span>
#include <vector>

#include "Es/Threads/multisync.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/NetTransport/netMessage.hpp"
#include "lib/NetTransport/voiceSoundBuffer.hpp"
#include "lib/NetTransport/vonCodec.hpp"

class VoNClient;

// Voice packet messages as a binary min-heap by start position (read from
// each packet's header): the right child is taken only when its key is
// strictly smaller, so equal keys are never swapped.
class PacketHeap {
public:
  void Push(NetMessage *packet);
  // Null when empty.
  NetMessage *Top() const { return _items.empty() ? nullptr : _items[0].GetRef(); }
  void Pop();
  void Clear() { _items.clear(); }
  size_t Size() const { return _items.size(); }
  bool Empty() const { return _items.empty(); }

private:
  static uint64_t KeyOf(const NetMessage *packet);
  std::vector<Ref<NetMessage>> _items;
};

// The millisecond tick the voice diagnostics are throttled by; tests replace
// it (null: the monotonic clock). Answers the previous one.
using VoiceTickSource = uint64_t (*)();
VoiceTickSource SetVoiceReplayerTick(VoiceTickSource source);
// Forgets the accumulated peak and the time of the last report.
void ResetVoiceReplayerDiagnostics();

class VoNReplayer : public RefCountSafe {
public:
  // States of GetState besides a decoder's nonzero result.
  static constexpr int32_t StateNormal = 0;
  static constexpr int32_t StateWaiting = 3;
  static constexpr int32_t StateSilence = 4;

  // The codec is reset once here and its information read.
  VoNReplayer(VoNClient *owner, uint32_t playerId, VoNCodec *codec);
  ~VoNReplayer() override;
  VoNReplayer(const VoNReplayer &) = delete;
  VoNReplayer &operator=(const VoNReplayer &) = delete;

  double GetMemoryUsed() const override;
  // Writes at least minimum (while anything is due or playback runs) and at
  // most maximum samples into buffer at position; answers the samples written.
  virtual int32_t Fill(VoNSoundBuffer &buffer, int32_t position, int32_t minimum, int32_t maximum);
  virtual int32_t GetState() const;
  // Queues a voice packet message (its data: header, then payload). Refused
  // while stopped, when the data do not hold the header and payload, when it
  // starts before the play position, or when its end would overflow.
  virtual void AddPacket(NetMessage *packet);
  virtual void SetStopped(bool stopped);
  // 0 when quiet, 1 right after decoded speech.
  virtual float GetLevel() const;

  uint32_t GetPlayerId() const { return _playerId; }
  // The channel number and the two flags of the packet played last.
  void GetChannelState(int32_t &channel, bool &flagB, bool &flagA) const;
  // The codec's sample rate.
  int32_t GetSampleRate() const { return _sampleRate; }
  VoNCodec *GetCodec() const { return _codec.GetRef(); }
  VoNClient *GetOwner() const { return _owner; }
  uint64_t GetPlayPosition() const;
  size_t GetQueued() const;
  // Start position of the next locally generated beep packet.
  uint64_t &BeepClock() { return _beepClock; }

private:
  void LevelUp() { _level = _level < 6 ? _level + 1 : 6; }
  void LevelDown() { _level = _level > -6 ? _level - 1 : -6; }
  // Takes the head packet's channel byte and start position (none: max).
  void TakeHead(uint64_t &headPos);
  void WriteSilence(SampleRegion &region, int64_t samples) const;
  // Decodes the coded block into region; answers the samples produced and
  // sets kept to those left in the region (fewer while too much waits).
  int64_t DecodeBlock(SampleRegion &region, std::span<const uint8_t> block, uint64_t buffered, int64_t &kept);

  mutable CriticalSection _lock;
  VoNClient *_owner;
  uint32_t _playerId;
  Ref<VoNCodec> _codec;
  int32_t _state = StateNormal;
  uint64_t _playPos = 0;
  uint64_t _endPos = 0;
  // Offset of the head packet's next chunk in its payload (0: the first).
  size_t _readOffset = 0;
  int32_t _sampleRate = 0, _bitsPerSample = 0, _decodeStep = 0, _maxStep = 0;
  PacketHeap _queue;
  bool _stopped = false;
  int32_t _level = 0;
  uint8_t _channel = 0;
  bool _flagA = false, _flagB = false;
  uint64_t _beepClock = 3;
};
