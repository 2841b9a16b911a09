// Bundles of 40 update-like messages (12 items: positions, an orientation,
// quantised floats, table strings and small integers) encoded through the
// endpoint's bundle path and decoded back, in messages per second. Beside
// it, zlib's compress2 at level 1 and uncompress of the same members laid
// out raw.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "lib/Network/networkComponent.hpp"

namespace {

// Times a round trip in which one endpoint both encodes and decodes. NbbQueue builds the messages
// once, NbbEndpoint ties their members to format items, and its SendMsg override keeps the encoded
// bytes instead of passing them on. The benchmark then reads the bundle header from those bytes
// and decodes each message into an object made beforehand. The zlib benchmark needs no endpoint
// and works on plain structures, with the same message count.
constexpr int NbbMessages = 40;
constexpr int32_t NbbType = 5;

class NbbUpdate : public NetworkMessage {
public:
  size_t GetSize() const override { return sizeof(*this); }
  Vector3P position{6400, 500, 6400};
  Vector3P target{6400, 500, 6400};
  Matrix3P orientation = M3Identity;
  float speed = 0, turn = 0, health = 0, fuel = 0;
  RString weapon, magazine;
  int32_t state = 0, ammo = 0;
  bool engineOn = false;
};

// The raw layout of the same members for the zlib pair.
struct NbbRawMembers {
  float position[3], target[3], orientation[9];
  float speed, turn, health, fuel;
  char weapon[16], magazine[24];
  int32_t state, ammo;
  bool engineOn;
};

// An endpoint that keeps the last buffer it was handed.
class NbbEndpoint : public NetworkComponent {
public:
  // Each item is added under a name with its type, packing and default, then tied to a member of
  // NbbUpdate through the same name. A new member therefore needs both calls, with matching names.
  NbbEndpoint() {
    using M = NbbUpdate;
    format.Add("position", NDTVector, NCTVectorPosition, Vector3P(6400, 500, 6400));
    format.Add("target", NDTVector, NCTVectorPosition, Vector3P(6400, 500, 6400));
    format.Add("orientation", NDTMatrix, NCTMatrixOrientation, M3Identity);
    format.Add("speed", NDTFloat, NCTFloatMostly0To1, 0.0f);
    format.Add("turn", NDTFloat, NCTFloatAngle, 0.0f);
    format.Add("health", NDTFloat, NCTFloat0To1, 0.0f);
    format.Add("fuel", NDTFloat, NCTFloat0To1, 0.0f);
    format.Add("weapon", NDTString, NCTDefault, RString());
    format.Add("magazine", NDTString, NCTDefault, RString());
    format.Add("state", NDTInteger, NCTDefault, int32_t(0));
    format.Add("ammo", NDTInteger, NCTSmallUnsigned, int32_t(0));
    format.Add("engineOn", NDTBool, NCTNone, false);
    format.SetItemOffset("position", &M::position);
    format.SetItemOffset("target", &M::target);
    format.SetItemOffset("orientation", &M::orientation);
    format.SetItemOffset("speed", &M::speed);
    format.SetItemOffset("turn", &M::turn);
    format.SetItemOffset("health", &M::health);
    format.SetItemOffset("fuel", &M::fuel);
    format.SetItemOffset("weapon", &M::weapon);
    format.SetItemOffset("magazine", &M::magazine);
    format.SetItemOffset("state", &M::state);
    format.SetItemOffset("ammo", &M::ammo);
    format.SetItemOffset("engineOn", &M::engineOn);
    // Keeps the assign in SendMsg from reallocating in the timed loop while a bundle fits in 4096
    // bytes.
    last.reserve(4096);
  }
  // The pointer refers to the endpoint's own format, so it is valid only while the endpoint lives.
  // Any type but NbbType gives null.
  const NetworkMessageFormat *GetFormat(int32_t type) const override { return type == NbbType ? &format : nullptr; }
  // Copies the bytes, so they can be read after the encoding has returned, and reports success
  // with the fixed message id 1. Each call replaces what the previous one left.
  bool SendMsg(int32_t, NetworkMessageRaw &raw, int32_t &messageId, int32_t) override {
    last.assign(raw.GetData(), raw.GetData() + raw.GetSize());
    messageId = 1;
    return true;
  }
  NetworkMessageFormat format;
  std::vector<uint8_t> last;
};

AutoArray<NetworkQueuedMessage> NbbQueue() {
  AutoArray<NetworkQueuedMessage> queue;
  for (int i = 0; i < NbbMessages; ++i) {
    auto *m = new NbbUpdate;
    m->position = Vector3P(100.0f + float(i), 20.0f, 3000.0f - float(i));
    m->target = Vector3P(900.0f, 25.0f, 200.0f + float(i));
    m->speed = 0.01f * float(i);
    m->turn = 0.05f * float(i);
    m->health = 0.9f;
    m->fuel = 0.5f;
    m->weapon = RString("M4A1");
    m->magazine = RString("30Rnd_556x45_Stanag");
    m->state = i;
    // Stays within 1 to 30: i = 0 gives 30, i = 29 gives 1, and i = 30 starts again at 30.
    m->ammo = 30 - i % 30;
    m->engineOn = i % 2 == 0;
    queue.Add(NetworkQueuedMessage{NbbType, Ref<NetworkMessage>(m)});
  }
  return queue;
}

void BM_BundleEncodeDecode(benchmark::State &state) {
  NbbEndpoint endpoint;
  const AutoArray<NetworkQueuedMessage> queue = NbbQueue();
  std::vector<std::unique_ptr<NbbUpdate>> received;
  for (int i = 0; i < NbbMessages; ++i) received.push_back(std::make_unique<NbbUpdate>());
  for (auto _ : state) {
    endpoint.EncodeMessages(0, queue, 0, NbbMessages, 0);
    NetworkMessageRaw raw(endpoint.last.data(), int(endpoint.last.size()));
    uint32_t type = 0, count = 0;
    int32_t time = 0;
    // The reads follow the order of the bundle: its type, four bytes of time, the message count.
    // The variable type is then reused for the type in front of each message.
    raw.ReadUnsignedGroups(type);
    raw.ReadBytes(&time, 4);
    raw.ReadUnsignedGroups(count);
    // The second bound keeps k inside received, which holds 40 objects, whatever count was read.
    for (uint32_t k = 0; k < count && k < uint32_t(NbbMessages); ++k) {
      raw.ReadUnsignedGroups(type);
      endpoint.DecodeMessage(*received[k], raw, endpoint.format, int32_t(type));
    }
    benchmark::DoNotOptimize(received[0]->ammo);
  }
  state.SetItemsProcessed(state.iterations() * NbbMessages);
}
BENCHMARK(BM_BundleEncodeDecode)->Iterations(10000);

void BM_ZlibPairOfRawMembers(benchmark::State &state) {
  std::vector<NbbRawMembers> members(NbbMessages);
  for (int i = 0; i < NbbMessages; ++i) {
    NbbRawMembers &m = members[size_t(i)];
    // Clears the padding after engineOn too, so the compressed bytes do not depend on stale
    // memory; members not set below stay zero.
    std::memset(&m, 0, sizeof m);
    m.position[0] = 100.0f + float(i);
    m.target[2] = 200.0f + float(i);
    m.speed = 0.01f * float(i);
    std::strcpy(m.weapon, "M4A1");
    std::strcpy(m.magazine, "30Rnd_556x45_Stanag");
    m.state = i;
  }
  // With 4-byte floats a structure takes 128 bytes, 125 of members and 3 of padding, so 40 of them
  // give 5120.
  const uLong rawSize = uLong(members.size() * sizeof(NbbRawMembers));
  std::vector<Bytef> packed(compressBound(rawSize));
  std::vector<NbbRawMembers> back(NbbMessages);
  for (auto _ : state) {
    // zlib takes the capacity here and returns the packed size in the same variable. It is set
    // again in each iteration, or the next call would take the last packed size for its capacity.
    uLongf packedSize = uLongf(packed.size());
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef *>(members.data()), rawSize, 1);
    uLongf backSize = rawSize;
    uncompress(reinterpret_cast<Bytef *>(back.data()), &backSize, packed.data(), packedSize);
    benchmark::DoNotOptimize(back[0].state);
  }
  state.SetItemsProcessed(state.iterations() * NbbMessages);
}
BENCHMARK(BM_ZlibPairOfRawMembers)->Iterations(10000);

} // namespace
