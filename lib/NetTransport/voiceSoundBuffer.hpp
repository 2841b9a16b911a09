#pragma once
// The common base of the voice rings: a playback ring per heard talker, which
// its replayer fills, and the capture ring, which the recorder reads. All
// positions and counts are in samples of sampleBits (8 or fewer: one byte,
// else two). The base operations do nothing.
#include <cstdint>

#include "Es/Types/refCount.hpp"
#include "lib/NetTransport/vonCodec.hpp"

// The 3D placement of a playback ring.
class VoN3DPosition {
public:
  virtual ~VoN3DPosition() = default;
  virtual void SetPosition(float x, float y, float z) = 0;
};

class VoNSoundBuffer : public RefCountSafe {
public:
  // n samples of device ring; without a device ring every operation below
  // does nothing.
  virtual void CreateBuffer(int32_t samples) { (void)samples; }
  // Stops and silences (playback) or stops reading (capture).
  virtual void StopAndClear() {}
  virtual void Play() {}
  virtual void FreeBuffer() {}
  // Hands the stretch to the replayer or recorder; answers the samples used.
  virtual int32_t Service(int32_t position, int32_t minimum, int32_t maximum)
  {
    (void)position;
    (void)minimum;
    (void)maximum;
    return 0;
  }
  // Moves the write (playback) or read (capture) position on by n samples.
  virtual void Advance(int32_t samples) { (void)samples; }
  // The region of count samples from position (both parts when it wraps).
  virtual void GetRegion(int32_t position, int32_t count, SampleRegion &region) = 0;
  // count samples of region were written (or read).
  virtual void CommitRegion(int32_t count, SampleRegion &region) = 0;
  virtual void SetOutputFlags(int32_t flags) { (void)flags; }
  virtual void SetReservedWord1(int32_t) {}
  virtual void SetReservedWord2(int32_t) {}
  virtual void GetReservedFlags(uint8_t &first, uint8_t &second)
  {
    first = 0;
    second = 0;
  }
  virtual VoN3DPosition *Get3DPosition() { return nullptr; }
  virtual void StartTimer() {}
  virtual void StopTimer() {}
  virtual void PauseTimer() {}
  virtual void ResumeTimer() {}

  // Ring length in samples; 0 while there is no device ring.
  virtual int32_t GetSize() const { return _size; }
  bool IsCapture() const { return _capture != 0; }
  bool IsStopped() const { return _stopped != 0; }
  int32_t GetSampleBits() const { return _sampleBits; }
  int32_t GetSampleRate() const { return _sampleRate; }
  void SetSampleBits(int32_t bits) { _sampleBits = bits; }
  void SetSampleRate(int32_t rate) { _sampleRate = rate; }
  // Bytes per sample.
  int32_t SampleBytes() const { return _sampleBits <= 8 ? 1 : 2; }

protected:
  VoNSoundBuffer() = default;
  explicit VoNSoundBuffer(bool capture) : _capture(capture ? 1 : 0), _sampleBits(capture ? 16 : 8) {}

  uint8_t _capture = 0;
  uint8_t _stopped = 1;
  int32_t _sampleBits = 8;
  int32_t _sampleRate = 8000;
  int32_t _formatWord1 = 1;
  int32_t _formatWord2 = 1;
  int32_t _size = 0;
};
