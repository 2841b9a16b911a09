/*
 * Runs the voice sample rings: on each timer tick a ring reads its device cursors, works out how
 * many samples are due and how many it may handle, and has the replayer write them or the recorder
 * take them. GetRegion and CommitRegion open and close the device memory, one lock at a time, and
 * Advance moves the ring's own position by the answer. CreateBuffer comes first, then StartTimer,
 * which needs a ring, and Play. _serviceLock guards the ring, its size and the open lock against
 * the tick, and nested calls take it again on the same thread.
 */
#include "lib/NetTransport/voiceRings.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Es/Framework/appFrame.hpp"
#include "lib/NetTransport/voiceRecorder.hpp"
#include "lib/NetTransport/voiceReplayer.hpp"

namespace {

// Nothing is serviced between two ticks, so the lead kept ahead of the device has to outlast this
// period: at 8000 samples a second it is 400 samples.
constexpr uint32_t VoiceRingPeriodMs = 50;
// Bytes asked of the memory-release hook beyond the ring itself.
constexpr uint32_t VoiceRingReleaseSlack = 4096;

} // namespace

Platform::Handle VoNTimerSource::Create() { return Platform::CreateWaitableTimer(false); }
void VoNTimerSource::Set(Platform::Handle timer, uint32_t dueMs, uint32_t periodMs) {
  Platform::SetWaitableTimer(timer, dueMs, periodMs);
}
void VoNTimerSource::Cancel(Platform::Handle timer) { Platform::CancelWaitableTimer(timer); }
void VoNTimerSource::Close(Platform::Handle timer) { Platform::CloseHandle(timer); }

VoNTimerSource &VoNTimerSource::Default() {
  // Made on first use and never deleted, so a ring destroyed during program exit can still close
  // its timer through it.
  static VoNTimerSource *source = new VoNTimerSource;
  return *source;
}

// The answer false ends the retry loop of CreateBuffer after the first failure. An answer of true
// makes the loop try again, so it must at some point turn false.
bool VoNReleaseMemory(uint32_t) { return false; }

VoNDeviceRing::VoNDeviceRing(bool capture, EventToCallback *callbacks, VoNTimerSource *timers)
  : VoNSoundBuffer(capture), _callbacks(callbacks), _timers(timers ? timers : &VoNTimerSource::Default()) {}

VoNDeviceRing::~VoNDeviceRing() = default;

// Leaves the region empty when a lock is already open, there is no ring, the range is invalid or
// the device refuses. After a success CommitRegion has to follow, even with count 0, or each later
// call gets an empty region.
void VoNDeviceRing::GetRegion(int32_t position, int32_t count, SampleRegion &region) {
  region = SampleRegion();
  std::lock_guard<CriticalSection> guard(_serviceLock);
  if (_locked || !_ring || position < 0 || count <= 0) return;
  // A count beyond the ring would reach past its memory.
  count = std::min(count, _size);
  // The device counts bytes and the callers samples. With 16-bit samples, position 900 and count
  // 300 lock 600 bytes from offset 1800; if the ring of 1000 samples splits them at its end, the
  // parts hold 100 and 200 samples.
  const uint32_t b = uint32_t(SampleBytes());
  void *part1 = nullptr, *part2 = nullptr;
  uint32_t bytes1 = 0, bytes2 = 0;
  if (!_ring->Lock(uint32_t(position) * b, uint32_t(count) * b, part1, bytes1, part2, bytes2)) return;
  _locked = true;
  _lockPart1 = part1;
  _lockPart2 = part2;
  _lockBytes1 = bytes1;
  _lockBytes2 = bytes2;
  region.data1 = part1;
  region.count1 = int32_t(bytes1 / b);
  region.data2 = part2;
  region.count2 = int32_t(bytes2 / b);
}

void VoNDeviceRing::CommitRegion(int32_t count, SampleRegion &) {
  std::lock_guard<CriticalSection> guard(_serviceLock);
  if (!_locked || !_ring) return;
  // The samples used are spread over the two locked parts, the first one filling up before the
  // second. With parts of 200 and 400 bytes, 150 samples of 16 bits give 200 and 100, and 60
  // samples give 120 and 0. The count must not exceed what GetRegion handed out.
  const uint32_t bytes = uint32_t(std::max(count, 0)) * uint32_t(SampleBytes());
  uint32_t first = _lockBytes1, second;
  if (bytes > first) {
    second = bytes - first;
  } else {
    first = bytes;
    second = 0;
  }
  _ring->Unlock(_lockPart1, first, _lockPart2, second);
  _locked = false;
  _lockPart1 = _lockPart2 = nullptr;
  _lockBytes1 = _lockBytes2 = 0;
}

// Needs a ring; the ticks check for one before they call. Playback reads the pair as play and
// write cursor, capture as captured and read cursor.
void VoNDeviceRing::ReadCursors(int32_t &first, int32_t &second) {
  uint32_t a = 0, b = 0;
  _ring->GetCursors(a, b);
  first = int32_t(a / uint32_t(SampleBytes()));
  second = int32_t(b / uint32_t(SampleBytes()));
}

void VoNDeviceRing::TimerFired(Platform::Handle, void *ring) { static_cast<VoNDeviceRing *>(ring)->ServiceTick(); }

void VoNDeviceRing::StartTimer() {
  if (!_ring) return;
  if (_timer) StopTimer();
  _ring->Stop();
  _timer = _timers->Create();
  if (!_timer) return;
  // Registered before the timer is set, because a due time of 0 lets it fire at once.
  if (_callbacks) _callbacks->Register(_timer, &VoNDeviceRing::TimerFired, this, 1);
  _timers->Set(_timer, 0, VoiceRingPeriodMs);
  // A ring still marked stopped stays silent here until Play starts it.
  if (!_stopped) _ring->Start();
}

void VoNDeviceRing::StopTimer() {
  if (_ring) _ring->Stop();
  if (_timer) {
    // The handle is closed last: until Unregister returns, the callback thread may still be using
    // it.
    _timers->Cancel(_timer);
    // Returns only while no service call of this ring runs.
    if (_callbacks) _callbacks->Unregister(_timer);
    _timers->Close(_timer);
    _timer = nullptr;
  }
  // A capture ring that was not stopped goes on recording without its timer. FreeBuffer therefore
  // sets _stopped before it comes here.
  if (_capture && _ring && !_stopped) _ring->Start();
}

void VoNDeviceRing::PauseTimer() {
  if (_timer && _callbacks) _callbacks->Enable(_timer, 0);
}

void VoNDeviceRing::ResumeTimer() {
  if (_timer && _callbacks) _callbacks->Enable(_timer, 1);
}

void VoNDeviceRing::ReleaseDeviceRing() {
  std::lock_guard<CriticalSection> guard(_serviceLock);
  _ring = nullptr;
  _locked = false;
  _lockPart1 = _lockPart2 = nullptr;
  _lockBytes1 = _lockBytes2 = 0;
  // A size of 0 and a null ring both make a later tick return at once.
  _size = 0;
}

VoNSoundBufferDS::VoNSoundBufferDS(EventToCallback *callbacks, VoNReplayer *replayer, AudioDevice *device,
                                   VoNTimerSource *timers)
  : VoNDeviceRing(false, callbacks, timers), _device(device), _replayer(replayer) {}

// Freed here and not in the base destructor: a tick calls the virtual ServiceTick, so it must have
// ended before this class's members go.
VoNSoundBufferDS::~VoNSoundBufferDS() { FreeBuffer(); }

void VoNSoundBufferDS::Silence() {
  std::lock_guard<CriticalSection> guard(_serviceLock);
  SampleRegion region;
  GetRegion(0, _size, region);
  if (region.data1) std::memset(region.data1, 0, size_t(region.count1) * size_t(SampleBytes()));
  if (region.data2) std::memset(region.data2, 0, size_t(region.count2) * size_t(SampleBytes()));
  CommitRegion(_size, region);
}

void VoNSoundBufferDS::CreateBuffer(int32_t samples) {
  // An old timer ends before its ring is dropped, and it isn't made again here, so StartTimer has
  // to follow. On a failure below the buffer is left without a ring, and Play and the other calls
  // do nothing.
  if (_timer) StopTimer();
  ReleaseDeviceRing();
  _quarter = 0;
  _fillAhead = 0;
  _stopped = 1;
  if (samples <= 0) {
    ShowErrorMessage("Cannot create sound buffer");
    return;
  }
  AudioFormat format;
  format.sampleRate = _sampleRate;
  format.bitsPerSample = _sampleBits <= 8 ? 8 : 16;
  const uint32_t bytes = uint32_t(samples) * uint32_t(SampleBytes());
  Ref<AudioRing> ring;
  AudioResult result = AudioResult::Failed;
  if (_device) {
    result = _device->CreatePlaybackRing(format, bytes, ring);
    while (result == AudioResult::OutOfMemory && VoNReleaseMemory(bytes + VoiceRingReleaseSlack))
      result = _device->CreatePlaybackRing(format, bytes, ring);
  }
  if (result != AudioResult::Ok || !ring) {
    ShowErrorMessage("Cannot create sound buffer");
    return;
  }
  {
    std::lock_guard<CriticalSection> guard(_serviceLock);
    _ring = ring;
    _size = samples;
  }
  Silence();
  // A quarter of the ring, rounded to the nearest sample. For 8000 samples it is 2000, so the
  // fill-ahead is 4000 and writing starts at 4000, half a ring in front of the device, which
  // meanwhile plays the zeros written by Silence.
  _quarter = (samples + 2) / 4;
  _fillAhead = 2 * _quarter;
  _writePosition = 2 * _quarter;
  _is3D = 0;
  _ring->Set3DMode(false);
}

void VoNSoundBufferDS::StopAndClear() {
  if (!_ring) return;
  _ring->Stop();
  _stopped = 1;
  PauseTimer();
  // Taking the lock waits for a tick in progress, which could otherwise write speech after the
  // clearing. Cursor and write position then return to the state CreateBuffer leaves.
  std::lock_guard<CriticalSection> guard(_serviceLock);
  Silence();
  _ring->SetPlayCursor(0);
  _writePosition = 2 * _quarter;
}

void VoNSoundBufferDS::Play() {
  if (!_ring) return;
  ResumeTimer();
  _stopped = 0;
  _ring->Start();
}

void VoNSoundBufferDS::FreeBuffer() {
  if (!_ring) return;
  _stopped = 1;
  // The timer goes first: a service call in flight ends before the ring goes.
  StopTimer();
  _quarter = 0;
  _fillAhead = 0;
  ReleaseDeviceRing();
}

int32_t VoNSoundBufferDS::Service(int32_t position, int32_t minimum, int32_t maximum) {
  return _replayer ? _replayer->Fill(*this, position, minimum, maximum) : 0;
}

void VoNSoundBufferDS::Advance(int32_t samples) {
  _writePosition += samples;
  // One subtraction is enough, because a tick never asks for more than _size samples.
  if (_writePosition >= _size) _writePosition -= _size;
}

// Positions behind the play cursor are lifted by one ring length so that they compare in a
// straight line. With size 8000, fill-ahead 4000, play 7000, write 7500 and _writePosition 3000,
// the target is 11500 and p becomes 11000: at least 500 samples are due and at most 4000 fit.
void VoNSoundBufferDS::ServiceTick() {
  std::lock_guard<CriticalSection> guard(_serviceLock);
  if (!_ring || _size <= 0) return;
  int32_t play = 0, write = 0;
  ReadCursors(play, write);
  if (write < play) write += _size;
  int32_t target = write + _fillAhead;
  // The target stays within one ring of the play cursor, which also keeps minimum from exceeding
  // maximum.
  if (target - play > _size) target = play + _size;
  int32_t p = _writePosition;
  if (p < play) p += _size;
  const int32_t minimum = p < target ? target - p : 0;
  const int32_t maximum = _size - p + play;
  Advance(Service(_writePosition, minimum, maximum));
}

void VoNSoundBufferDS::SetPosition(float x, float y, float z) {
  if (!_ring) return;
  // The first position switches the ring to 3D; CreateBuffer switches a new ring back.
  if (!_is3D) {
    _ring->Set3DMode(true);
    _is3D = 1;
  }
  _ring->Set3DPosition(x, y, z);
}

VoNCaptureBufferDS::VoNCaptureBufferDS(EventToCallback *callbacks, VoNRecorder *recorder, AudioDevice *device,
                                       VoNTimerSource *timers)
  : VoNDeviceRing(true, callbacks, timers), _device(device), _recorder(recorder) {}

VoNCaptureBufferDS::~VoNCaptureBufferDS() { FreeBuffer(); }

void VoNCaptureBufferDS::CreateBuffer(int32_t samples) {
  if (_timer) StopTimer();
  _readPosition = 0;
  ReleaseDeviceRing();
  if (samples <= 0 || !_device) return;
  AudioFormat format;
  format.sampleRate = _sampleRate;
  format.bitsPerSample = _sampleBits <= 8 ? 8 : 16;
  Ref<AudioRing> ring;
  if (_device->CreateCaptureRing(format, uint32_t(samples) * uint32_t(SampleBytes()), ring) != AudioResult::Ok ||
      !ring)
    return;
  std::lock_guard<CriticalSection> guard(_serviceLock);
  _ring = ring;
  _size = samples;
}

void VoNCaptureBufferDS::StopAndClear() {
  if (!_ring) return;
  // This class's PauseTimer also stops the device, so capturing ends along with the ticks.
  PauseTimer();
  std::lock_guard<CriticalSection> guard(_serviceLock);
  _readPosition = 0;
  _stopped = 1;
}

void VoNCaptureBufferDS::Play() {
  if (!_ring) return;
  ResumeTimer();
  _stopped = 0;
}

void VoNCaptureBufferDS::FreeBuffer() {
  if (!_ring) return;
  // Set first, since StopTimer would otherwise start the capture ring again.
  _stopped = 1;
  _ring->Stop();
  StopTimer();
  ReleaseDeviceRing();
}

void VoNCaptureBufferDS::PauseTimer() {
  if (_ring) _ring->Stop();
  VoNDeviceRing::PauseTimer();
}

void VoNCaptureBufferDS::ResumeTimer() {
  VoNDeviceRing::ResumeTimer();
  if (_ring) _ring->Start();
}

int32_t VoNCaptureBufferDS::Service(int32_t position, int32_t minimum, int32_t maximum) {
  return _recorder ? _recorder->Process(*this, position, minimum, maximum) : 0;
}

void VoNCaptureBufferDS::Advance(int32_t samples) {
  _readPosition += samples;
  if (_readPosition >= _size) _readPosition -= _size;
}

void VoNCaptureBufferDS::ServiceTick() {
  std::lock_guard<CriticalSection> guard(_serviceLock);
  if (!_ring || _size <= 0) return;
  int32_t captured = 0, read = 0;
  ReadCursors(captured, read);
  int32_t end = captured;
  if (end < read) end += _size;
  int32_t p = _readPosition;
  if (p < read) p += _size;
  const int32_t minimum = p < end ? end - p : 0;
  // The stretch from _readPosition round to the read cursor. With size 8000, read cursor 7900 and
  // _readPosition 7500, p is lifted to 15500 and the maximum is 400. The minimum is above 0 only
  // while the position lies between the read and the captured cursor.
  const int32_t maximum = _size - p + read;
  Advance(Service(_readPosition, minimum, maximum));
}

VoNSoundBufferNil::VoNSoundBufferNil(VoNReplayer *owner, int32_t sampleRate, int32_t sampleBits) : _owner(owner) {
  _sampleRate = sampleRate;
  _sampleBits = sampleBits;
}

void VoNSoundBufferNil::CreateBuffer(int32_t samples) {
  if (samples <= 0) return;
  _block.assign(size_t(samples) * size_t(SampleBytes()), 0);
  _size = samples;
}

void VoNSoundBufferNil::FreeBuffer() {
  _block.clear();
  // Clearing alone keeps the vector's capacity; this asks for the memory to be given back.
  _block.shrink_to_fit();
  _size = 0;
}

int32_t VoNSoundBufferNil::Service(int32_t position, int32_t minimum, int32_t maximum) {
  return _owner ? _owner->Fill(*this, position, minimum, maximum) : 0;
}

void VoNSoundBufferNil::GetRegion(int32_t, int32_t, SampleRegion &region) {
  region = SampleRegion();
  if (_block.empty()) return;
  region.data1 = _block.data();
  region.count1 = _size;
}
