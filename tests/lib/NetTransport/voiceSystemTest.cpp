/*
 * Checks the base voice system through a subclass whose playback buffer is null. The wiring tests
 * give the system a client and a server, let ConnectLocal build the two channel ends, then swap or
 * clear either side and look at what stays linked. The codec tests go from a request or a
 * parameter block to the concrete codec class made. The rest covers default answers, stored values
 * and the id-keyed reference map, with a fresh object in each test.
 */
#include "lib/NetTransport/voiceSystem.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/NetTransport/openLPCCodec.hpp"
#include "lib/NetTransport/speexCodec.hpp"
#include "tests/lib/NetTransport/voiceSystemFixture.hpp"

namespace {

// The base system with the one abstract operation answered.
class PlainVoiceSystem : public VoNSystem {
public:
  Ref<VoNSoundBuffer> GetPlaybackBuffer(uint32_t) override { return Ref<VoNSoundBuffer>(); }
};

// A client that notes the channels it is given.
class ChannelNotingClient : public VoNClient {
public:
  using VoNClient::VoNClient;
  void SetChannel(NetChannel *channel) override
  {
    // The base call comes first, so the client has taken the channel before it is noted. Null is
    // noted too, which is how an unlinking shows up as the last entry.
    VoNClient::SetChannel(channel);
    given.push_back(channel);
  }
  // Raw pointers hold no reference, so entries are for counting and comparing, not for use.
  std::vector<NetChannel *> given;
};

TEST(VoiceSystemWiring, ConnectLocalNeedsBothClientAndServer)
{
  struct Case {
    bool client, server;
  };
  for (const Case c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
    // A new system for each case, so no end made in one round can hide a result of the next.
    Ref<PlainVoiceSystem> system = new PlainVoiceSystem;
    Ref<VoNServer> server = new VoNServer(system);
    Ref<VoNClient> client = new VoNClient(system, true);
    if (c.client) system->SetClient(client);
    if (c.server) system->SetServer(server);
    system->ConnectLocal();
    // The two streamed flags name the failing case: "10" is a client without a server.
    EXPECT_FALSE(system->GetServerEnd()) << c.client << c.server;
    EXPECT_FALSE(system->GetClientEnd()) << c.client << c.server;
    EXPECT_FALSE(client->GetChannel());
    EXPECT_TRUE(server->GetClients().empty());
  }
}

TEST(VoiceSystemWiring, LocalPairIsMadeOnceAndRemadeForANewClient)
{
  Ref<PlainVoiceSystem> system = new PlainVoiceSystem;
  Ref<VoNServer> server = new VoNServer(system);
  Ref<ChannelNotingClient> client = new ChannelNotingClient(system, true);
  system->SetServer(server);
  system->SetClient(client);
  system->ConnectLocal();
  // These references keep both ends alive after the system drops them. Their state can then still
  // be read, and the later inequality check cannot be fooled by a new channel at a reused address.
  Ref<DirectChannel> serverEnd = system->GetServerEnd();
  Ref<DirectChannel> clientEnd = system->GetClientEnd();
  ASSERT_TRUE(serverEnd && clientEnd);
  EXPECT_TRUE(serverEnd->IsConnected());
  EXPECT_TRUE(clientEnd->IsConnected());
  EXPECT_EQ(client->GetChannel().GetRef(), clientEnd.GetRef());
  // The braces make a list of one element with the value 2, the id under which the local client is
  // registered.
  EXPECT_EQ(server->GetClients(), std::vector<uint32_t>{2});

  // Both ends exist: nothing happens.
  system->ConnectLocal();
  EXPECT_EQ(system->GetServerEnd().GetRef(), serverEnd.GetRef());
  EXPECT_EQ(system->GetClientEnd().GetRef(), clientEnd.GetRef());
  // Equal pointers would not reveal a second SetChannel with the same end; the count does.
  EXPECT_EQ(client->given.size(), 1u);

  // Another client: the old one is unlinked and the client end dropped; the
  // server end stays, disconnected.
  Ref<ChannelNotingClient> other = new ChannelNotingClient(system, true);
  system->SetClient(other);
  EXPECT_EQ(client->given.back(), nullptr);
  EXPECT_FALSE(client->GetChannel());
  EXPECT_FALSE(system->GetClientEnd());
  EXPECT_EQ(system->GetServerEnd().GetRef(), serverEnd.GetRef());
  EXPECT_FALSE(serverEnd->IsConnected());
  EXPECT_FALSE(clientEnd->IsConnected());
  // Setting a client hands it no channel; that waits for the next ConnectLocal.
  EXPECT_TRUE(other->given.empty());

  system->ConnectLocal();
  EXPECT_EQ(system->GetServerEnd().GetRef(), serverEnd.GetRef());
  Ref<DirectChannel> newClientEnd = system->GetClientEnd();
  ASSERT_TRUE(newClientEnd);
  EXPECT_NE(newClientEnd.GetRef(), clientEnd.GetRef());
  EXPECT_TRUE(serverEnd->IsConnected());
  EXPECT_TRUE(newClientEnd->IsConnected());
  EXPECT_EQ(other->GetChannel().GetRef(), newClientEnd.GetRef());
  // Registered again, still one entry.
  EXPECT_EQ(server->GetClients(), std::vector<uint32_t>{2});

  // No server: both ends are disconnected, the server end dropped.
  system->SetServer(nullptr);
  EXPECT_FALSE(system->GetServerEnd());
  EXPECT_FALSE(serverEnd->IsConnected());
  EXPECT_FALSE(newClientEnd->IsConnected());
  system->SetClient(nullptr);
  EXPECT_FALSE(other->GetChannel());
}

VoNCodecInfo CodecRequest(const char *name, int32_t codecClass, int32_t sampleRate, int32_t frameSamples)
{
  VoNCodecInfo info;
  info.SetName(name);
  info.codecClass = codecClass;
  info.sampleRate = sampleRate;
  info.frameSamples = frameSamples;
  return info;
}

TEST(VoiceSystemCodecs, CreateCodecPicksByNameAndClass)
{
  struct Case {
    VoNCodecInfo request;
    bool speex, lpc;
    int32_t sampleRate, frameSamples, sampleBits;
  };
  // A zero rate or frame size asks for the default: 8000 samples per second, with frames of 160
  // for Speex, 250 for LPC and 500 for PCM. "Speex wide" shows that the name need not be exactly
  // "Speex"; its frame doubles with the rate, 320 at 16000, so both last 20 ms. An explicit LPC
  // frame of 200 is kept.
  const Case cases[] = {
    {CodecRequest("Speex", 3, 0, 0), true, false, 8000, 160, 16},
    {CodecRequest("Speex wide", 3, 16000, 0), true, false, 16000, 320, 16},
    // Class 2 is no Speex request: PCM with 500-sample frames.
    {CodecRequest("Speex", 2, 0, 0), false, false, 8000, 500, 16},
    {CodecRequest("OpenLPC", 3, 0, 0), false, true, 8000, 250, 16},
    {CodecRequest("OpenLPC", 3, 0, 200), false, true, 8000, 200, 16},
    {CodecRequest("x", 0, 0, 0), false, false, 8000, 500, 16},
  };
  Ref<PlainVoiceSystem> system = new PlainVoiceSystem;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.request.name);
    Ref<VoNCodec> codec = system->CreateCodec(c.request);
    ASSERT_TRUE(codec);
    VoNCodecInfo info;
    codec->GetInfo(info);
    // Exactly one of the three casts must succeed; PCM is what remains when neither flag is set.
    EXPECT_EQ(dynamic_cast<SpeexCodec *>(codec.GetRef()) != nullptr, c.speex);
    EXPECT_EQ(dynamic_cast<OpenLPCCodec *>(codec.GetRef()) != nullptr, c.lpc);
    EXPECT_EQ(dynamic_cast<PCMCodec *>(codec.GetRef()) != nullptr, !c.speex && !c.lpc);
    EXPECT_EQ(info.sampleRate, c.sampleRate);
    EXPECT_EQ(codec->GetFrameSamples(), c.frameSamples);
    if (!c.speex) {
      EXPECT_EQ(info.sampleBits, c.sampleBits);
    }
    // 40 requested bits: five coefficient bytes and the two header bytes.
    if (c.lpc) {
      EXPECT_EQ(codec->GetMaxFrameBytes(), 7);
    }
  }
}

TEST(VoiceSystemCodecs, CreateCodecFromParamsTriesPCMSpeexAndLPC)
{
  Ref<PlainVoiceSystem> system = new PlainVoiceSystem;
  const uint8_t speex[] = {0x04, 0x40, 0x1F};
  Ref<VoNCodec> codec = system->CreateCodecFromParams(3, speex);
  ASSERT_TRUE(dynamic_cast<SpeexCodec *>(codec.GetRef()));
  EXPECT_EQ(static_cast<SpeexCodec *>(codec.GetRef())->GetSampleRate(), 8000);

  // PCM made from its block takes the parameter sample size.
  PCMCodec pcm(8000, 8, 100);
  // Shared by both codecs below. WriteParams returns the length it used, and that length is passed
  // on with the block.
  uint8_t block[16];
  const uint16_t length = pcm.WriteParams(block);
  codec = system->CreateCodecFromParams(length, block);
  ASSERT_TRUE(dynamic_cast<PCMCodec *>(codec.GetRef()));
  VoNCodecInfo info;
  codec->GetInfo(info);
  EXPECT_EQ(info.sampleBits, 16);

  OpenLPCCodec lpc(16, 250, 40);
  const uint16_t lpcLength = lpc.WriteParams(block);
  // The temporary reference lives until the end of the full expression, so the raw pointer is
  // still valid during the cast.
  EXPECT_TRUE(dynamic_cast<OpenLPCCodec *>(system->CreateCodecFromParams(lpcLength, block).GetRef()));

  // The same bytes that made a Speex codec, with the length cut from 3 to 2: nothing accepts them
  // and the result is null.
  EXPECT_FALSE(system->CreateCodecFromParams(2, speex));
}

TEST(VoiceSystemBase, BaseAnswersAndStoredValues)
{
  Ref<PlainVoiceSystem> system = new PlainVoiceSystem;
  EXPECT_EQ(system->SetPlayback(3, true), 1);
  EXPECT_EQ(system->SuspendPlayback(3, true), 1);
  EXPECT_EQ(system->SetCapture(true), 1);
  EXPECT_EQ(system->ReservedQuery1(), 1);
  EXPECT_EQ(system->ReservedQuery2(5), 0);
  EXPECT_EQ(system->ReservedQuery3(5, 6), 1);
  EXPECT_EQ(system->ReservedQuery4(), 1);
  EXPECT_EQ(system->ReservedQuery5(), 1);
  EXPECT_FALSE(system->IsReplayDisabled());
  // Both start as true, so reading false afterwards proves that the query wrote them.
  bool a = true, b = true;
  EXPECT_FALSE(system->ReservedFlagsQuery1(1, a, b));
  EXPECT_FALSE(a || b);
  a = b = true;
  system->ReservedFlagsQuery2(1, a, b);
  EXPECT_FALSE(a || b);

  EXPECT_EQ(system->GetCaptureParams()[0], -1.0f);
  system->SetCaptureParams(1, 2, 3, 4);
  EXPECT_EQ(system->GetCaptureParams()[3], 4.0f);
  const uint32_t before = Platform::TickCount();
  system->SetListenerPosition(Vector3(1, 2, 3), 0);
  EXPECT_EQ(system->GetListenerPosition().Z(), 3.0f);
  EXPECT_GE(system->GetListenerTick() - before, 0u);
  // The unsigned difference survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 is 32. A tick
  // older than the start would become a huge number and fail here.
  EXPECT_LE(system->GetListenerTick() - before, 1000u);
  EXPECT_EQ(system->GetCodecQuality(), 3);
}

} // namespace

namespace {

struct CountedValue : RefCountSafe {
  explicit CountedValue(int v) : value(v) {}
  int value;
};

TEST(PlayerRefMap, GrowsReusesRemovedSlotsAndRefusesReservedIds)
{
  PlayerRefMap<CountedValue> map;
  // Insert answers false for an id that was not there and true when it replaces a value, as with
  // id 14 below.
  for (uint32_t id = 1; id <= 40; ++id) EXPECT_FALSE(map.Insert(id * 7, new CountedValue(int(id))));
  EXPECT_EQ(map.Used(), 40u);
  // The table stays at most half full: 40 entries need at least 80 slots.
  EXPECT_GE(map.Capacity(), 80u);
  for (uint32_t id = 1; id <= 40; id += 2) EXPECT_TRUE(map.Remove(id * 7));
  EXPECT_FALSE(map.Remove(7));
  EXPECT_FALSE(map.Get(7));
  const uint32_t capacity = map.Capacity();
  // Negative values tell the second round from the first. The 20 freed slots must be taken again,
  // or the capacity would grow.
  for (uint32_t id = 1; id <= 40; id += 2) map.Insert(id * 7, new CountedValue(-int(id)));
  EXPECT_EQ(map.Capacity(), capacity);
  for (uint32_t id = 1; id <= 40; ++id) {
    ASSERT_TRUE(map.Get(id * 7)) << id;
    EXPECT_EQ(map.Get(id * 7)->value, id % 2 ? -int(id) : int(id));
  }
  EXPECT_TRUE(map.Insert(14, new CountedValue(99)));
  EXPECT_EQ(map.Get(14)->value, 99);

  // Reserved ids store nothing; the value is released, not kept.
  Ref<CountedValue> held = new CountedValue(5);
  EXPECT_FALSE(map.Insert(0xFFFFFFFFu, held));
  EXPECT_FALSE(map.Insert(0xFFFFFFFEu, held));
  // A refused insert answers false just like a new id, so the count is the real evidence: the one
  // reference left is the local one.
  EXPECT_EQ(held->RefCounter(), 1);
  EXPECT_FALSE(map.Get(0xFFFFFFFFu));
  map.Clear();
  EXPECT_EQ(map.Used(), 0u);
  EXPECT_FALSE(map.Get(14));
}

} // namespace
