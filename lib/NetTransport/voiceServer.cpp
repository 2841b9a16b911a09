/*
 * Keeps each player's set of voice partners together with the latest codec parameters and
 * connectivity reports, and derives from them the groups of players who can reach each other
 * directly. Control messages enter through OnControlMessage and are stored or passed on by
 * HandleControl. Changes only raise _topologyChanged; the next UpdateTopology rebuilds ids, matrix
 * and cliques in one go and sends the cliques out. _lock guards the client list and these derived
 * tables, while each partner set, an open-addressing hash set of ids, has a lock of its own.
 */
#include "lib/NetTransport/voiceServer.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "El/Common/cliques.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Containers/hashMap.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "lib/NetTransport/voiceSystem.hpp"

namespace {

const char *const VoiceServerSource = "El/Speech/vonServer";
constexpr int VoiceServerCliqueLine = 512;
// The bytes a message adds before the datagram overhead in the statistics.
constexpr uint32_t VoiceServerMessageHeader = VoNClient::MessageOverhead - VoNClient::DatagramOverhead;

// Writes by offset after the resize, because growing the vector can move its storage.
void VoiceServerAppendWord(std::vector<uint8_t> &out, int32_t value) {
  const size_t at = out.size();
  out.resize(at + 4);
  NetDatagram::WriteU32(out.data() + at, uint32_t(value));
}

} // namespace

// ---- VoNChannel ----

double VoNChannel::GetMemoryUsed() const {
  std::lock_guard<CriticalSection> guard(_lock);
  return double(sizeof(*this) + _keys.capacity() * sizeof(uint32_t));
}

// Linear probing from id % capacity; the caller holds _lock. Only an EmptyKey slot ends the search
// early. A RemovedKey slot is passed over, since an id pushed past it may lie further on. With
// capacity 7, id 15 starts at slot 1 and goes on to 2, 3 and so forth, for one round at most.
int VoNChannel::Probe(uint32_t id) const {
  const uint32_t capacity = uint32_t(_keys.size());
  if (capacity == 0) return -1;
  for (uint32_t step = 0, slot = id % capacity; step < capacity; ++step, slot = (slot + 1) % capacity) {
    if (_keys[slot] == id) return int(slot);
    if (_keys[slot] == EmptyKey) return -1;
  }
  return -1;
}

void VoNChannel::Grow(uint32_t n) {
  // Asks for 2n + 1 slots, so 21 for n = 10. After the swap old holds the previous keys, and only
  // live ids are put back, which drops the tombstones.
  std::vector<uint32_t> old(NextHashTableSize(uint32_t(double(n) / 0.5 + 1)), EmptyKey);
  old.swap(_keys);
  _used = _tombstones = 0;
  for (uint32_t id : old)
    if (id != EmptyKey && id != RemovedKey) {
      uint32_t slot = id % uint32_t(_keys.size());
      while (_keys[slot] != EmptyKey) slot = (slot + 1) % uint32_t(_keys.size());
      _keys[slot] = id;
      ++_used;
    }
}

bool VoNChannel::Contains(uint32_t id) {
  std::lock_guard<CriticalSection> guard(_lock);
  return Probe(id) >= 0;
}

bool VoNChannel::Add(uint32_t id) {
  // The two marker values can't be stored as ids, or their slots would read as free.
  if (id == EmptyKey || id == RemovedKey) return false;
  std::lock_guard<CriticalSection> guard(_lock);
  if (Probe(id) >= 0) return false;
  // Tombstones count as load because they lengthen probes just as ids do. With 16 slots, 5 ids and
  // 2 tombstones, (5 + 2 + 1) * 2 reaches 16 and the table is rebuilt for 6 ids. An unused set has
  // no slots and so grows here first, before the modulo below divides by the capacity.
  if ((_used + _tombstones + 1) * 2 >= _keys.size()) Grow(_used + 1);
  const uint32_t capacity = uint32_t(_keys.size());
  uint32_t slot = id % capacity;
  while (_keys[slot] != EmptyKey && _keys[slot] != RemovedKey) slot = (slot + 1) % capacity;
  // The first free or removed slot may be taken, since Probe has already shown that the id isn't
  // stored further on.
  if (_keys[slot] == RemovedKey) --_tombstones;
  _keys[slot] = id;
  ++_used;
  return true;
}

bool VoNChannel::Remove(uint32_t id) {
  std::lock_guard<CriticalSection> guard(_lock);
  const int at = Probe(id);
  if (at < 0) return false;
  // Marking the slot EmptyKey would cut the probe chain and hide ids stored behind it.
  _keys[size_t(at)] = RemovedKey;
  --_used;
  ++_tombstones;
  return true;
}

void VoNChannel::Clear() {
  std::lock_guard<CriticalSection> guard(_lock);
  std::fill(_keys.begin(), _keys.end(), EmptyKey);
  _used = _tombstones = 0;
}

// Answers a copy in slot order, so callers can send to the members without holding the set's lock.
std::vector<uint32_t> VoNChannel::Members() {
  std::lock_guard<CriticalSection> guard(_lock);
  std::vector<uint32_t> out;
  for (uint32_t id : _keys)
    if (id != EmptyKey && id != RemovedKey) out.push_back(id);
  return out;
}

// The key is the word after the magic, in bytes 4 to 7; a message too short to hold it gets key 0.
uint64_t VoNSubjectKey::KeyOf(NetMessage *message) {
  return message->GetDataLength() >= 8 ? NetDatagram::ReadU32(message->GetData() + 4) : 0;
}

// ---- VoNServer ----

VoNServer::VoNServer(VoNSystem *system) : _system(system) {
  _cliques.reserve(32);
  _ids.reserve(32);
}

VoNServer::~VoNServer() = default;

double VoNServer::GetMemoryUsed() const { return double(sizeof(*this) + _matrix.capacity()); }

// Only the host's id has a channel here, and only with a system present. Other ids answer null,
// which the senders skip.
Ref<NetChannel> VoNServer::GetChannel(uint32_t playerId) {
  if (playerId == VoNClient::HostPlayerId && _system) return Ref<NetChannel>(_system->GetServerEnd().GetRef());
  return Ref<NetChannel>();
}

void VoNServer::AddClient(uint32_t playerId) {
  {
    std::lock_guard<CriticalSection> guard(_lock);
    // A player already listed returns here, so the receive callback is registered once. The lock
    // is let go before the channel is called.
    if (std::find(_clients.begin(), _clients.end(), playerId) != _clients.end()) return;
    _clients.push_back(playerId);
  }
  if (Ref<NetChannel> channel = GetChannel(playerId))
    channel->AddReceiveCallback({VoiceHandlerMask, VoiceHandlerValue, &VoNServer::OnControlMessage, this});
}

std::vector<uint32_t> VoNServer::GetClients() {
  std::lock_guard<CriticalSection> guard(_lock);
  return _clients;
}

void VoNServer::RemoveClient(uint32_t playerId) {
  // The leave message goes first, because SendControl finds its receivers in the player's own
  // partner set, which is removed below.
  SendControl(playerId, VoNControlLeave, nullptr, 0, false);
  if (Ref<NetChannel> channel = GetChannel(playerId))
    channel->RemoveReceiveCallback({VoiceHandlerMask, VoiceHandlerValue, &VoNServer::OnControlMessage, this});
  std::lock_guard<CriticalSection> guard(_lock);
  _clients.erase(std::remove(_clients.begin(), _clients.end(), playerId), _clients.end());
  _voiceSets.Remove(playerId);
  _codecParams.Remove(playerId);
  _connectivity.Remove(playerId);
  // The player also leaves the sets of the others, so control messages about them no longer go to
  // this id.
  _voiceSets.ForEach([&](uint32_t, VoNChannel *set) { set->Remove(playerId); });
  _topologyChanged = true;
}

void VoNServer::SetVoicePartners(uint32_t playerId, std::span<const uint32_t> partners) {
  std::lock_guard<CriticalSection> guard(_lock);
  Ref<VoNChannel> set = _voiceSets.Get(playerId);
  if (!set) {
    set = new VoNChannel(playerId);
    _voiceSets.Insert(playerId, set);
    // Only a new set changes the topology: UpdateTopology reads which players have a set, not who
    // is in it.
    _topologyChanged = true;
  }
  // Remove doubles as the test for who is new. If the set was 2 and 3 and the partners are now 3
  // and 4, removing 3 succeeds, while 4 is unknown and has its stored codec parameters sent to
  // playerId. The set is then cleared, which drops 2, and filled with 3 and 4.
  for (uint32_t id : partners)
    if (!set->Remove(id)) SendStoredParams(id, playerId);
  set->Clear();
  for (uint32_t id : partners) set->Add(id);
}

void VoNServer::GetVoicePartners(uint32_t playerId, std::vector<uint32_t> &partners) {
  partners.clear();
  if (Ref<VoNChannel> set = _voiceSets.Get(playerId)) partners = set->Members();
}

bool VoNServer::SendCopy(NetChannel *channel, std::span<const uint8_t> bytes) {
  return SendVoNBytes(channel, bytes.data(), int32_t(bytes.size()), MSG_VOICE | MSG_GUARANTEED);
}

// Lets a player who gains a partner later still get the parameters that partner announced earlier;
// without stored ones nothing is sent.
void VoNServer::SendStoredParams(uint32_t from, uint32_t to) {
  Ref<NetMessage> stored = _codecParams.Find(from);
  if (!stored) return;
  Ref<NetChannel> channel = GetChannel(to);
  const std::span<const uint8_t> bytes(stored->GetData(), size_t(stored->GetDataLength()));
  if (channel && SendCopy(channel, bytes)) CountControlSent(uint32_t(bytes.size()));
}

// Sends one message about subject to the members of its partner set, and to subject itself first
// when toSubject is set. A subject without a set reaches nobody else.
void VoNServer::SendControl(uint32_t subject, uint8_t type, const void *data, int32_t length, bool toSubject) {
  if (length < 0) return;
  std::vector<uint8_t> bytes(VoNControlHeaderSize + size_t(length));
  const std::span<const uint8_t> payload(static_cast<const uint8_t *>(data), data ? size_t(length) : 0);
  if (!WriteVoNControlMessage(bytes, subject, type, payload)) return;
  std::vector<uint32_t> to;
  if (toSubject) to.push_back(subject);
  if (Ref<VoNChannel> set = _voiceSets.Get(subject))
    for (uint32_t member : set->Members()) to.push_back(member);
  for (uint32_t target : to) {
    Ref<NetChannel> channel = GetChannel(target);
    if (channel && SendCopy(channel, bytes)) CountControlSent(uint32_t(bytes.size()) + VoiceServerMessageHeader);
  }
}

int32_t VoNServer::OnControlMessage(NetMessage *message, int32_t, void *server) {
  if (!message || !server || !(message->GetFlags() & MSG_VOICE)) return VoiceHandlerAnswer;
  const int length = message->GetDataLength();
  // Eight bytes hold the magic and the subject, so HandleControl can read the magic without a
  // check of its own. The answer is the same whether or not the message was used.
  if (length < 8) return VoiceHandlerAnswer;
  static_cast<VoNServer *>(server)->HandleControl(message, std::span<const uint8_t>(message->GetData(), size_t(length)));
  return VoiceHandlerAnswer;
}

void VoNServer::HandleControl(NetMessage *message, std::span<const uint8_t> bytes) {
  const uint32_t magic = NetDatagram::ReadU32(bytes.data());
  if (magic == VOICE_RELAYED_MAGIC) {
    CountVoiceReceived(uint32_t(bytes.size()) + VoiceServerMessageHeader);
    LogDebugLine("VoN server: Unexpected non-control message");
    return;
  }
  if (magic != VOICE_CONTROL_MAGIC) return;
  CountControlReceived(uint32_t(bytes.size()) + VoiceServerMessageHeader);
  VoNControlMessage control;
  // Only whole messages are stored or acted on.
  if (!ReadVoNControlMessage(bytes, control)) return;
  switch (control.type) {
  case VoNControlCodecParams: {
    // A copy of the whole message: the channel may reuse the one it
    // delivered.
    Ref<NetMessage> stored = NewVoNControlNetMessage(control.subject, control.type, control.payload);
    if (!stored) return;
    // Stored before it is forwarded: a partner added in between gets it from the table through
    // SetVoicePartners, where the opposite order could miss that partner.
    _codecParams.Insert(stored);
    ForwardCodecParams(control.subject, stored);
    break;
  }
  case VoNControlLeave: {
    std::lock_guard<CriticalSection> guard(_lock);
    // Without a set the player drops out of the ids at the next rebuild, except for the host, who
    // is always added.
    _voiceSets.Remove(control.subject);
    _topologyChanged = true;
    break;
  }
  case VoNControlConnectivity: {
    Ref<NetMessage> stored = NewVoNControlNetMessage(control.subject, control.type, control.payload);
    if (!stored) return;
    // UpdateTopology reads the reports under the same lock, so a rebuild sees either the old
    // report or the new one.
    std::lock_guard<CriticalSection> guard(_lock);
    _connectivity.Insert(stored);
    _topologyChanged = true;
    break;
  }
  case VoNControlTunnel: {
    Ref<VoNClient> client = _system ? _system->GetClient() : Ref<VoNClient>();
    if (!client) break;
    uint8_t source[NetAddressSize] = {};
    message->GetAddress(source);
    // The payload is handed to the local client as a peer packet, with the address of the carrying
    // message as its source.
    client->PeerToPeerReceive(control.payload.data(), int32_t(control.payload.size()), source);
    break;
  }
  case VoNControlPeerLost: {
    Ref<VoNClient> client = _system ? _system->GetClient() : Ref<VoNClient>();
    int32_t peer = 0, reporter = 0;
    if (!client || !ReadVoNPeerLost(control.payload, peer, reporter)) break;
    // The payload goes on unchanged under the id of the peer it names; the reporter is decoded but
    // not needed here.
    client->SendControl(uint32_t(peer), VoNControlPeerLost, control.payload.data(), 8, true);
    break;
  }
  default:
    LogDebugLine("VoN server: Unexpected control message type %d", int(control.type));
    break;
  }
}

void VoNServer::ForwardCodecParams(uint32_t subject, NetMessage *message) {
  // The forwarded message stays alive here even when a newer one replaces
  // it in the table meanwhile.
  Ref<NetMessage> hold(message);
  Ref<VoNChannel> set = _voiceSets.Get(subject);
  if (!set) return;
  const std::span<const uint8_t> bytes(hold->GetData(), size_t(hold->GetDataLength()));
  for (uint32_t member : set->Members()) {
    Ref<NetChannel> channel = GetChannel(member);
    if (channel && SendCopy(channel, bytes)) CountControlSent(uint32_t(bytes.size()));
  }
}

int32_t VoNServer::UpdateTopology() {
  std::lock_guard<CriticalSection> guard(_lock);
  // Reads and clears the flag in one step; without a change since the last rebuild nothing is
  // recomputed or sent.
  if (!_topologyChanged.exchange(false)) return 0;

  _ids.clear();
  _voiceSets.ForEach([&](uint32_t id, VoNChannel *) { _ids.push_back(id); });
  if (std::find(_ids.begin(), _ids.end(), VoNClient::HostPlayerId) == _ids.end())
    _ids.push_back(VoNClient::HostPlayerId);
  // Descending order, so ids 1, 5 and 9 become rows 0 for 9, 1 for 5 and 2 for 1. Matrix rows and
  // clique members are indexes into this order and mean nothing with another _ids.
  std::sort(_ids.begin(), _ids.end(), std::greater<uint32_t>());
  const int32_t n = int32_t(_ids.size());
  const int32_t h = int32_t(std::find(_ids.begin(), _ids.end(), VoNClient::HostPlayerId) - _ids.begin());
  _n = n;
  _matrix.assign(size_t(n) * size_t(n), 0);
  // Row i holds what player i reports: a 1 in column j says that i claims to reach j. A player
  // without a readable report keeps a row of zeros.
  for (int32_t i = 0; i < n; ++i) {
    Ref<NetMessage> report = _connectivity.Find(_ids[size_t(i)]);
    if (!report) continue;
    VoNControlMessage control;
    if (!ReadVoNControlMessage(std::span<const uint8_t>(report->GetData(), size_t(report->GetDataLength())), control) ||
        control.payload.size() < 4)
      continue;
    // The ids the payload holds, however many its count claims.
    const size_t claimed = NetDatagram::ReadU32(control.payload.data());
    // A payload of 12 bytes holds the count and two ids, so a count of 5 is cut to 12 / 4 - 1 = 2.
    // The size check above keeps the subtraction from wrapping.
    const size_t held = std::min(claimed, control.payload.size() / 4 - 1);
    for (size_t k = 0; k < held; ++k) {
      const uint32_t id = NetDatagram::ReadU32(control.payload.data() + 4 + 4 * k);
      auto at = std::find(_ids.begin(), _ids.end(), id);
      // Reported ids that have no row are ignored.
      if (at != _ids.end()) _matrix[size_t(i) * size_t(n) + size_t(at - _ids.begin())] = 1;
    }
  }

  ConnectivityMatrix sym(n);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < i; ++j) {
      // A link counts only when both sides report it. The raw _matrix stays as it is, for
      // WriteTopology to show one-sided claims.
      const uint8_t linked = _matrix[size_t(i) * size_t(n) + size_t(j)] && _matrix[size_t(j) * size_t(n) + size_t(i)];
      sym.Set(i, j, linked);
      sym.Set(j, i, linked);
    }
  // The host is linked to everyone and each player to itself, whatever the reports say.
  for (int32_t k = 0; k < n; ++k) {
    sym.Set(h, k, 1);
    sym.Set(k, h, 1);
    sym.Set(k, k, 1);
  }
  CliqueGroups groups;
  sym.FindCliques(groups);
  _cliques.clear();
  for (int g = 0; g < groups.Size(); ++g) {
    std::vector<int32_t> clique;
    for (int m = 0; m < groups[g].Size(); ++m) clique.push_back(groups[g][m]);
    // Sorting makes equal groups compare equal, but only neighbours are compared, so a repeat is
    // dropped only when it directly follows its twin.
    std::sort(clique.begin(), clique.end());
    if (!_cliques.empty() && _cliques.back() == clique) continue;
    _cliques.push_back(std::move(clique));
  }
  SendCliques();
  return 1;
}

// Each message holds a count word and then, for each clique, its size followed by its player ids.
// The count is positive in the first message and negative in the later ones: 5 cliques split as 3
// and 2 are sent with 3 and -2, so a receiver can tell a new list from its continuation.
void VoNServer::SendCliques() {
  std::vector<uint8_t> payload;
  int32_t k = 0;
  bool first = true;
  auto flush = [&] {
    NetDatagram::WriteU32(payload.data(), uint32_t(first ? k : -k));
    SendControl(VoNClient::HostPlayerId, VoNControlCliques, payload.data(), int32_t(payload.size()), true);
    first = false;
  };
  auto start = [&] {
    payload.clear();
    // A placeholder for the count, which flush writes once the number of cliques is known.
    VoiceServerAppendWord(payload, 0);
    k = 0;
  };
  start();
  for (const std::vector<int32_t> &clique : _cliques) {
    size_t size = clique.size();
    if (size > MaxCliqueMembers) {
      LogErrorLine("%s(%d) : Assertion failed '%s'", VoiceServerSource, VoiceServerCliqueLine, "clique fits one message");
      size = MaxCliqueMembers;
    }
    // Counts the words already used, the size word and the ids: after 10 words a clique of 3 needs
    // 14. The test for k sends a message early only when it has at least one clique in it.
    if (k > 0 && size + payload.size() / 4 + 1 > MaxCliqueWords) {
      flush();
      start();
    }
    VoiceServerAppendWord(payload, int32_t(size));
    for (size_t m = 0; m < size; ++m) VoiceServerAppendWord(payload, int32_t(_ids[size_t(clique[m])]));
    ++k;
  }
  // Sends what is left. With no cliques at all this is a single message with count 0.
  flush();
}

void VoNServer::WriteTopology(QOStream &out, const AutoArray<NetTransport::PlayerName> &names) {
  std::lock_guard<CriticalSection> guard(_lock);
  std::vector<std::string> named(_ids.size());
  for (size_t i = 0; i < _ids.size(); ++i) {
    for (int k = 0; k < names.Size(); ++k)
      if (uint32_t(names[k].id) == _ids[i]) {
        named[i] = names[k].name.Data();
        break;
      }
    // A player without a name in the list, or with an empty one, is shown by number, as in #7.
    if (named[i].empty()) named[i] = "#" + std::to_string(int32_t(_ids[i]));
  }
  const size_t n = size_t(_n);
  bool asymmetric = false;
  out.WriteText("Matrix:\n");
  for (size_t i = 0; i < n; ++i) {
    out.WriteText(("  " + named[i] + ": ").c_str());
    bool any = false;
    for (size_t j = 0; j < n; ++j) {
      if (!_matrix[i * n + j]) continue;
      // Player i claims j but j doesn't claim i. The warning comes once at the end, however many
      // such pairs there are.
      if (!_matrix[j * n + i]) asymmetric = true;
      if (any) out.WriteText(",");
      out.WriteText(named[j].c_str());
      any = true;
    }
    out.WriteText("\n");
  }
  out.WriteText("Cliques:\n");
  for (size_t c = 0; c < _cliques.size(); ++c) {
    if (c > 0) out.WriteText("\n");
    out.WriteText("  ");
    for (size_t m = 0; m < _cliques[c].size(); ++m) {
      if (m > 0) out.WriteText(",");
      out.WriteText(named[size_t(_cliques[c][m])].c_str());
    }
  }
  if (asymmetric) out.WriteText("\nAssymetric P2P matrix!");
}

std::vector<uint32_t> VoNServer::GetIds() {
  std::lock_guard<CriticalSection> guard(_lock);
  return _ids;
}

// The members are indexes into the order GetIds answers. The two calls lock separately, so a
// rebuild between them can make the answers disagree.
std::vector<std::vector<int32_t>> VoNServer::GetCliques() {
  std::lock_guard<CriticalSection> guard(_lock);
  return _cliques;
}
