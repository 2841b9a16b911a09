// One service tick of the voice rings: 20 playback rings of PCM replayers,
// each given a fresh 400-sample packet (one 50 ms period at 8000 Hz) and
// filled from it, and the capture ring handing 400 samples to a recorder that
// reads them; beside it, a memcpy of the same 21 x 400 samples. The tick
// should stay well under 5% of its 50 ms period.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "lib/NetTransport/voiceDeviceSystem.hpp"
#include "lib/NetTransport/voiceForms.hpp"

namespace {

// The set-up joins a memory device, a voice system, a client, 20 replayers and a recorder, then
// turns on playback and capture so that the rings exist. Each iteration plays the part of the
// hardware and the network: it stamps and queues one packet per talker, moves the ring cursors by
// one tick and calls ServiceTick by hand. Ring, replayer, packet bytes and device memory of one
// talker share the same index throughout. The memcpy benchmark moves the same number of samples
// with no rings at all.
constexpr int32_t RingsBenchTalkers = 20;
constexpr int32_t RingsBenchTick = 400;
constexpr int32_t RingsBenchBlock = 100;

// Rings without timers: the benchmark runs each tick itself.
class RingsBenchNoTimers : public VoNTimerSource {
public:
  Platform::Handle Create() override { return nullptr; }
};

// Reads every offered sample.
class RingsBenchRecorder : public VoNRecorder {
public:
  // The base gets neither client nor codec; that is enough because the Process below uses neither.
  RingsBenchRecorder() : VoNRecorder(nullptr, 2, nullptr) {}
  int32_t Process(VoNSoundBuffer &buffer, int32_t position, int32_t required, int32_t) override
  {
    SampleRegion region;
    buffer.GetRegion(position, required, region);
    int64_t sum = 0;
    // Read takes no index, so the length is taken before the loop and then serves for the loop,
    // the commit and the return value.
    const int64_t n = region.Length();
    for (int64_t i = 0; i < n; ++i) sum += region.Read(16);
    buffer.CommitRegion(int32_t(n), region);
    benchmark::DoNotOptimize(sum);
    return int32_t(n);
  }
};

class RingsBenchClient : public VoNClient {
public:
  using VoNClient::VoNClient;
  // Puts the replayer straight into the client's map, so no packet has to arrive over a channel
  // first.
  void AddReplayer(uint32_t playerId, VoNReplayer *replayer) { _replayers.Insert(playerId, replayer); }
};

// A packet of four PCM blocks of a ramp.
std::vector<uint8_t> RingsBenchPacketBytes(uint32_t talker)
{
  PCMCodec pcm(8000, 16, RingsBenchBlock);
  std::vector<int16_t> samples(RingsBenchBlock);
  // The ramp gives -16384 to 15872, well inside 16 bits.
  for (int32_t i = 0; i < RingsBenchBlock; ++i) samples[size_t(i)] = int16_t((i % 64 - 32) * 512);
  std::vector<uint8_t> bytes(VoicePacketHeaderSize + 512);
  std::span<uint8_t> payload(bytes.data() + VoicePacketHeaderSize, 512);
  size_t at = 0;
  for (int32_t b = 0; b < RingsBenchTick / RingsBenchBlock; ++b) {
    SampleRegion region;
    region.data1 = samples.data();
    region.count1 = RingsBenchBlock;
    std::vector<uint8_t> block(128);
    int32_t n = RingsBenchBlock, size = int32_t(block.size());
    pcm.Encode(region, n, block.data(), size, 0, 1.0f);
    block.resize(size_t(size));
    at = WriteVoiceCoded(payload, at, block);
  }
  at = WriteVoiceEnd(payload, at);
  // The start value 3 is only a placeholder: the tick loop overwrites it before each use.
  WriteVoicePacketHeader(bytes, VoicePacketHeader{talker, 0, 3, uint16_t(RingsBenchTick), uint16_t(at)});
  bytes.resize(VoicePacketHeaderSize + at);
  return bytes;
}

void BM_VoiceRingsTick(benchmark::State &state)
{
  // Declared before the system, which is given its address, so that it is destroyed after the
  // local references to the system are gone.
  RingsBenchNoTimers timers;
  Ref<MemoryAudioDevice> device = new MemoryAudioDevice;
  Ref<VoNSystemDS> system = new VoNSystemDS(device, &timers);
  Ref<RingsBenchClient> client = new RingsBenchClient(system, true);
  system->SetClient(client);
  client->SetRecorder(new RingsBenchRecorder);
  std::vector<Ref<VoNReplayer>> replayers;
  std::vector<std::vector<uint8_t>> packets;
  for (int32_t t = 0; t < RingsBenchTalkers; ++t) {
    const uint32_t id = uint32_t(10 + t);
    replayers.push_back(new VoNReplayer(client, id, new PCMCodec(8000, 16, RingsBenchBlock)));
    // The replayer is registered under its id before playback is turned on for that id.
    client->AddReplayer(id, replayers.back());
    system->SetPlayback(id, true);
    packets.push_back(RingsBenchPacketBytes(id));
  }
  system->SetCapture(true);
  std::vector<VoNSoundBufferDS *> rings;
  // These plain pointers hold no reference of their own, so they are good only as long as the
  // system keeps its playback buffers.
  for (int32_t t = 0; t < RingsBenchTalkers; ++t)
    rings.push_back(static_cast<VoNSoundBufferDS *>(system->GetPlaybackBuffer(uint32_t(10 + t)).GetRef()));
  // Used below with the talker's index, which relies on the device listing its rings in the order
  // in which SetPlayback was called.
  std::vector<Ref<MemoryAudioRing>> memories = device->PlaybackRings();
  Ref<MemoryAudioRing> captureMemory = device->CaptureRings().at(0);
  Ref<VoNCaptureBufferDS> capture = system->GetCaptureBuffer();
  uint64_t clock = 3;
  uint32_t cursor = 0;
  for (auto _ : state) {
    // The cursor counts samples and wraps at 4000; SetCursors is given twice the value because a
    // 16-bit sample takes two bytes. With cursor 3600 a playback ring gets 7200 and 0, and the
    // capture ring the same two in the opposite order.
    cursor = (cursor + RingsBenchTick) % 4000;
    for (int32_t t = 0; t < RingsBenchTalkers; ++t) {
      // A new message per talker and tick, as when packets arrive, so allocation and copying are
      // part of the measured tick.
      Ref<NetMessage> packet = new NetMessage(int(packets[size_t(t)].size()) + 32);
      VoiceWriteU64(packets[size_t(t)].data() + VoiceStartOffset, clock);
      packet->SetData(packets[size_t(t)].data(), int(packets[size_t(t)].size()));
      replayers[size_t(t)]->AddPacket(packet);
      memories[size_t(t)]->SetCursors(cursor * 2, ((cursor + RingsBenchTick) % 4000) * 2);
      rings[size_t(t)]->ServiceTick();
    }
    captureMemory->SetCursors(((cursor + RingsBenchTick) % 4000) * 2, cursor * 2);
    capture->ServiceTick();
    // One tick's samples further, so the starts run 3, 403, 803 and each packet follows directly
    // on the one before.
    clock += RingsBenchTick;
  }
  state.SetItemsProcessed(state.iterations() * (RingsBenchTalkers + 1) * RingsBenchTick);
  // System and client were each given the other; this takes the client out of the system again
  // before the references are released.
  system->SetClient(nullptr);
}

void BM_VoiceRingsMemcpy(benchmark::State &state)
{
  std::vector<int16_t> from(size_t(RingsBenchTalkers + 1) * RingsBenchTick, 512);
  std::vector<int16_t> to(from.size());
  for (auto _ : state) {
    for (size_t at = 0; at < from.size(); at += RingsBenchTick)
      std::memcpy(to.data() + at, from.data() + at, RingsBenchTick * sizeof(int16_t));
    benchmark::DoNotOptimize(to.data());
  }
  state.SetItemsProcessed(state.iterations() * (RingsBenchTalkers + 1) * RingsBenchTick);
}

} // namespace

BENCHMARK(BM_VoiceRingsTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VoiceRingsMemcpy)->Unit(benchmark::kMicrosecond);
