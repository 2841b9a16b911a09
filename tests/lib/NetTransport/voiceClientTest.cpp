#include "lib/NetTransport/voiceClient.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "lib/NetTransport/speexCodec.hpp"
#include "tests/Es/Threads/frameCapture.hpp"
#include "tests/lib/NetTransport/voiceSystemFixture.hpp"

namespace {

using voicetest::QueueNotingClient;
using voicetest::RecordingChannel;
using voicetest::StubPeerChannel;
using voicetest::VoiceControlBytes;
using voicetest::VoiceMessageOf;

// Notes the playback switches and can refuse replays.
class SwitchNotingSystem : public VoNSystemDS {
public:
  using VoNSystemDS::VoNSystemDS;
  int32_t SetPlayback(uint32_t playerId, bool on) override
  {
    switches.push_back({playerId, on});
    return VoNSystemDS::SetPlayback(playerId, on);
  }
  bool IsReplayDisabled() override { return replayDisabled; }
  std::vector<std::pair<uint32_t, bool>> switches;
  bool replayDisabled = false;
};

// A server that answers the channels of its map.
class MapServer : public VoNServer {
public:
  using VoNServer::VoNServer;
  Ref<NetChannel> GetChannel(uint32_t playerId) override
  {
    auto at = channels.find(playerId);
    return at == channels.end() ? Ref<NetChannel>() : at->second;
  }
  std::map<uint32_t, Ref<NetChannel>> channels;
};

std::vector<uint8_t> ParamsOf(const VoNCodec &codec)
{
  std::vector<uint8_t> block(codec.WriteParams(nullptr));
  codec.WriteParams(block.data());
  return block;
}

class VoiceClientTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    StartNetMessagePool();
    system = new SwitchNotingSystem(device, &timers);
    client = new QueueNotingClient(system, false);
    system->SetClient(client);
    channel = new RecordingChannel;
    client->SetChannel(channel);
  }
  void TearDown() override
  {
    system->SetClient(nullptr);
    system->SetServer(nullptr);
    client = nullptr;
    system = nullptr;
  }
  int32_t Deliver(const std::vector<uint8_t> &bytes, uint16_t flags = MSG_VOICE | MSG_GUARANTEED)
  {
    return VoNClient::OnControlMessage(VoiceMessageOf(bytes, flags), 0, client.GetRef());
  }

  voicetest::ManualTimers timers;
  Ref<MemoryAudioDevice> device = new MemoryAudioDevice;
  Ref<SwitchNotingSystem> system;
  Ref<QueueNotingClient> client;
  Ref<RecordingChannel> channel;
};

TEST_F(VoiceClientTest, ChannelCarriesTheControlCallback)
{
  // A message through the channel reaches the client: its callback record
  // was added; after unlinking it no longer is.
  NetMessageCallback callback = nullptr;
  void *context = nullptr;
  channel->Choose(MSG_VOICE | MSG_GUARANTEED, callback, context);
  EXPECT_EQ(callback, &VoNClient::OnControlMessage);
  EXPECT_EQ(context, client.GetRef());
  client->SetChannel(nullptr);
  callback = nullptr;
  channel->Choose(MSG_VOICE, callback, context);
  EXPECT_EQ(callback, nullptr);
}

TEST_F(VoiceClientTest, ControlMessagesMakeAndRemoveReplayers)
{
  const std::vector<uint8_t> pcm = ParamsOf(PCMCodec(8000, 16, 100));
  const std::vector<uint8_t> speex = ParamsOf(SpeexCodec(8000));
  threadtests::FrameCapture lines;

  EXPECT_EQ(Deliver(VoiceControlBytes(9, VoNControlCodecParams, pcm)), 14);
  Ref<VoNReplayer> replayer = client->GetReplayer(9);
  ASSERT_TRUE(replayer);
  EXPECT_TRUE(dynamic_cast<PCMCodec *>(replayer->GetCodec()));
  EXPECT_EQ(system->switches, (std::vector<std::pair<uint32_t, bool>>{{9, true}}));
  EXPECT_TRUE(system->GetPlaybackBuffer(9));

  // Known talker: restarted, same replayer and codec, no second switch.
  replayer->SetStopped(true);
  EXPECT_EQ(Deliver(VoiceControlBytes(9, VoNControlCodecParams, speex)), 14);
  EXPECT_EQ(client->GetReplayer(9).GetRef(), replayer.GetRef());
  EXPECT_TRUE(dynamic_cast<PCMCodec *>(replayer->GetCodec()));
  EXPECT_EQ(system->switches.size(), 1u);

  // Replays refused: nothing made.
  system->replayDisabled = true;
  EXPECT_EQ(Deliver(VoiceControlBytes(4, VoNControlCodecParams, pcm)), 14);
  EXPECT_FALSE(client->GetReplayer(4));
  system->replayDisabled = false;

  // A block no codec accepts makes nothing.
  EXPECT_EQ(Deliver(VoiceControlBytes(6, VoNControlCodecParams, {0x04, 0x40})), 14);
  EXPECT_FALSE(client->GetReplayer(6));

  EXPECT_EQ(Deliver(VoiceControlBytes(9, VoNControlLeave, {})), 14);
  EXPECT_FALSE(client->GetReplayer(9));
  EXPECT_FALSE(system->GetPlaybackBuffer(9));
  EXPECT_EQ(system->switches.back(), (std::pair<uint32_t, bool>{9, false}));

  EXPECT_EQ(Deliver(VoiceControlBytes(9, 5, {1, 2, 3, 4})), 14);
  const std::vector<std::string> seen = lines.Lines();
  EXPECT_NE(std::find(seen.begin(), seen.end(), "log: Old voice control message 5"), seen.end());

  // One byte short of its payload: counted, not handled.
  const VoNTraffic before = client->ControlReceived();
  std::vector<uint8_t> cut = VoiceControlBytes(9, VoNControlCodecParams, pcm);
  cut.pop_back();
  EXPECT_EQ(Deliver(cut), 14);
  EXPECT_FALSE(client->GetReplayer(9));
  EXPECT_EQ(client->ControlReceived().count, before.count + 1);
  EXPECT_EQ(client->ControlReceived().bytes, before.bytes + uint32_t(cut.size()) + 52);

  // Without the voice flag, or shorter than 8 bytes: not even counted.
  EXPECT_EQ(Deliver(VoiceControlBytes(9, VoNControlCodecParams, pcm), MSG_GUARANTEED), 14);
  EXPECT_EQ(Deliver({0x27, 0xA0, 0xC1, 0xC1, 1, 0, 0}), 14);
  EXPECT_EQ(client->ControlReceived().count, before.count + 1);
  EXPECT_FALSE(client->GetReplayer(9));
}

TEST_F(VoiceClientTest, ShortPeerLostAndCliquePayloadsAreIgnored)
{
  EXPECT_EQ(Deliver(VoiceControlBytes(9, VoNControlPeerLost, {1, 0, 0, 0})), 14);
  EXPECT_FALSE(client->IsTopologyChanged());
  EXPECT_EQ(Deliver(VoiceControlBytes(9, VoNControlCliques, {0, 0})), 14);
  EXPECT_EQ(client->QueuedCliqueMessages(), 0u);
  EXPECT_EQ(Deliver(VoiceControlBytes(9, VoNControlPeerLost, WriteVoNPeerLost(4, 9))), 14);
  EXPECT_TRUE(client->IsTopologyChanged());
}

TEST_F(VoiceClientTest, CliqueMessagesStartOverOnANonNegativeCount)
{
  const std::vector<std::vector<int32_t>> one = {{3, 2}};
  Deliver(VoiceControlBytes(2, VoNControlCliques, WriteVoNCliques(one, false)));
  Deliver(VoiceControlBytes(2, VoNControlCliques, WriteVoNCliques(one, true)));
  EXPECT_EQ(client->QueuedCliqueMessages(), 2u);
  Deliver(VoiceControlBytes(2, VoNControlCliques, WriteVoNCliques({}, false)));
  EXPECT_EQ(client->QueuedCliqueMessages(), 1u);
  Deliver(VoiceControlBytes(2, VoNControlCliques, WriteVoNCliques({{5, 2}}, true)));
  EXPECT_EQ(client->QueuedCliqueMessages(), 2u);
  client->UpdatePeers(nullptr, 0);
  EXPECT_EQ(client->QueuedCliqueMessages(), 0u);
  EXPECT_EQ(client->GetCliques(), (std::vector<std::vector<int32_t>>{{5, 2}}));
}

TEST_F(VoiceClientTest, ControlGoesToTheServerChannelOrTheLocalServers)
{
  const uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  client->SetMyId(12);
  client->SendControl(7, VoNControlPeerLost, payload, 8, true);
  std::vector<RecordingChannel::Sent> sent = channel->Taken();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].data.size(), 19u);
  EXPECT_EQ(sent[0].flags, 0x8008);
  VoNControlMessage read;
  ASSERT_TRUE(ReadVoNControlMessage(sent[0].data, read));
  EXPECT_EQ(read.subject, 12u);
  EXPECT_EQ(read.type, VoNControlPeerLost);
  EXPECT_EQ(std::vector<uint8_t>(read.payload.begin(), read.payload.end()), std::vector<uint8_t>(payload, payload + 8));
  EXPECT_EQ(client->ControlSent().count, 1u);
  EXPECT_EQ(client->ControlSent().bytes, 19u + 52u);

  // Hosting: target 1 still on the own channel, other targets on the
  // server's channel to them, and none without one.
  Ref<MapServer> server = new MapServer(system);
  Ref<RecordingChannel> toSeven = new RecordingChannel;
  server->channels[7] = toSeven;
  system->SetServer(server);
  client->SendControl(1, VoNControlLeave, payload, 4, false);
  sent = channel->Taken();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].flags, 0x0008);
  client->SendControl(7, VoNControlLeave, payload, 4, true);
  EXPECT_EQ(toSeven->Taken().size(), 1u);
  client->SendControl(8, VoNControlLeave, payload, 4, true);
  EXPECT_TRUE(channel->Taken().empty());
  EXPECT_EQ(client->ControlSent().count, 3u);
  client->ResetStatistics();
  EXPECT_EQ(client->ControlSent().count, 0u);
  EXPECT_EQ(client->ControlSent().bytes, 0u);
}

TEST_F(VoiceClientTest, QueuesSwapWhileFlushingAndRefuseOversizedPackets)
{
  const std::vector<uint8_t> first(40, 1), second(30, 2);
  ASSERT_TRUE(client->QueueVoice(first.data(), 40, 0, nullptr, 0, true));
  bool queuedDuring = false;
  channel->onSend = [&] {
    if (!queuedDuring) {
      queuedDuring = true;
      client->QueueVoice(second.data(), 30, 0, nullptr, 0, true);
    }
  };
  const uint8_t word[4] = {9, 0, 0, 0};
  client->QueueControl(1, VoNControlLeave, word, 4, true);
  client->FlushQueues();
  std::vector<RecordingChannel::Sent> sent = channel->Taken();
  // The voice element first (as control, guaranteed), then the control queue.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].data, first);
  EXPECT_EQ(sent[0].flags, 0x8008);
  EXPECT_EQ(sent[1].data.size(), 15u);
  EXPECT_EQ(client->ControlSent().count, 2u);
  EXPECT_EQ(client->ControlSent().bytes, 40u + 52u + 15u + 52u);
  client->FlushQueues();
  sent = channel->Taken();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].data, second);
  client->FlushQueues();
  EXPECT_TRUE(channel->Taken().empty());

  std::vector<VoNTarget> targets(256);
  const std::vector<uint8_t> big(1491, 3);
  EXPECT_FALSE(client->QueueVoice(first.data(), 40, 17, targets.data(), 256, false));
  EXPECT_TRUE(client->QueueVoice(first.data(), 40, 17, targets.data(), 255, false));
  EXPECT_FALSE(client->QueueVoice(big.data(), 1491, 17, nullptr, 0, true));
  EXPECT_TRUE(client->QueueVoice(big.data(), 1490, 17, nullptr, 0, true));
}

// Notes the packets a beep hands over.
class PacketNotingReplayer : public VoNReplayer {
public:
  PacketNotingReplayer() : VoNReplayer(nullptr, 5, new SpeexCodec(8000)) {}
  void AddPacket(NetMessage *packet) override
  {
    packets.push_back(std::vector<uint8_t>(packet->GetData(), packet->GetData() + packet->GetDataLength()));
  }
  std::vector<std::vector<uint8_t>> packets;
};

TEST_F(VoiceClientTest, BeepPacketsAreSpeexChunksOnTheBeepClock)
{
  Ref<PacketNotingReplayer> replayer = new PacketNotingReplayer;
  client->EncodeBeep(5, 0xC0, 440, 1.0, replayer);
  ASSERT_EQ(replayer->packets.size(), 2u);
  uint64_t start = 3;
  for (const std::vector<uint8_t> &packet : replayer->packets) {
    VoicePacketHeader header;
    ASSERT_TRUE(ReadVoicePacketHeader(packet, header));
    EXPECT_EQ(header.talkerId, 5u);
    EXPECT_EQ(header.channel, 0xC0);
    EXPECT_EQ(header.startPosition, start);
    EXPECT_EQ(header.duration, 4000);
    EXPECT_EQ(packet.size(), VoicePacketHeaderSize + header.payloadLength);
    // Chunks: tag n + 1, length byte n, n bytes; then the terminator.
    const std::span<const uint8_t> payload(packet.data() + VoicePacketHeaderSize, header.payloadLength);
    size_t at = 0;
    int frames = 0;
    for (VoiceChunk chunk = ReadVoiceChunk(payload, at); chunk.kind == VoiceChunkKind::Coded;
         chunk = ReadVoiceChunk(payload, at)) {
      ASSERT_GE(chunk.coded.size(), 1u);
      EXPECT_EQ(size_t(chunk.coded[0]) + 1, chunk.coded.size());
      at += chunk.size;
      ++frames;
    }
    EXPECT_EQ(ReadVoiceChunk(payload, at).kind, VoiceChunkKind::End);
    EXPECT_EQ(frames, 4000 / 160);
    start += 4000;
  }
  EXPECT_EQ(replayer->BeepClock(), 8003u);

  // No length, a negative one or none at all: no packet.
  for (double seconds : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    client->EncodeBeep(5, 0xC0, 440, seconds, replayer);
  }
  EXPECT_EQ(replayer->packets.size(), 2u);
  EXPECT_EQ(replayer->BeepClock(), 8003u);
}

TEST_F(VoiceClientTest, SayMakesASpeexReplayerThatStays)
{
  threadtests::FrameCapture lines;
  client->VoNSay(5, 0xC0, 440, 1.0);
  Ref<VoNReplayer> replayer = client->GetReplayer(5);
  ASSERT_TRUE(replayer);
  EXPECT_TRUE(dynamic_cast<SpeexCodec *>(replayer->GetCodec()));
  EXPECT_EQ(replayer->GetQueued(), 2u);
  EXPECT_EQ(replayer->BeepClock(), 8003u);
  EXPECT_EQ(system->switches, (std::vector<std::pair<uint32_t, bool>>{{5, true}}));
  EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"log: ((Enter VoNSay", "log:  ... enter EncodeBeep",
                                                     "log: ))Leave VoNSay"}));
  client->VoNSay(5, 0xC0, 440, 0.25);
  EXPECT_EQ(client->GetReplayer(5).GetRef(), replayer.GetRef());
  EXPECT_EQ(replayer->BeepClock(), 10003u);
}

TEST_F(VoiceClientTest, MuteAndLevelsGoThroughTheReplayer)
{
  Deliver(VoiceControlBytes(9, VoNControlCodecParams, ParamsOf(PCMCodec(8000, 16, 100))));
  Ref<MemoryAudioRing> ring = device->PlaybackRings().back();
  client->MutePlayer(9);
  EXPECT_FALSE(ring->Snapshot().running);
  client->UnmutePlayer(9);
  EXPECT_TRUE(ring->Snapshot().running);
  EXPECT_EQ(client->GetPlayerLevel(9), 0.0f);
  EXPECT_EQ(client->GetPlayerLevel(3), 0.0f);
  client->MutePlayer(3);
  client->RemoveReplayer(3);
  EXPECT_EQ(system->switches.size(), 1u);
}

TEST_F(VoiceClientTest, RecordingSwitchesCaptureWithARecorderOfTheClient)
{
  client->SetMyId(12);
  client->SetRecording(true);
  Ref<VoNRecorder> recorder = client->GetRecorder();
  ASSERT_TRUE(recorder);
  EXPECT_EQ(recorder->GetPlayerId(), 12u);
  EXPECT_TRUE(dynamic_cast<SpeexCodec *>(recorder->GetCodec()));
  ASSERT_EQ(device->CaptureRings().size(), 1u);
  EXPECT_TRUE(device->CaptureRings()[0]->Snapshot().running);
  // Nothing spoken yet.
  EXPECT_FALSE(client->IsSpeaking());
  client->SetRecording(false);
  EXPECT_FALSE(device->CaptureRings()[0]->Snapshot().running);
  EXPECT_EQ(client->GetRecorder().GetRef(), recorder.GetRef());
}

TEST_F(VoiceClientTest, ConnectivityGoesGuaranteedOnTheOwnChannel)
{
  const int32_t peers[] = {4, 9};
  client->SendConnectivity(peers);
  const std::vector<RecordingChannel::Sent> sent = channel->Taken();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].flags, 0x8008);
  VoNControlMessage read;
  ASSERT_TRUE(ReadVoNControlMessage(sent[0].data, read));
  EXPECT_EQ(read.type, VoNControlConnectivity);
  std::vector<int32_t> got;
  ASSERT_TRUE(ReadVoNConnectivity(read.payload, got));
  EXPECT_EQ(got, (std::vector<int32_t>{4, 9}));
  EXPECT_EQ(client->ControlSent().count, 1u);
}

TEST_F(VoiceClientTest, TargetsAreKeptOnlyWhileTransmitting)
{
  VoNTarget targets[2];
  targets[0].playerId = 4;
  targets[1].playerId = 6;
  client->SetTargets(targets, 2);
  EXPECT_TRUE(client->GetTargets().empty());
  client->SetTransmitting(true);
  client->SetTargets(targets, 2);
  ASSERT_EQ(client->GetTargets().size(), 2u);
  EXPECT_EQ(client->GetTargets()[1].playerId, 6u);
}

TEST_F(VoiceClientTest, PeerChannelCallbacksAndTheDestructorsReport)
{
  Ref<StubPeerChannel> peer = new StubPeerChannel;
  client->SetPeerChannel(peer, nullptr);
  ASSERT_TRUE(peer->receive && peer->idle);
  EXPECT_EQ(peer->user, reinterpret_cast<uintptr_t>(client.GetRef()));
  const uint8_t datagram[20] = {};
  const uint8_t source[NetAddressSize] = {};
  peer->receive(datagram, 20, source, peer->user);
  EXPECT_EQ(client->VoiceReceived().count, 1u);
  EXPECT_EQ(client->VoiceReceived().bytes, 48u);
  const std::vector<uint8_t> packet(30, 1);
  client->QueueVoice(packet.data(), 30, 0, nullptr, 0, true);
  peer->idle(peer->user);
  EXPECT_EQ(channel->Taken().size(), 1u);

  threadtests::FrameCapture lines;
  system->SetClient(nullptr);
  client = nullptr;
  ASSERT_FALSE(lines.Lines().empty());
  const std::string last = lines.Lines().back();
  EXPECT_EQ(last.rfind("error: El/Speech/vonApp(", 0), 0u) << last;
  EXPECT_NE(last.find(") : NetPeerToPeerChannel referenced 2 times"), std::string::npos) << last;
  // The channel another holder keeps no longer calls into the destroyed client.
  EXPECT_EQ(peer->receive, nullptr);
  EXPECT_EQ(peer->RefCounter(), 1);
}

} // namespace
