/*
 * Plays one talker's voice packets into a sound buffer. AddPacket checks packets and puts them in
 * a heap ordered by start position; Fill takes the earliest, walks its chunks and writes decoded
 * samples or silence. _playPos is the talker's clock and _endPos the latest end received; their
 * distance is the backlog, and a large one makes Fill drop samples to catch up. _readOffset
 * belongs to the packet at the top of the heap. Public methods take _lock, and Fill holds it while
 * its helpers run.
 */
#include "lib/NetTransport/voiceReplayer.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

#include "Es/Platform/clocks.hpp"
#include "lib/NetTransport/transportProblems.hpp"
#include "lib/NetTransport/voiceForms.hpp"

namespace {

constexpr uint64_t ReplayerNoHead = std::numeric_limits<uint64_t>::max();
constexpr uint64_t ReplayerReportMs = 1000;

uint64_t ReplayerMonotonicTick() { return Platform::MonotonicMilliseconds(); }

std::atomic<VoiceTickSource> GReplayerTick{&ReplayerMonotonicTick};
// Shared by every replayer: the largest peak since the last report and the
// tick of that report. Kept in atomics, as replayers of several talkers
// decode on their own threads.
std::atomic<float> GReplayerPeak{0.0f};
std::atomic<uint64_t> GReplayerLastReport{0};
std::atomic<bool> GReplayerReported{false};

void ReplayerNotePeak(float peak, uint8_t flags)
{
  float seen = GReplayerPeak.load(std::memory_order_relaxed);
  // A failed exchange reloads seen, so the loop ends as soon as this peak is stored or another
  // thread has stored one at least as large.
  while (peak > seen && !GReplayerPeak.compare_exchange_weak(seen, peak, std::memory_order_relaxed)) {
  }
  uint64_t now = GReplayerTick.load()();
  uint64_t last = GReplayerLastReport.load(std::memory_order_relaxed);
  // The flag lets the first peak through whatever the clock reads. Of several threads past this
  // test, the exchange below lets one report.
  if (GReplayerReported.load(std::memory_order_relaxed) && now - last < ReplayerReportMs) return;
  if (!GReplayerLastReport.compare_exchange_strong(last, now)) return;
  GReplayerReported.store(true, std::memory_order_relaxed);
  NetTransport::RecordRemotePeak(GReplayerPeak.exchange(0.0f), flags);
}

// The distance from b up to a, held at 0 instead of wrapping: 8 and 5 give 3, 5 and 8 give 0.
uint64_t ReplayerLess(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

// The packet's payload (AddPacket checked that it lies inside the data).
std::span<const uint8_t> ReplayerPayload(const NetMessage *packet)
{
  const uint8_t *data = packet->GetData();
  return std::span<const uint8_t>(data + VoicePacketHeaderSize,
                                  NetDatagram::ReadU16(data + VoicePayloadLengthOffset));
}

}  // namespace

VoiceTickSource SetVoiceReplayerTick(VoiceTickSource source)
{
  return GReplayerTick.exchange(source ? source : &ReplayerMonotonicTick);
}

void ResetVoiceReplayerDiagnostics()
{
  GReplayerPeak.store(0.0f);
  GReplayerLastReport.store(0);
  GReplayerReported.store(false);
}

uint64_t PacketHeap::KeyOf(const NetMessage *packet) { return VoiceReadU64(packet->GetData() + VoiceStartOffset); }

void PacketHeap::Push(NetMessage *packet)
{
  _items.emplace_back(packet);
  size_t i = _items.size() - 1;
  while (i > 0) {
    size_t parent = (i - 1) / 2;
    // Equal keys stay put, so a packet starting exactly at the play position cannot displace a
    // half-read head and inherit its _readOffset.
    if (KeyOf(_items[i].GetRef()) >= KeyOf(_items[parent].GetRef())) break;
    std::swap(_items[i], _items[parent]);
    i = parent;
  }
}

// Moves the last item to the root and sinks it below the smaller child: keys 10, 20, 30, 40 become
// 40, 20, 30 and then 20, 40, 30.
void PacketHeap::Pop()
{
  if (_items.empty()) return;
  std::swap(_items[0], _items.back());
  _items.pop_back();
  size_t i = 0, n = _items.size();
  for (;;) {
    size_t child = 2 * i + 1;
    if (child >= n) break;
    if (child + 1 < n && KeyOf(_items[child + 1].GetRef()) < KeyOf(_items[child].GetRef())) ++child;
    if (KeyOf(_items[child].GetRef()) >= KeyOf(_items[i].GetRef())) break;
    std::swap(_items[i], _items[child]);
    i = child;
  }
}

VoNReplayer::VoNReplayer(VoNClient *owner, uint32_t playerId, VoNCodec *codec)
  : _owner(owner), _playerId(playerId), _codec(codec)
{
  VoNCodecInfo info;
  if (codec) {
    codec->Reset();
    codec->GetInfo(info);
  }
  _sampleRate = info.sampleRate;
  _bitsPerSample = info.sampleBits;
  _decodeStep = info.minFrameSamples;
  _maxStep = info.maxFrameSamples;
}

VoNReplayer::~VoNReplayer() { _queue.Clear(); }

double VoNReplayer::GetMemoryUsed() const
{
  std::lock_guard<CriticalSection> hold(_lock);
  // Counts the queued references, not the bytes of the packets behind them.
  return double(sizeof(*this)) + double(_queue.Size()) * sizeof(Ref<NetMessage>);
}

int32_t VoNReplayer::GetState() const
{
  std::lock_guard<CriticalSection> hold(_lock);
  return _state;
}

uint64_t VoNReplayer::GetPlayPosition() const
{
  std::lock_guard<CriticalSection> hold(_lock);
  return _playPos;
}

size_t VoNReplayer::GetQueued() const
{
  std::lock_guard<CriticalSection> hold(_lock);
  return _queue.Size();
}

void VoNReplayer::AddPacket(NetMessage *packet)
{
  if (!packet || !packet->GetData() || packet->GetDataLength() < 0) return;
  std::span<const uint8_t> data(packet->GetData(), size_t(packet->GetDataLength()));
  VoicePacketHeader header;
  if (!VoicePacketFits(data) || !ReadVoicePacketHeader(data, header)) return;
  // Keeps start plus duration from wrapping, which would make a far position look early in
  // _endPos.
  if (header.startPosition > std::numeric_limits<uint64_t>::max() - header.duration) return;
  std::lock_guard<CriticalSection> hold(_lock);
  // Packets that start behind the clock are too late to play and are dropped.
  if (_stopped || header.startPosition < _playPos) return;
  _queue.Push(packet);
  _endPos = std::max(_endPos, header.startPosition + header.duration);
}

void VoNReplayer::SetStopped(bool stopped)
{
  std::lock_guard<CriticalSection> hold(_lock);
  if (stopped == _stopped) return;
  _stopped = stopped;
  if (stopped) {
    _queue.Clear();
  } else {
    // A zero clock marks a fresh start: any start position is accepted again and Fill gives the
    // next packet a lead-in.
    _playPos = 0;
    _endPos = 0;
    _readOffset = 0;
  }
  _level = 0;
}

void VoNReplayer::GetChannelState(int32_t &channel, bool &flagB, bool &flagA) const
{
  std::lock_guard<CriticalSection> guard(_lock);
  channel = _channel;
  flagB = _flagB;
  flagA = _flagA;
}

float VoNReplayer::GetLevel() const
{
  std::lock_guard<CriticalSection> hold(_lock);
  if (_level <= 0) return 0;
  if (_level >= 6) return 1;
  return float(_level) / 6.0f;
}

// An empty queue leaves the channel and flags of the last packet in place, and Fill goes on using
// them for the output flags.
void VoNReplayer::TakeHead(uint64_t &headPos)
{
  NetMessage *head = _queue.Top();
  if (!head) {
    headPos = ReplayerNoHead;
    return;
  }
  uint8_t channel = head->GetData()[4];
  _channel = channel & VoiceChannelMask;
  _flagA = (channel & VoiceFlagA) != 0;
  _flagB = (channel & VoiceFlagB) != 0;
  headPos = VoiceReadU64(head->GetData() + VoiceStartOffset);
}

void VoNReplayer::WriteSilence(SampleRegion &region, int64_t samples) const
{
  for (int64_t i = 0; i < samples && region.Length() > 0; ++i) region.Write(_bitsPerSample, 0);
}

// Returns the samples of the talker's time that passed and sets kept to those left in the buffer.
// Above two seconds of backlog part of each block is dropped: at 8000 Hz with 32000 buffered, a
// block of 160 loses 160 * 32000 / 64000 = 80. From eight seconds on nothing is kept.
int64_t VoNReplayer::DecodeBlock(SampleRegion &region, std::span<const uint8_t> block, uint64_t buffered,
                                 int64_t &kept)
{
  _level = 6;
  // Decoding moves only this copy. The region itself advances by keep, so the next write covers
  // the dropped tail.
  SampleRegion decoded = region;
  int32_t samples = _decodeStep;
  int32_t bytes = int32_t(block.size());
  int32_t result = _codec ? _codec->Decode(decoded, samples, block.data(), bytes) : VoNCodecNoRoom;
  if (!_codec) samples = 0;
  if (result != VoNCodecDone) _state = result;
  int64_t n = std::clamp<int64_t>(samples, 0, region.Length());
  uint64_t rate = uint64_t(std::max(_sampleRate, 1));
  int64_t keep = n;
  if (buffered > 2 * rate) {
    keep = n - int64_t(std::min<uint64_t>(uint64_t(n) * buffered / (8 * rate), uint64_t(n)));
  } else if (n > 0) {
    // The peak of the decoded samples, 0..1.
    SampleRegion read = region;
    int32_t peak = 0;
    for (int64_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(read.Read(_bitsPerSample)));
    float full = _bitsPerSample <= 8 ? 128.0f : 32768.0f;
    uint8_t flags = uint8_t(_channel | (_flagB ? 0x80 : 0) | (_flagA ? 0x40 : 0) | (_channel == 0 ? 0x08 : 0));
    ReplayerNotePeak(std::min(1.0f, float(peak) / full), flags);
  }
  region.Skip(_bitsPerSample, keep);
  kept = keep;
  return n;
}

// Delivers at least minimum samples where there is room, padding with silence, and goes beyond
// that only while packets are due. The caller gets the count written, which can differ from how
// far the talker's clock moved.
int32_t VoNReplayer::Fill(VoNSoundBuffer &buffer, int32_t position, int32_t minimum, int32_t maximum)
{
  std::lock_guard<CriticalSection> hold(_lock);
  const int64_t b = std::max(minimum, 0);
  const int64_t c = std::max<int64_t>(maximum, b);
  uint64_t headPos = ReplayerNoHead;
  TakeHead(headPos);
  _state = StateNormal;
  // A head at the very end of the clock is still a head: due needs both.
  auto due = [&] { return !_queue.Empty() && headPos <= _playPos; };
  if (!due() && b == 0) return 0;

  SampleRegion region;
  buffer.GetRegion(position, int32_t(c), region);
  uint64_t buffered = _queue.Empty() ? 0 : ReplayerLess(_endPos, _playPos);
  int64_t want = b;
  if (due()) {
    // Filling ahead leaves a quarter of the buffer's size out of the maximum: with a size of 8000
    // and a maximum of 5000, ahead is 3000, further limited by the backlog.
    int64_t quarter = buffer.GetSize() / 4;
    int64_t ahead = c > quarter ? c - quarter : 0;
    want = std::max<int64_t>(b, int64_t(std::min<uint64_t>(uint64_t(ahead), buffered)));
  }

  int64_t written = 0;
  // Room left in the region, never beyond the maximum.
  auto room = [&] { return std::min<int64_t>(c - written, region.Length()); };
  while (written < want) {
    if (!due()) {
      if (written >= b) break;
      NetMessage *head = _queue.Top();
      // Without packets the gap has no end.
      uint64_t gap = head ? headPos - _playPos : ReplayerNoHead;
      gap = std::min<uint64_t>(gap, uint64_t(std::min<int64_t>(b - written, room())));
      LevelDown();
      if (_playPos == 0 && head) {
        // Lead-in: an eighth of a second before the first packet.
        gap = std::min<uint64_t>(uint64_t(std::max(_sampleRate / 8, 0)), uint64_t(room()));
        // The clock jumps to the first packet while the lead-in is written, so this silence is not
        // charged to the talker's time.
        _playPos = headPos;
        buffered = ReplayerLess(_endPos, headPos);
        WriteSilence(region, int64_t(gap));
        _state = StateSilence;
      } else if (_playPos == 0) {
        WriteSilence(region, int64_t(gap));
        _state = StateSilence;
      } else if (_queue.Size() < 2) {
        WriteSilence(region, int64_t(gap));
        // With a head waiting, silence uses up the gap and the clock follows. With an empty queue
        // the clock stands still, so a delayed packet can still be played.
        if (head) {
          _playPos += gap;
          buffered = ReplayerLess(buffered, gap);
        }
        _state = StateWaiting;
      } else {
        // The stretch before the head is lost: skip it.
        _playPos = headPos;
        buffered = ReplayerLess(_endPos, headPos);
        gap = 0;
      }
      written += int64_t(gap);
      // No room, or no rate for a lead-in: nothing would progress.
      if (gap == 0 && !due()) break;
      continue;
    }

    NetMessage *head = _queue.Top();
    std::span<const uint8_t> payload = ReplayerPayload(head);
    VoiceChunk chunk = ReadVoiceChunk(payload, _readOffset);
    // n: samples of the talker's clock passed; kept: samples left in the buffer.
    int64_t n = 0, kept = 0;
    if (chunk.kind == VoiceChunkKind::Silence) {
      n = std::min<int64_t>(chunk.silenceSamples, room());
      LevelDown();
      kept = n;
      // Silence is thinned earlier and harder than speech, from one second of backlog: at 8000 Hz
      // with 16000 buffered, 320 samples lose 320 * 16000 / 32000 = 160.
      if (buffered > uint64_t(_sampleRate)) {
        uint64_t rate = uint64_t(std::max(_sampleRate, 1));
        kept = n - int64_t(std::min<uint64_t>(uint64_t(n) * buffered / (4 * rate), uint64_t(n)));
      }
      WriteSilence(region, kept);
      if (kept > 0) _state = StateSilence;
    } else if (chunk.kind == VoiceChunkKind::Coded) {
      // A block needs room for a whole decode step: with less, the codec
      // would refuse it and the block would be lost. It waits for the next fill.
      if (room() < _decodeStep) break;
      n = DecodeBlock(region, chunk.coded, buffered, kept);
    }
    if (chunk.kind == VoiceChunkKind::Silence || chunk.kind == VoiceChunkKind::Coded) {
      _readOffset += chunk.size;
      // The clock and backlog move by n but the output by kept; this difference is how the
      // replayer catches up.
      _playPos += uint64_t(n);
      // The next Fill reads the head's position from these bytes, so a half-read packet resumes
      // where it stopped.
      VoiceWriteU64(head->GetData() + VoiceStartOffset, _playPos);
      buffered = ReplayerLess(buffered, uint64_t(n));
      written += kept;
    }
    // The packet ends at its terminator, or at the last whole chunk.
    VoiceChunkKind next = ReadVoiceChunk(payload, _readOffset).kind;
    if (next == VoiceChunkKind::End || next == VoiceChunkKind::Broken) {
      _queue.Pop();
      if (_codec) _codec->Reset();
      _readOffset = 0;
      TakeHead(headPos);
    } else {
      headPos = _playPos;
    }
  }

  int32_t flags = (_flagB ? 0x80 : 0) | (_flagA ? 0x40 : 0) | (_channel == 0 ? 0x08 : 0);
  // A nonzero channel with neither flag would give 0, so 0x80 is passed instead.
  if (flags == 0) flags = 0x80;
  buffer.SetOutputFlags(flags);
  buffer.CommitRegion(int32_t(std::max<int64_t>(written, 0)), region);
  return int32_t(std::max<int64_t>(written, 0));
}
