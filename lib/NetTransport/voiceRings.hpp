#pragma once
// The device rings of voice: a playback ring per heard talker, which its
// replayer fills a quarter of a second ahead of the device's write cursor,
// and the capture ring, which hands each newly captured stretch to the
// recorder. A periodic 50 ms timer registered with the event-to-callback
// thread services each ring; samples cross as a SampleRegion pointing
// straight into the locked device memory.
#include <cstdint>
#include <vector>

#include "Es/Platform/sysSync.hpp"
#include "Es/Threads/multisync.hpp"
#include "lib/NetTransport/audioDevice.hpp"
#include "lib/NetTransport/eventToCallback.hpp"
#include "lib/NetTransport/voiceSoundBuffer.hpp"

class VoNReplayer;
class VoNRecorder;

// The periodic timers of the rings: automatic-reset timers of the platform
// layer by default; tests put in handles that they signal themselves.
class VoNTimerSource {
public:
  virtual ~VoNTimerSource() = default;
  virtual Platform::Handle Create();
  virtual void Set(Platform::Handle timer, uint32_t dueMs, uint32_t periodMs);
  virtual void Cancel(Platform::Handle timer);
  virtual void Close(Platform::Handle timer);
  // The platform's timers.
  static VoNTimerSource &Default();
};

// Asked to free bytes before a ring creation that failed for lack of memory
// is tried again; answers whether it freed anything. Nothing is freed here.
bool VoNReleaseMemory(uint32_t bytes);

// The timer, the device lock state and the region conversion that both
// device rings share.
class VoNDeviceRing : public VoNSoundBuffer {
public:
  void GetRegion(int32_t position, int32_t count, SampleRegion &region) override;
  void CommitRegion(int32_t count, SampleRegion &region) override;
  void StartTimer() override;
  void StopTimer() override;
  void PauseTimer() override;
  void ResumeTimer() override;

  bool HasTimer() const { return _timer != nullptr; }
  bool HasDeviceRing() const { return _ring != nullptr; }
  // One service of the ring, as each firing of its timer runs it.
  virtual void ServiceTick() = 0;

protected:
  VoNDeviceRing(bool capture, EventToCallback *callbacks, VoNTimerSource *timers);
  ~VoNDeviceRing() override;
  // The timer's callback on the event-to-callback thread.
  static void TimerFired(Platform::Handle timer, void *ring);
  // Cursors in samples.
  void ReadCursors(int32_t &first, int32_t &second);
  // Drops the device ring and ends an open lock.
  void ReleaseDeviceRing();

  Ref<EventToCallback> _callbacks;
  VoNTimerSource *_timers;
  Platform::Handle _timer = nullptr;
  Ref<AudioRing> _ring;
  // Held by a service call and by the owner's thread while it writes the
  // ring, so the two never share the device lock.
  CriticalSection _serviceLock;
  // The open lock: two addresses and byte lengths.
  bool _locked = false;
  void *_lockPart1 = nullptr, *_lockPart2 = nullptr;
  uint32_t _lockBytes1 = 0, _lockBytes2 = 0;
};

// A playback ring; it is its own 3D position.
class VoNSoundBufferDS : public VoNDeviceRing, public VoN3DPosition {
public:
  VoNSoundBufferDS(EventToCallback *callbacks, VoNReplayer *replayer, AudioDevice *device,
                   VoNTimerSource *timers = &VoNTimerSource::Default());
  ~VoNSoundBufferDS() override;
  VoNSoundBufferDS(const VoNSoundBufferDS &) = delete;
  VoNSoundBufferDS &operator=(const VoNSoundBufferDS &) = delete;

  void CreateBuffer(int32_t samples) override;
  void StopAndClear() override;
  void Play() override;
  void FreeBuffer() override;
  int32_t Service(int32_t position, int32_t minimum, int32_t maximum) override;
  void Advance(int32_t samples) override;
  VoN3DPosition *Get3DPosition() override { return this; }
  void SetPosition(float x, float y, float z) override;

  int32_t GetQuarter() const { return _quarter; }
  int32_t GetFillAhead() const { return _fillAhead; }
  int32_t GetWritePosition() const { return _writePosition; }
  bool Is3DOn() const { return _is3D != 0; }

  void ServiceTick() override;

private:
  // Zeroes the whole ring through a region.
  void Silence();

  Ref<AudioDevice> _device;
  Ref<VoNReplayer> _replayer;
  uint8_t _is3D = 0;
  int32_t _quarter = 0;
  int32_t _fillAhead = 0;
  int32_t _writePosition = 0;
};

// The capture ring.
class VoNCaptureBufferDS : public VoNDeviceRing {
public:
  // The device makes the capture ring in CreateBuffer; without one every
  // operation does nothing.
  VoNCaptureBufferDS(EventToCallback *callbacks, VoNRecorder *recorder, AudioDevice *device,
                     VoNTimerSource *timers = &VoNTimerSource::Default());
  ~VoNCaptureBufferDS() override;
  VoNCaptureBufferDS(const VoNCaptureBufferDS &) = delete;
  VoNCaptureBufferDS &operator=(const VoNCaptureBufferDS &) = delete;

  void CreateBuffer(int32_t samples) override;
  void StopAndClear() override;
  void Play() override;
  void FreeBuffer() override;
  int32_t Service(int32_t position, int32_t minimum, int32_t maximum) override;
  void Advance(int32_t samples) override;
  void PauseTimer() override;
  void ResumeTimer() override;
  virtual void SetReservedTriple(int32_t, int32_t, int32_t) {}

  int32_t GetReadPosition() const { return _readPosition; }

  void ServiceTick() override;

private:
  Ref<AudioDevice> _device;
  Ref<VoNRecorder> _recorder;
  int32_t _readPosition = 0;
};

// A playback ring in plain memory without a device: its region is always
// the whole block.
class VoNSoundBufferNil : public VoNSoundBuffer {
public:
  // The format is taken from the caller before CreateBuffer.
  VoNSoundBufferNil(VoNReplayer *owner, int32_t sampleRate, int32_t sampleBits);

  void CreateBuffer(int32_t samples) override;
  void FreeBuffer() override;
  int32_t Service(int32_t position, int32_t minimum, int32_t maximum) override;
  void GetRegion(int32_t position, int32_t count, SampleRegion &region) override;
  void CommitRegion(int32_t, SampleRegion &) override {}

private:
  Ref<VoNReplayer> _owner;
  std::vector<uint8_t> _block;
};
