// Fill of 400 samples per call from a queue of PCM packets (10 s of 8000 Hz
// 16-bit voice in packets of five 100-sample blocks), beside the PCM decode
// of the same blocks alone and a plain copy of the decoded samples. Items
// processed are samples. The replayer's bookkeeping should cost little next
// to the decode: Fill at most three times the decode alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "lib/NetTransport/voiceForms.hpp"
#include "lib/NetTransport/voiceReplayer.hpp"

namespace {

// Packets are coded once into a function static and reused by the Fill and decode benchmarks, so
// coding stays outside the timed loops. The Fill benchmark queues the finished packets on a
// replayer, the decode benchmark takes the bare blocks kept beside them, and both write into the
// same kind of 4000-sample ring. The copy benchmark needs neither and moves as many samples
// between two vectors.
constexpr int32_t ReplayerBenchPackets = 160;
constexpr int32_t ReplayerBenchBlocks = 5;
constexpr int32_t ReplayerBenchStep = 100;
// 160 packets of 5 blocks of 100 samples make 80000 samples, the item count that all three
// benchmarks report per iteration.
constexpr int32_t ReplayerBenchSamples = ReplayerBenchPackets * ReplayerBenchBlocks * ReplayerBenchStep;

// One PCM block of 100 samples of a ramp.
std::vector<uint8_t> ReplayerBenchBlock(PCMCodec &pcm, int32_t index)
{
  std::vector<int16_t> samples(ReplayerBenchStep);
  // The ramp runs over -32 to 31 before scaling, so samples stay within -32768 to 31744 and fit 16
  // bits. The factor 37 shifts the ramp from block to block: block 1 starts at 37 - 32 = 5, which
  // gives 5120.
  for (int32_t i = 0; i < ReplayerBenchStep; ++i) samples[size_t(i)] = int16_t(((index * 37 + i) % 64 - 32) * 1024);
  SampleRegion region;
  region.data1 = samples.data();
  region.count1 = ReplayerBenchStep;
  std::vector<uint8_t> out(128);
  // Both counts go in as limits; bytes comes back as the coded size, to which the buffer is then
  // cut.
  int32_t n = ReplayerBenchStep, bytes = int32_t(out.size());
  pcm.Encode(region, n, out.data(), bytes, 0, 1.0f);
  out.resize(size_t(bytes));
  return out;
}

struct ReplayerBenchData {
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<Ref<NetMessage>> packets;
};

const ReplayerBenchData &ReplayerBenchPacketsMade()
{
  static const ReplayerBenchData data = [] {
    ReplayerBenchData d;
    PCMCodec pcm(8000, 16, ReplayerBenchStep);
    for (int32_t p = 0; p < ReplayerBenchPackets; ++p) {
      std::vector<uint8_t> bytes(VoicePacketHeaderSize + 1024);
      size_t at = 0;
      // The payload is written first, behind a gap left for the header, because the header holds
      // the payload length and that is known only once the end mark is in.
      std::span<uint8_t> payload(bytes.data() + VoicePacketHeaderSize, 1024);
      for (int32_t b = 0; b < ReplayerBenchBlocks; ++b) {
        d.blocks.push_back(ReplayerBenchBlock(pcm, p * ReplayerBenchBlocks + b));
        at = WriteVoiceCoded(payload, at, d.blocks.back());
      }
      at = WriteVoiceEnd(payload, at);
      VoicePacketHeader header{7, 0xC1, 0, uint16_t(ReplayerBenchBlocks * ReplayerBenchStep), uint16_t(at)};
      WriteVoicePacketHeader(bytes, header);
      Ref<NetMessage> message = new NetMessage(int(NetDatagram::HeaderSize + VoicePacketHeaderSize + at));
      message->SetData(bytes.data(), int(VoicePacketHeaderSize + at));
      d.packets.push_back(message);
    }
    return d;
  }();
  return data;
}

class ReplayerBenchBuffer : public VoNSoundBuffer {
public:
  int32_t GetSize() const override { return int32_t(ring.size()); }
  void GetRegion(int32_t at, int32_t count, SampleRegion &region) override
  {
    region = SampleRegion();
    region.data1 = ring.data() + at;
    // A request that passes the end of the ring is split: 400 samples at 3900 give 100 in the
    // first part and 300 from the start of the ring. When it fits, the second part has count 0.
    // The position must lie inside the ring.
    region.count1 = std::min(count, GetSize() - at);
    region.data2 = ring.data();
    region.count2 = count - region.count1;
  }
  // Moves on by what was really written and wraps: 400 samples at 3900 lead to position 300.
  void CommitRegion(int32_t count, SampleRegion &) override { position = (position + count) % GetSize(); }
  void SetOutputFlags(int32_t) override {}
  std::vector<int16_t> ring = std::vector<int16_t>(4000);
  int32_t position = 0;
};

void BM_ReplayerFill(benchmark::State &state)
{
  const ReplayerBenchData &data = ReplayerBenchPacketsMade();
  Ref<VoNCodec> pcm = new PCMCodec(8000, 16, ReplayerBenchStep);
  ReplayerBenchBuffer buffer;
  for (auto _ : state) {
    // Each iteration needs a fresh replayer because the packet start positions begin again at 3.
    // The codec is shared between them, and making the replayer counts towards the time.
    Ref<VoNReplayer> replayer = new VoNReplayer(nullptr, 7, pcm.GetRef());
    int64_t played = 0;
    // Packets arrive as play goes on, a few ahead, so that no backlog is shortened.
    for (int32_t p = 0; p < ReplayerBenchPackets || replayer->GetQueued() > 0;) {
      // Tops the queue up to three packets before each Fill. The outer loop goes on after the last
      // packet is added, until the queue has run dry.
      for (; p < ReplayerBenchPackets && replayer->GetQueued() < 3; ++p) {
        // Fill moves the start field as it plays: put it back.
        NetMessage *packet = data.packets[size_t(p)].GetRef();
        // Packets follow each other without a gap, 500 samples apart: packet 0 starts at 3, packet
        // 2 at 1003.
        VoiceWriteU64(packet->GetData() + VoiceStartOffset, 3 + uint64_t(p) * ReplayerBenchBlocks * ReplayerBenchStep);
        replayer->AddPacket(packet);
      }
      // A call asks for 400 samples while a packet holds 500, so calls end inside packets and the
      // replayer has to resume there; the two line up again after 2000 samples.
      played += replayer->Fill(buffer, buffer.position, 400, 400);
    }
    benchmark::DoNotOptimize(played);
  }
  state.SetItemsProcessed(state.iterations() * ReplayerBenchSamples);
}

void BM_ReplayerPcmDecodeAlone(benchmark::State &state)
{
  const ReplayerBenchData &data = ReplayerBenchPacketsMade();
  PCMCodec pcm(8000, 16, ReplayerBenchStep);
  ReplayerBenchBuffer buffer;
  for (auto _ : state) {
    for (const std::vector<uint8_t> &block : data.blocks) {
      SampleRegion region;
      // The ring length is a multiple of 100, so with whole blocks committed each region comes in
      // one piece and the wrap costs nothing here.
      buffer.GetRegion(buffer.position, ReplayerBenchStep, region);
      int32_t n = ReplayerBenchStep, bytes = int32_t(block.size());
      pcm.Decode(region, n, block.data(), bytes);
      buffer.CommitRegion(n, region);
    }
    benchmark::DoNotOptimize(buffer.ring.data());
  }
  state.SetItemsProcessed(state.iterations() * ReplayerBenchSamples);
}

void BM_ReplayerCopyAlone(benchmark::State &state)
{
  std::vector<int16_t> decoded(ReplayerBenchSamples, 512);
  std::vector<int16_t> out(400);
  for (auto _ : state) {
    // 80000 is a multiple of 400, so the last copy ends exactly at the end of the decoded samples.
    for (size_t at = 0; at < decoded.size(); at += out.size())
      std::memcpy(out.data(), decoded.data() + at, out.size() * sizeof(int16_t));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * ReplayerBenchSamples);
}

}  // namespace

BENCHMARK(BM_ReplayerFill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayerPcmDecodeAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayerCopyAlone)->Unit(benchmark::kMicrosecond);
