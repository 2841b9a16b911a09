// The peer-to-peer half of the voice client: peer records with their
// reachability, probes and keep-alives with an exponential back-off, the
// reports of reached and lost peers, the routing of voice packets over the
// server's clique list with a fan-out for large groups, and the receive side
// that plays, forwards or passes on to the host what arrives.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/sockets.hpp"
#include "lib/NetTransport/netClock.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "lib/NetTransport/voiceClient.hpp"
#include "lib/NetTransport/voiceSystem.hpp"

namespace {

// Fixed texts and numbers printed as source(line) in front of the error messages; they do not
// follow changes to this code.
const char *const VoicePeersSource = "El/Speech/vonApp";
constexpr int VoicePeersShortLine = 2007;
constexpr int VoicePeersBadSpecialLine = 2101;
// Fan-out of a large group: lists of about this many when up to its square.
constexpr size_t VoicePeersFanOut = 6;
// The square of the fan-out: up to 36 targets make at most 6 lists of at most 6. Above that
// SendVoice takes the rounded square root instead.
constexpr size_t VoicePeersFanOutLimit = 36;
// The probe interval at exponent 0.
constexpr uint64_t VoicePeersFirstIntervalUs = 100000;

// When PeerTick may next run, for every client of the process.
std::atomic<uint64_t> GVoicePeerTickNext{0};

// Wraps after about 49.7 days, so these times may only be compared through unsigned differences,
// as ApplyPendingEnables does.
uint32_t VoicePeersTickMs() { return uint32_t(NetTimeUs() / 1000); }

// The IPv4 address of a socket address as its four bytes read in order
// into the low to high bytes.
uint32_t VoicePeersIp(const uint8_t address[NetAddressSize]) {
  return uint32_t(address[4]) | uint32_t(address[5]) << 8 | uint32_t(address[6]) << 16 |
         uint32_t(address[7]) << 24;
}

// Whole seconds from then to now (negative when then lies ahead).
int VoicePeersSecondsSince(uint64_t now, uint64_t then) { return int((int64_t(now) - int64_t(then)) / 1000000); }

} // namespace

// Before the linked exponent the wait doubles with each step: 0.1 s at 0, 0.2 s at 1, 0.8 s at 3,
// up to the longest interval. From the linked exponent on it is the longest interval. A peer whose
// probing is disabled is never due.
bool VoNClient::PeerTimerDue(const VoNPeer &peer, uint64_t now) {
  if (!peer.probeEnabled) return false;
  uint64_t interval = MaxProbeIntervalUs;
  if (peer.exponent < LinkedExponent) {
    // 2^8 x 0.1 s already passes the longest interval.
    const int32_t exponent = std::clamp(peer.exponent, 0, 8);
    interval = std::min(MaxProbeIntervalUs, VoicePeersFirstIntervalUs << exponent);
  }
  return now > peer.lastSend + interval;
}

// The binary search needs _peers in ascending order of player id, which UpdatePeers keeps. The
// pointer is good only until a record is inserted or erased.
VoNPeer *VoNClient::FindPeer(uint32_t playerId) {
  auto at = std::lower_bound(_peers.begin(), _peers.end(), playerId,
                             [](const VoNPeer &peer, uint32_t id) { return peer.playerId < id; });
  return at != _peers.end() && at->playerId == playerId ? &*at : nullptr;
}

// Answers a copy made under the lock, so the caller can walk it while the records change.
std::vector<VoNPeer> VoNClient::GetPeers() {
  std::lock_guard<CriticalSection> guard(_peerLock);
  return _peers;
}

std::vector<VoNPendingEnable> VoNClient::GetPendingEnables() {
  std::lock_guard<CriticalSection> guard(_peerLock);
  return _pendingEnables;
}

std::vector<VoNPortChange> VoNClient::GetPortChanges() {
  std::lock_guard<CriticalSection> guard(_peerLock);
  return _portChanges;
}

// A flag for a player without a record is queued with its time, because the switch can come before
// UpdatePeers has added that player. ApplyPendingEnables delivers it later.
void VoNClient::EnablePeer(bool flag, uint32_t playerId) {
  std::lock_guard<CriticalSection> guard(_peerLock);
  if (VoNPeer *peer = FindPeer(playerId))
    peer->probeEnabled = flag;
  else
    _pendingEnables.push_back({playerId, flag, VoicePeersTickMs()});
}

// Handles at most one entry per call: the first whose player now has a record, or that has waited
// too long. Of two flags queued for the same player the older is applied first and the newer on a
// later call, so the last switch wins.
void VoNClient::ApplyPendingEnables() {
  std::lock_guard<CriticalSection> guard(_peerLock);
  const uint32_t now = VoicePeersTickMs();
  for (auto at = _pendingEnables.begin(); at != _pendingEnables.end(); ++at) {
    VoNPeer *peer = FindPeer(at->playerId);
    if (peer) peer->probeEnabled = at->flag;
    if (peer || now - at->tickMs > PendingEnableMs) {
      _pendingEnables.erase(at);
      // Erasing invalidates the iterator, so the walk ends here and the next call starts over.
      return;
    }
  }
}

// Merges the server's target list into the sorted records in one walk, so the list must be in
// ascending order of player id. With records 3, 5, 9 and a list of 3, 7: 3 is updated, 5 is
// erased, 7 is inserted before 9, and the final resize to 2 drops 9. A null list drops every
// record.
void VoNClient::UpdatePeers(const VoNTarget *list, int32_t count) {
  std::vector<int32_t> reached;
  bool report = false;
  {
    std::lock_guard<CriticalSection> guard(_peerLock);
    const uint64_t now = NetTimeUs();
    size_t i = 0;
    for (int32_t n = 0; list && n < count; ++n) {
      const VoNTarget &entry = list[n];
      while (i < _peers.size() && _peers[i].playerId < entry.playerId) {
        _peers.erase(_peers.begin() + ptrdiff_t(i));
        _topologyChanged = true;
      }
      if (i < _peers.size() && _peers[i].playerId == entry.playerId) {
        VoNPeer &peer = _peers[i];
        peer.serverByte = entry.channel;
        // A reached peer keeps its address, since ReceiveSignal may have corrected the port from a
        // real datagram. An address with port 0 does not replace a known one.
        if (!peer.reached && Platform::SocketAddressPort(entry.address) != 0)
          std::memcpy(peer.address, entry.address, NetAddressSize);
      } else {
        VoNPeer peer;
        std::memcpy(peer.address, entry.address, NetAddressSize);
        peer.playerId = entry.playerId;
        peer.serverByte = entry.channel;
        // Both times start now, so the wait before the first signal and the silence before a loss
        // report are counted from the moment the record is made.
        peer.lastSend = peer.lastReceive = now;
        _peers.insert(_peers.begin() + ptrdiff_t(i), peer);
      }
      ++i;
    }
    // Records past the list's end go without a change of topology.
    _peers.resize(std::min(i, _peers.size()));
    // Reads and clears the flag in one step. It is also set by ReceiveSignal when a peer answers a
    // probe, so a newly reached peer is reported by the next update.
    if (_topologyChanged.exchange(false)) {
      report = true;
      for (const VoNPeer &peer : _peers)
        if (peer.reached) reached.push_back(int32_t(peer.playerId));
    }
  }
  // The ids were gathered under the peer lock, and the report goes out after it is released.
  if (report) SendConnectivity(reached);

  // The stored clique messages are applied under the main lock, which SendVoice also holds, so the
  // routes cannot change in the middle of a packet. They are applied in the order stored, because
  // a message may append to the one before it. The control type is not tested here, so only clique
  // messages may be put in _cliqueMessages.
  std::lock_guard<CriticalSection> guard(_mainLock);
  for (const Ref<NetMessage> &message : _cliqueMessages) {
    VoNControlMessage control;
    if (ReadVoNControlMessage(std::span<const uint8_t>(message->GetData(), size_t(message->GetDataLength())),
                              control))
      _cliques.Add(control.payload);
  }
  _cliqueMessages.clear();
}

// Lets the next PeerTick of any client run at once, since the time is shared by the whole process.
void VoNClient::ResetPeerTickThrottle() { GVoicePeerTickNext = 0; }

// Reports silent peers as lost and sends the probes and keep-alives that are due. Queued enable
// flags are applied on each call, even when the rest is held back by the period.
void VoNClient::PeerTick() {
  ApplyPendingEnables();
  const uint64_t now = NetTimeUs();
  uint64_t next = GVoicePeerTickNext.load();
  // The exchange succeeds for just one of several callers that saw the same old time; the others
  // return. The period is thus shared by all clients of the process, not counted for each.
  if (now < next || !GVoicePeerTickNext.compare_exchange_strong(next, now + PeerTickPeriodUs)) return;

  std::lock_guard<CriticalSection> guard(_peerLock);
  for (VoNPeer &peer : _peers) {
    // Only a peer that has probed this client can be reported lost, after a long enough silence.
    if (peer.probedUs && now >= peer.lastReceive + PeerLostAfterUs) {
      const std::vector<uint8_t> payload = WriteVoNPeerLost(int32_t(peer.playerId), int32_t(_myId));
      SendControl(peer.playerId, VoNControlPeerLost, payload.data(), int32_t(payload.size()), true);
      // Puts the time ahead of now, so a peer that stays silent is reported again only after the
      // repeat time plus the lost time. A special packet from the peer sets it back to the
      // present.
      peer.lastReceive = now + PeerLostRepeatUs;
    } else if (PeerTimerDue(peer, now)) {
      if (peer.reached) {
        // A reached peer needs no more back-off: at the linked exponent it gets a keep-alive once
        // per longest interval.
        peer.exponent = LinkedExponent;
        SendPeerToPeerSignal(VoiceSpecialKeepAlive, peer);
      } else if (peer.exponent < LinkedExponent) {
        // Each probe raises the exponent and so doubles the next wait, up to the longest interval.
        // When the linked exponent is met without an answer the probes stop, while a probe from
        // the peer is still answered by ReceiveSignal.
        ++peer.exponent;
        SendPeerToPeerSignal(VoiceSpecialProbe, peer);
      }
      peer.lastSend = now;
    }
  }
}

// The packet is a bare 17-byte header with this client's id as sender. Without a peer channel only
// the log line is written.
void VoNClient::SendPeerToPeerSignal(int32_t kind, const VoNPeer &peer) {
  uint8_t packet[VoicePacketHeaderSize];
  WriteVoiceSpecial(packet, _myId, kind);
  LogDebugLine("VoNLog, sendPeerToPeerSpecial: %s to %d", VoiceSpecialName(kind), int(peer.playerId));
  if (_peerChannel)
    _peerChannel->SendMessage(peer.address, packet, int(sizeof packet), uint32_t(VoicePacketHeaderSize));
}

// Entry point for a datagram from another player. The bytes are counted first, then the raw hook
// may consume the datagram by answering true, so a consumed one is still counted but neither
// parsed nor logged as short.
void VoNClient::PeerToPeerReceive(const uint8_t *data, int32_t length, const uint8_t source[NetAddressSize]) {
  if (!data || length < 0) return;
  CountVoiceReceived(uint32_t(length));
  if (_rawHook && _rawHook(data, length, source)) return;
  if (size_t(length) < VoicePacketHeaderSize) {
    LogErrorLine("%s(%d) : %s", VoicePeersSource, VoicePeersShortLine, "To short peer to peer packet");
    return;
  }
  const std::span<const uint8_t> bytes(data, size_t(length));
  const uint32_t sender = NetDatagram::ReadU32(data);
  const PeerDatagram datagram = ReadPeerDatagram(bytes);
  // The choice goes by duration rather than by kind, so that a refused voice datagram still
  // reaches ReceiveVoice and is counted there as bad.
  if (datagram.header.duration == 0)
    ReceiveSignal(sender, datagram, source);
  else
    ReceiveVoice(sender, datagram);
}

// Updates the sender's record from a keep-alive, probe or response. An unknown special value is
// logged but does not count as a sign of life, and a sender without a record changes nothing.
void VoNClient::ReceiveSignal(uint32_t sender, const PeerDatagram &datagram, const uint8_t source[NetAddressSize]) {
  const int32_t kind = datagram.special;
  if (datagram.kind == PeerDatagramKind::BadSpecial)
    LogErrorLine("%s(%d) : %s", VoicePeersSource, VoicePeersBadSpecialLine, VoiceBadSpecialText);
  {
    std::lock_guard<CriticalSection> guard(_peerLock);
    VoNPeer *peer = FindPeer(sender);
    if (peer && datagram.kind == PeerDatagramKind::Special) {
      ++peer->keepAlivesReceived;
      peer->lastReceive = NetTimeUs();
      if (kind == VoiceSpecialProbe) {
        // Makes the peer subject to the loss report in PeerTick. The response goes to the address
        // on record, not to the one the probe came from.
        peer->probedUs = true;
        SendPeerToPeerSignal(VoiceSpecialResponse, *peer);
      } else if (kind == VoiceSpecialResponse) {
        // An answer to our own probe shows that packets pass both ways, so the peer counts as
        // reached, probing ends, and the next UpdatePeers reports the new set.
        peer->exponent = LinkedExponent;
        peer->wasReached = peer->reached = true;
        _topologyChanged = true;
      }
    }
    if (peer && peer->reached) {
      // For a reached peer the datagram's source is compared with the record after every special
      // packet. A difference is recorded in any case, but only a new port at the same IP is
      // adopted; another IP leaves the record as it is.
      const uint32_t newIp = VoicePeersIp(source), oldIp = VoicePeersIp(peer->address);
      const uint16_t newPort = Platform::SocketAddressPort(source), oldPort = Platform::SocketAddressPort(peer->address);
      if (newIp != oldIp || newPort != oldPort) {
        NetTransport::RecordAddressChange(int32_t(sender), newIp, newPort, oldIp, oldPort);
        if (newIp == oldIp) {
          // The port bytes of the socket address, kept in network order.
          std::memcpy(peer->address + 2, source + 2, 2);
          // Stores the port's two network-order bytes low byte first, so this is not the plain
          // port number: port 5000 has bytes 0x13 and 0x88 and is stored as 0x8813.
          _portChanges.push_back({sender, uint16_t(source[2] | source[3] << 8)});
        }
      }
    }
  }
  if (kind == VoiceSpecialKeepAlive)
    LogDebugLine("VoNLog, peerToPeerReceive: got keepAlive from %d", int(sender));
  else if (kind == VoiceSpecialProbe)
    LogDebugLine("VoNLog, peerToPeerReceive: got probe from %d", int(sender));
  else if (kind == VoiceSpecialResponse)
    LogDebugLine("VoNLog, peerToPeerReceive: got response to probe from %d", int(sender));
}

// Plays the packet, forwards it, or both, as the relay list says. If the list names this client
// with channel 0x41 and player 9 with 0x80, the replayer gets the packet with channel byte 0x41
// and player 9 a copy with 0x80.
void VoNClient::ReceiveVoice(uint32_t sender, const PeerDatagram &datagram) {
  // Copied because the channel byte is rewritten for each player served, while the datagram only
  // views the received bytes.
  std::vector<uint8_t> packet(datagram.packet.begin(), datagram.packet.end());
  // An empty list means the packet is for this client alone, with the channel from the header.
  bool forMe = datagram.relays.empty();
  uint8_t channel = packet.empty() ? 0 : packet[4];
  {
    std::lock_guard<CriticalSection> guard(_peerLock);
    // Only the session's players are heard and relayed for.
    VoNPeer *from = FindPeer(sender);
    if (!from) return;
    if (datagram.kind != PeerDatagramKind::Voice) {
      // A relay list or payload beyond the datagram's bytes.
      ++from->voiceReceived;
      ++from->badReceived;
      return;
    }
    for (const RelayEntry &entry : datagram.relays) {
      if (IsEmptyVoice(entry.channel)) NetTransport::RecordEmptyRelay(int32_t(sender), int32_t(entry.playerId));
      if (entry.playerId == _myId) {
        forMe = true;
        channel = entry.channel;
        continue;
      }
      VoNPeer *peer = FindPeer(entry.playerId);
      if (!peer) continue;
      // These players can be served from here, directly or through a tunnel. They get an empty
      // relay list and their own channel in the header, so they take the packet as their own and
      // send it no further.
      if (peer->reached || entry.playerId == HostPlayerId || _isHost) {
        packet[4] = entry.channel;
        SendPeerToPeerMessageCheckServer(entry.playerId, peer->address, packet, int32_t(VoicePacketHeaderSize), {});
      } else {
        // A player who cannot be reached from here is passed to the host with a list of that one
        // entry, from which the host learns where the packet must go.
        NetTransport::RecordRelay(int32_t(sender), int32_t(entry.playerId));
        if (VoNPeer *host = FindPeer(HostPlayerId)) {
          const RelayEntry onward[1] = {entry};
          SendPeerToPeerMessageCheckServer(HostPlayerId, host->address, packet, int32_t(VoicePacketHeaderSize),
                                           onward);
        }
      }
    }
    // A packet that was only relayed is not counted as received voice.
    if (!forMe) return;
    ++FindPeer(sender)->voiceReceived;
  }
  // From here on the peer lock is released; the message takes the bytes from the local copy.
  NetMessagePool *pool = GlobalMessagePool();
  if (!pool) return;
  Ref<NetMessage> message = pool->NewMessage(int(packet.size()));
  if (!message || size_t(message->GetDataCapacity()) < packet.size()) return;
  // Forwarding may have left another player's channel in this byte, so the one meant for this
  // client is put back.
  packet[4] = channel;
  message->SetData(packet.data(), int(packet.size()));
  NoteReceivedVoiceChannel(channel);
  // A sender without a replayer is not heard, and the message is dropped.
  if (Ref<VoNReplayer> replayer = GetReplayer(sender)) replayer->AddPacket(message);
}

// Routes one packet to its targets in rounds. Each round picks the clique that covers the most
// targets still pending and sends to them directly or through one member; whatever no clique can
// serve goes to the host.
void VoNClient::SendVoice(const VoNSendQueueElement &element) {
  const std::vector<VoNTarget> &targets = element.targets;
  // Target indexes are held in 16 bits below, so the limit on queued targets has to stay within
  // that range.
  if (targets.size() > MaxQueuedTargets || element.data.size() < VoicePacketHeaderSize) return;
  for (const VoNTarget &target : targets)
    if (IsEmptyVoice(target.channel)) {
      NoteSentVoiceChannel(target.channel);
      // One empty channel is enough to note the problem, so it is recorded at most once per
      // packet.
      break;
    }
  const std::span<const uint8_t> packet(element.data);
  const uint8_t packetChannel = element.data[4];
  std::vector<bool> pending(targets.size(), true);
  std::vector<RelayEntry> list;
  std::vector<size_t> index;
  // Moves the pending targets of indexes (in target order) into the list.
  auto take = [&](const std::vector<uint16_t> &indexes) {
    list.clear();
    index.clear();
    for (uint16_t t : indexes)
      if (pending[t]) {
        // Clearing the mark makes sure that a target in several cliques is sent the packet by one
        // route only.
        pending[t] = false;
        // Joins the target's bits with those of the packet's own channel byte: 0x40 and 0x05 give
        // 0x45.
        list.push_back({targets[t].playerId, uint8_t(targets[t].channel | packetChannel)});
        index.push_back(t);
      }
  };

  std::lock_guard<CriticalSection> guard(_mainLock);
  const std::vector<std::vector<int32_t>> &cliques = _cliques.Cliques();
  // Each clique's targets (indexes in target order) and whether it holds
  // this client, found once for all rounds.
  std::vector<std::pair<uint32_t, uint16_t>> byId(targets.size());
  for (size_t t = 0; t < targets.size(); ++t) byId[t] = {targets[t].playerId, uint16_t(t)};
  // Sorted by player id and then by index, so that targets sharing an id stand together for the
  // search below.
  std::sort(byId.begin(), byId.end());
  std::vector<std::vector<uint16_t>> held(cliques.size());
  std::vector<bool> holdsMe(cliques.size(), false);
  for (size_t c = 0; c < cliques.size(); ++c) {
    for (int32_t member : cliques[c]) {
      if (uint32_t(member) == _myId) holdsMe[c] = true;
      // Index 0 makes this the smallest possible pair for the id, so the search lands on its first
      // target and the loop collects the rest.
      auto at = std::lower_bound(byId.begin(), byId.end(), std::make_pair(uint32_t(member), uint16_t(0)));
      for (; at != byId.end() && at->first == uint32_t(member); ++at) held[c].push_back(at->second);
    }
    // Restores target order and drops the repeats that come from a member listed twice in a
    // clique, which would otherwise be counted twice in the score.
    std::sort(held[c].begin(), held[c].end());
    held[c].erase(std::unique(held[c].begin(), held[c].end()), held[c].end());
  }
  // Each round clears at least one pending target of the chosen clique, so the loop ends.
  for (;;) {
    int64_t best = 0;
    size_t chosen = 0;
    int32_t chosenRelay = 0;
    for (size_t c = 0; c < cliques.size(); ++c) {
      int64_t covered = 0;
      for (uint16_t t : held[c]) covered += pending[t] ? 1 : 0;
      if (covered == 0) continue;
      // Stays at -1 when no member can be reached. The clique then cannot be chosen, and its
      // targets are left for other cliques or the host.
      int64_t score = -1;
      int32_t relay = 0;
      if (holdsMe[c]) {
        relay = int32_t(_myId);
        // Favours cliques this client belongs to, so that it sends by itself where it can: one
        // covering 2 targets scores 1002 and beats a foreign one covering 40.
        score = covered + 1000;
      } else {
        // The first member that can be reached becomes the relay; the others are not compared.
        for (int32_t member : cliques[c]) {
          const VoNPeer *peer = member < 0 ? nullptr : FindPeer(uint32_t(member));
          if (peer && (peer->reached || peer->playerId == HostPlayerId || _isHost)) {
            relay = member;
            score = covered;
            break;
          }
        }
      }
      // A tie keeps the earlier clique, because only a higher score replaces the choice.
      if (score > best) {
        best = score;
        chosen = c;
        chosenRelay = relay;
      }
    }
    if (best <= 0) break;
    take(held[chosen]);
    if (uint32_t(chosenRelay) == _myId) {
      const size_t j = list.size();
      // Splits j targets into about g lists of h, rounded up. With 20 targets g is 6 and h is 4,
      // giving five lists; with 100 both are 10. Up to 6 targets give lists of one, so each is
      // sent to directly.
      const size_t g = j <= VoicePeersFanOutLimit ? VoicePeersFanOut : size_t(std::lround(std::sqrt(double(j))));
      const size_t h = std::max<size_t>(1, (j + g - 1) / g);
      for (size_t first = 0; first < j; first += h) {
        const size_t size = std::min(h, j - first);
        // The first player of each list receives the datagram and relays it to the rest. Its own
        // entry stays in the list, since that is how ReceiveVoice learns that the packet is also
        // for it.
        SendPeerToPeerMessageCheckServer(list[first].playerId, targets[index[first]].address, packet,
                                         element.headerLength,
                                         std::span<const RelayEntry>(list.data() + first, size));
      }
    } else {
      const VoNPeer *relay = FindPeer(uint32_t(chosenRelay));
      // The relay gets the whole list in one datagram. If it is a target too, its own entry is
      // among them; if not, it only forwards.
      SendPeerToPeerMessageCheckServer(uint32_t(chosenRelay), relay->address, packet, element.headerLength, list);
    }
  }
  // Offering every index makes take pick just the targets that are still pending.
  std::vector<uint16_t> all(targets.size());
  for (size_t t = 0; t < targets.size(); ++t) all[t] = uint16_t(t);
  take(all);
  if (list.empty()) return;
  // The host gets one datagram with all the remaining entries. Without a host record nothing is
  // sent for them.
  if (const VoNPeer *host = FindPeer(HostPlayerId))
    SendPeerToPeerMessageCheckServer(HostPlayerId, host->address, packet, element.headerLength, list);
}

// Sends directly when the target is reached and the address is not zero. Otherwise the same
// datagram travels in a Tunnel control message, which is possible only towards the host or from
// the host; in other cases it is dropped with a warning.
void VoNClient::SendPeerToPeerMessageCheckServer(uint32_t target, const uint8_t address[NetAddressSize],
                                                 std::span<const uint8_t> packet, int32_t headerLength,
                                                 std::span<const RelayEntry> relays) {
  const VoNPeer *peer = FindPeer(target);
  if (peer && peer->reached && VoicePeersIp(address) != 0) {
    SendPeerToPeerMessage(target, address, packet, headerLength, relays);
    return;
  }
  if (target != HostPlayerId && !_isHost) {
    LogReportLine("Warning: [VoN, SendPeerToPeerMessageCheckServer] zero IP address used to send message!");
    return;
  }
  // Sized for the full relay list; the written size is smaller when a single entry moves into the
  // header.
  std::vector<uint8_t> datagram(packet.size() + RelayEntrySize * relays.size() + 1);
  const size_t size = WritePeerDatagram(datagram, packet, relays, target);
  if (size == 0) return;
  QueueControl(target, VoNControlTunnel, datagram.data(), int32_t(size), false);
}

void VoNClient::SendPeerToPeerMessage(uint32_t target, const uint8_t address[NetAddressSize],
                                      std::span<const uint8_t> packet, int32_t headerLength,
                                      std::span<const RelayEntry> relays) {
  (void)headerLength;
  // Room for the longest queued packet, 255 relay entries of 8 bytes and the count byte. Anything
  // larger makes WritePeerDatagram answer 0, and nothing is sent or counted.
  uint8_t datagram[MaxQueuedPacket + RelayEntrySize * MaxRelayEntries + 1];
  const size_t size = WritePeerDatagram(datagram, packet, relays, target);
  if (size == 0 || !_peerChannel) return;
  _peerChannel->SendMessage(address, datagram, int(size), uint32_t(VoicePacketHeaderSize));
  CountVoiceSent(uint32_t(size));
  // The bytes are added to the client's own channel only when the voice system holds no server.
  if (!(_system && _system->GetServer()))
    if (Ref<NetChannel> channel = GetChannel()) channel->CountSentBytes(uint32_t(size));
}

// Builds a one-line state of the peer for display, under the peer lock so that its numbers belong
// together.
std::string VoNClient::GetPeerStateText(uint32_t playerId) {
  std::lock_guard<CriticalSection> guard(_peerLock);
  const VoNPeer *peer = FindPeer(playerId);
  if (!peer) return "Target not found!";
  const uint64_t now = NetTimeUs();
  const uint32_t ip = VoicePeersIp(peer->address);
  char address[32];
  std::snprintf(address, sizeof address, "%d.%d.%d.%d:%d", int(ip & 0xFF), int(ip >> 8 & 0xFF),
                int(ip >> 16 & 0xFF), int(ip >> 24), int(Platform::SocketAddressPort(peer->address)));
  // Shown as the channel when the player has no replayer.
  int32_t replayChannel = -5;
  bool flagB = false, flagA = false;
  if (Ref<VoNReplayer> replayer = GetReplayer(playerId)) replayer->GetChannelState(replayChannel, flagB, flagA);
  char replay[48];
  std::snprintf(replay, sizeof replay, " Repl(%d,%d,%d)", int(replayChannel), int(flagB), int(flagA));
  // Stays empty unless the player is among the current targets.
  char say[48] = "";
  for (const VoNTarget &target : _targets)
    if (target.playerId == playerId) {
      std::snprintf(say, sizeof say, " SAY(%d,%d,%d)", int(_channelByte.load()), (target.channel & VoiceFlagB) ? 1 : 0,
                    (target.channel & VoiceFlagA) ? 1 : 0);
      break;
    }
  // Tells a peer linked now from one that was linked earlier and one that has not been reached so
  // far.
  const char *state = peer->reached ? "P2P, " : peer->wasReached ? "wasP2P, " : "FAIL, ";
  char line[256];
  // The receive age can be negative, because PeerTick moves lastReceive ahead of now after a loss
  // report.
  std::snprintf(line, sizeof line, "%s%d KA, snd: %d sec, rcv: %d sec, (%s) snd=%d rcv=%d(%d)%s%s", state,
                int(peer->keepAlivesReceived), VoicePeersSecondsSince(now, peer->lastSend),
                VoicePeersSecondsSince(now, peer->lastReceive), address, int(peer->voiceSent),
                int(peer->voiceReceived), int(peer->badReceived), replay, say);
  return line;
}

// Writes one indented line per clique with the names joined by commas. The main lock keeps
// UpdatePeers from changing the list during the walk.
void VoNClient::WriteCliques(QOStream &out, const AutoArray<NetTransport::PlayerName> &names) {
  std::lock_guard<CriticalSection> guard(_mainLock);
  out.WriteText("Cliques:\n");
  for (const std::vector<int32_t> &clique : _cliques.Cliques()) {
    out.WriteText("  ");
    for (size_t m = 0; m < clique.size(); ++m) {
      if (m > 0) out.WriteText(",");
      out.WriteText(NetTransport::FindPlayerName(names, clique[m]).Data());
    }
    out.WriteText("\n");
  }
}
