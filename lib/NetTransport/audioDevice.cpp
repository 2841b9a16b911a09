/*
 * Supplies two audio devices that need no hardware: one refuses every ring, the other makes rings
 * out of plain memory and records what is done to them. MemoryAudioDevice hands out a ring and
 * keeps a reference to the same object, so its holder can inspect the record, move the cursors and
 * read or write samples while the ring is in use. The cursors move only when they are set. A mutex
 * in each ring and in the device guards their state.
 */
#include "lib/NetTransport/audioDevice.hpp"

#include <algorithm>
#include <cstring>

AudioResult NullAudioDevice::CreatePlaybackRing(const AudioFormat &, uint32_t, Ref<AudioRing> &ring) {
  // Cleared so that a caller reusing its reference does not keep an earlier ring after the
  // failure.
  ring = nullptr;
  return AudioResult::Failed;
}

AudioResult NullAudioDevice::CreateCaptureRing(const AudioFormat &, uint32_t, Ref<AudioRing> &ring) {
  ring = nullptr;
  return AudioResult::Failed;
}

// The memory starts at zero, which is silence because samples of both widths are read as signed.
// Its size never changes afterwards, so pointers given out by Lock stay valid while the ring
// lives.
MemoryAudioRing::MemoryAudioRing(const AudioFormat &format, uint32_t bytes, bool capture)
  : _format(format), _capture(capture), _memory(bytes, 0) {}

MemoryAudioRing::~MemoryAudioRing() {
  if (_notifyEvent) Platform::CloseHandle(_notifyEvent);
}

bool MemoryAudioRing::Lock(uint32_t offset, uint32_t bytes, void *&part1, uint32_t &bytes1, void *&part2,
                           uint32_t &bytes2) {
  std::lock_guard<std::mutex> guard(_lock);
  // Cleared before the checks, so a refused lock leaves no stale pointers or sizes.
  part1 = part2 = nullptr;
  bytes1 = bytes2 = 0;
  const uint32_t size = uint32_t(_memory.size());
  // Beyond the ring the lock would reach outside its memory.
  if (_locked || offset >= size || bytes > size || bytes == 0) {
    ++_record.refusedLocks;
    return false;
  }
  // The mutex is released on return while the caller still writes through the pointers; this flag
  // is what refuses a second lock until Unlock.
  _locked = true;
  ++_record.locks;
  _record.lockOffset = offset;
  _record.lockBytes = bytes;
  part1 = _memory.data() + offset;
  // In a ring of 1000 bytes, a lock of 300 at offset 900 gives 100 bytes there and the other 200
  // from the start of the memory.
  bytes1 = std::min(bytes, size - offset);
  if (bytes1 < bytes) {
    part2 = _memory.data();
    bytes2 = bytes - bytes1;
  }
  return true;
}

// The pointers are ignored; the two sizes are recorded as the caller states them.
void MemoryAudioRing::Unlock(void *, uint32_t bytes1, void *, uint32_t bytes2) {
  std::lock_guard<std::mutex> guard(_lock);
  _locked = false;
  _record.unlocked1 = bytes1;
  _record.unlocked2 = bytes2;
}

void MemoryAudioRing::Start() {
  std::lock_guard<std::mutex> guard(_lock);
  _record.running = true;
  ++_record.starts;
}

void MemoryAudioRing::Stop() {
  std::lock_guard<std::mutex> guard(_lock);
  _record.running = false;
  ++_record.stops;
}

void MemoryAudioRing::GetCursors(uint32_t &first, uint32_t &second) {
  std::lock_guard<std::mutex> guard(_lock);
  first = _record.firstCursor;
  second = _record.secondCursor;
}

// Moves the cursor without signalling the notification event, which only SetCursors does.
void MemoryAudioRing::SetPlayCursor(uint32_t offset) {
  std::lock_guard<std::mutex> guard(_lock);
  _record.firstCursor = offset;
}

void MemoryAudioRing::Set3DMode(bool on) {
  std::lock_guard<std::mutex> guard(_lock);
  _record.modes3D.push_back(on);
}

void MemoryAudioRing::Set3DPosition(float x, float y, float z) {
  std::lock_guard<std::mutex> guard(_lock);
  _record.positions3D.push_back({x, y, z});
}

// Copied under the mutex, so the counters and cursors in it belong to one moment.
MemoryAudioRing::Record MemoryAudioRing::Snapshot() {
  std::lock_guard<std::mutex> guard(_lock);
  return _record;
}

bool MemoryAudioRing::SetNotifications(const std::vector<uint32_t> &offsets, Platform::Handle event) {
  std::lock_guard<std::mutex> guard(_lock);
  if (!_capture || !event) return false;
  // All offsets are checked before anything changes, so a refused call keeps the earlier event and
  // offsets.
  for (uint32_t offset : offsets) {
    if (offset >= _memory.size()) return false;
  }
  if (_notifyEvent) Platform::CloseHandle(_notifyEvent);
  // The ring owns a duplicate, so the caller may close its own handle at any time.
  _notifyEvent = Platform::DuplicateHandle(event);
  _record.notifications = offsets;
  return true;
}

void MemoryAudioRing::SetCursors(uint32_t first, uint32_t second) {
  std::lock_guard<std::mutex> guard(_lock);
  const uint32_t size = uint32_t(_memory.size());
  const uint32_t from = _record.firstCursor;
  _record.firstCursor = first;
  _record.secondCursor = second;
  if (!_notifyEvent || size == 0 || first == from) return;
  // The bytes [from, first) round the ring were captured by this move.
  const uint32_t moved = (first % size + size - from % size) % size;
  // With a size of 1000, a move from 900 to 100 covers 200 bytes: offset 950 lies 50 ahead and
  // signals, while offset 100 lies 200 ahead and does not. One signal is enough for several
  // offsets passed, and a move of exactly a full ring counts as 0 bytes.
  for (uint32_t offset : _record.notifications) {
    if ((offset + size - from % size) % size < moved) {
      Platform::SetEvent(_notifyEvent);
      return;
    }
  }
}

int32_t MemoryAudioRing::SampleAt(uint32_t index) {
  std::lock_guard<std::mutex> guard(_lock);
  if (_format.BytesPerSample() == 1) return index < _memory.size() ? int8_t(_memory[index]) : 0;
  // The index counts samples, not bytes. It is widened first because 2147483648 x 2 would wrap to
  // 0 in 32 bits and pass the test.
  if (size_t(index) * 2 + 1 >= _memory.size()) return 0;
  int16_t value;
  std::memcpy(&value, &_memory[size_t(index) * 2], 2);
  return value;
}

void MemoryAudioRing::SetSample(uint32_t index, int32_t value) {
  std::lock_guard<std::mutex> guard(_lock);
  if (_format.BytesPerSample() == 1) {
    if (index < _memory.size()) _memory[index] = uint8_t(int8_t(value));
    return;
  }
  if (size_t(index) * 2 + 1 >= _memory.size()) return;
  // The value is narrowed, not saturated, so callers should keep to the 16-bit range.
  const int16_t sample = int16_t(value);
  std::memcpy(&_memory[size_t(index) * 2], &sample, 2);
}

AudioResult MemoryAudioDevice::Make(const AudioFormat &format, uint32_t bytes, bool capture, Ref<AudioRing> &ring) {
  std::lock_guard<std::mutex> guard(_lock);
  ring = nullptr;
  // One countdown serves playback and capture alike: after FailNext with 2 times, the next two
  // requests of either kind fail and the third succeeds.
  if (_failTimes > 0) {
    --_failTimes;
    return _fail;
  }
  Ref<MemoryAudioRing> made = new MemoryAudioRing(format, bytes, capture);
  (capture ? _capture : _playback).push_back(made);
  ring = made.GetRef();
  return AudioResult::Ok;
}

AudioResult MemoryAudioDevice::CreatePlaybackRing(const AudioFormat &format, uint32_t bytes, Ref<AudioRing> &ring) {
  return Make(format, bytes, false, ring);
}

AudioResult MemoryAudioDevice::CreateCaptureRing(const AudioFormat &format, uint32_t bytes, Ref<AudioRing> &ring) {
  return Make(format, bytes, true, ring);
}

std::vector<Ref<MemoryAudioRing>> MemoryAudioDevice::PlaybackRings() {
  std::lock_guard<std::mutex> guard(_lock);
  // A copy of the list in order of creation; its references still lead to the live rings.
  return _playback;
}

std::vector<Ref<MemoryAudioRing>> MemoryAudioDevice::CaptureRings() {
  std::lock_guard<std::mutex> guard(_lock);
  return _capture;
}

void MemoryAudioDevice::FailNext(AudioResult result, int32_t times) {
  std::lock_guard<std::mutex> guard(_lock);
  // Replaces any failures still pending; 0 times cancels them.
  _fail = result;
  _failTimes = times;
}
