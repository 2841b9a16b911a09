#pragma once
// The audio device the voice rings play through and capture from: a device
// makes looping rings of PCM bytes; a ring is written or read through a lock
// of one stretch (two parts when it wraps) and reports its two cursors. Two
// devices come with it: the null device, which makes no ring (a machine
// without sound), and the memory device, whose rings are plain memory with
// cursors that the caller moves (tests and benchmarks). A capture ring can
// set an event each time its capture cursor passes one of a list of offsets.
#include <cstdint>
#include <mutex>
#include <vector>

#include "Es/Platform/sysSync.hpp"
#include "Es/Types/refCount.hpp"

// Mono PCM.
struct AudioFormat {
  int32_t sampleRate = 8000;
  // 8 or 16.
  int32_t bitsPerSample = 16;

  int32_t BytesPerSample() const { return bitsPerSample <= 8 ? 1 : 2; }
};

enum class AudioResult { Ok, OutOfMemory, Failed };

// One looping ring of bytes on the device.
class AudioRing : public RefCountSafe {
public:
  virtual uint32_t GetBytes() const = 0;
  // Locks bytes from offset: the first part up to the ring's end, the rest
  // from its start. False (both parts empty) for an offset or length beyond
  // the ring or while a lock is open.
  virtual bool Lock(uint32_t offset, uint32_t bytes, void *&part1, uint32_t &bytes1, void *&part2,
                    uint32_t &bytes2) = 0;
  // Ends the open lock; the lengths say how much of each part was written.
  virtual void Unlock(void *part1, uint32_t bytes1, void *part2, uint32_t bytes2) = 0;
  // Starts playing or capturing, always looping.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // Playback: the play and write cursors; capture: the capture and read
  // cursors (byte offsets).
  virtual void GetCursors(uint32_t &first, uint32_t &second) = 0;
  // Moves the play cursor of a playback ring.
  virtual void SetPlayCursor(uint32_t offset) = 0;
  // 3D processing of a playback ring (normal or off) and its position, both
  // applied at once; capture rings ignore them.
  virtual void Set3DMode(bool on) = 0;
  virtual void Set3DPosition(float x, float y, float z) = 0;
  // Capture rings: from now on the event is set each time the capture cursor
  // passes one of the byte offsets (replacing an earlier list). False when
  // the ring cannot notify.
  virtual bool SetNotifications(const std::vector<uint32_t> &offsets, Platform::Handle event) { return false; }
};

class AudioDevice : public RefCountSafe {
public:
  virtual AudioResult CreatePlaybackRing(const AudioFormat &format, uint32_t bytes, Ref<AudioRing> &ring) = 0;
  virtual AudioResult CreateCaptureRing(const AudioFormat &format, uint32_t bytes, Ref<AudioRing> &ring) = 0;
};

// Makes no ring.
class NullAudioDevice : public AudioDevice {
public:
  AudioResult CreatePlaybackRing(const AudioFormat &, uint32_t, Ref<AudioRing> &ring) override;
  AudioResult CreateCaptureRing(const AudioFormat &, uint32_t, Ref<AudioRing> &ring) override;
};

// A ring in memory: the owner sets the cursors and reads what was locked,
// written and switched.
class MemoryAudioRing : public AudioRing {
public:
  MemoryAudioRing(const AudioFormat &format, uint32_t bytes, bool capture);
  ~MemoryAudioRing() override;
  MemoryAudioRing(const MemoryAudioRing &) = delete;
  MemoryAudioRing &operator=(const MemoryAudioRing &) = delete;

  uint32_t GetBytes() const override { return uint32_t(_memory.size()); }
  bool Lock(uint32_t offset, uint32_t bytes, void *&part1, uint32_t &bytes1, void *&part2,
            uint32_t &bytes2) override;
  void Unlock(void *part1, uint32_t bytes1, void *part2, uint32_t bytes2) override;
  void Start() override;
  void Stop() override;
  void GetCursors(uint32_t &first, uint32_t &second) override;
  void SetPlayCursor(uint32_t offset) override;
  void Set3DMode(bool on) override;
  void Set3DPosition(float x, float y, float z) override;
  // Keeps a handle of its own to the event.
  bool SetNotifications(const std::vector<uint32_t> &offsets, Platform::Handle event) override;

  // What the owner sees and moves.
  struct Record {
    uint32_t firstCursor = 0, secondCursor = 0;
    bool running = false;
    int32_t starts = 0, stops = 0;
    // Offset and length of the last lock; the lengths of the last unlock.
    uint32_t lockOffset = 0, lockBytes = 0, unlocked1 = 0, unlocked2 = 0;
    int32_t locks = 0, refusedLocks = 0;
    std::vector<bool> modes3D;
    std::vector<std::vector<float>> positions3D;
    std::vector<uint32_t> notifications;
  };
  Record Snapshot();
  // On a capture ring with notifications, the event is set when the capture
  // cursor's move forward (round the ring) passes a notification offset: it
  // has passed offset p once the byte at p was captured.
  void SetCursors(uint32_t first, uint32_t second);
  const AudioFormat &GetFormat() const { return _format; }
  bool IsCapture() const { return _capture; }
  // The sample at index (8- or 16-bit by the format).
  int32_t SampleAt(uint32_t index);
  void SetSample(uint32_t index, int32_t value);

private:
  std::mutex _lock;
  AudioFormat _format;
  bool _capture;
  bool _locked = false;
  std::vector<uint8_t> _memory;
  Record _record;
  Platform::Handle _notifyEvent = nullptr;
};

// Keeps every ring it made, in order.
class MemoryAudioDevice : public AudioDevice {
public:
  AudioResult CreatePlaybackRing(const AudioFormat &format, uint32_t bytes, Ref<AudioRing> &ring) override;
  AudioResult CreateCaptureRing(const AudioFormat &format, uint32_t bytes, Ref<AudioRing> &ring) override;

  std::vector<Ref<MemoryAudioRing>> PlaybackRings();
  std::vector<Ref<MemoryAudioRing>> CaptureRings();
  // The next creations answer this result (Ok: normal).
  void FailNext(AudioResult result, int32_t times);

private:
  AudioResult Make(const AudioFormat &format, uint32_t bytes, bool capture, Ref<AudioRing> &ring);
  std::mutex _lock;
  std::vector<Ref<MemoryAudioRing>> _playback, _capture;
  AudioResult _fail = AudioResult::Ok;
  int32_t _failTimes = 0;
};
