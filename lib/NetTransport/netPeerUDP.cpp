/*
 * Runs a UDP endpoint: one socket and one listen thread that in each pass takes in up to three
 * datagrams, then sends up to three. What arrives is checked and passed to the channel registered
 * under the sender's address, to the broadcast channel, or to the foreign handler. What leaves is
 * picked from the channels, stamped and sent, with the socket reopened after a connection reset.
 * The sending half of a pass runs under _lock, which nested calls take again. Close stops the
 * loop, joins the thread and only then closes the socket.
 */
#include "lib/NetTransport/netPeerUDP.hpp"

#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/hostNames.hpp"
#include "Es/Platform/sockets.hpp"
#include "lib/NetTransport/netClock.hpp"
#include "lib/NetTransport/netPool.hpp"
#include "lib/NetTransport/netTransportSettings.hpp"
#include "lib/NetTransport/stackMeter.hpp"

namespace {

const char *const NetPeerUDPSource = "El/Network/netpeer";
constexpr int NetPeerUDPListenThreadLine = 712;

constexpr int32_t ListenSendStackSize = 0x8000;
// The stack meter's window: 30720 bytes of the 32 KB stack.
constexpr uint32_t ListenSendStackWords = 7680;
constexpr int ListenSendPriority = 2;
constexpr int ListenSendBurst = 3;
constexpr int ListenSendIdleWaitMs = 5;
// Channels tick four times per 50 ms check interval of 5 ms polls.
constexpr int ListenSendTickPeriod = 4 * 50000 / 5000;
constexpr int ListenSendSlowPeriod = 400;
constexpr int SendAttempts = 13;
constexpr int SendResult = 9;
// The stress simulation reads its file again every second.
constexpr uint64_t StressReloadPeriod = 1000000;

void PeerUDPAnyAddress(uint8_t address[NetAddressSize], uint16_t port) {
  Platform::MakeSocketAddress(address, NetBindAddress(), port);
}

} // namespace

// The port sits above the 32 address bits, so two peers on one host get separate channels: port
// 5000 with address value 0x0A000001 gives 0x13880A000001.
uint64_t ChannelKey(const uint8_t address[NetAddressSize]) {
  return (uint64_t(Platform::SocketAddressPort(address)) << 32) | Platform::SocketAddressIPv4(address);
}

// The key is worked out from the channel again when it is unregistered, so its distant address
// must not change while it is in the table.
uint64_t NetChannelByAddress::KeyOf(NetChannel *channel) {
  uint8_t address[NetAddressSize] = {};
  channel->GetDistantAddress(address);
  return ChannelKey(address);
}

bool GetLocalHostAddress(uint8_t address[NetAddressSize], uint16_t port) {
  char name[Platform::HostNameRoom] = {};
  if (!Platform::QueryHostName(name)) return false;
  name[Platform::HostNameRoom - 1] = 0;
  uint32_t ipv4 = 0;
  if (!Platform::ResolveHostIPv4(name, ipv4) && !Platform::ParseDottedIPv4(name, ipv4)) return false;
  // Fills in the IPv4 socket address by hand: family 2, then the port high byte first (5000 gives
  // 0x13, 0x88). A failed lookup has returned earlier and leaves the caller's array as it was.
  std::memset(address, 0, NetAddressSize);
  address[0] = 2;
  address[2] = uint8_t(port >> 8);
  address[3] = uint8_t(port);
  std::memcpy(address + 4, &ipv4, 4);
  return true;
}

bool GetLocalHostName(char *buffer, int size) {
  if (!buffer || size <= 0) return false;
  char name[Platform::HostNameRoom] = {};
  if (!Platform::QueryHostName(name)) return false;
  name[Platform::HostNameRoom - 1] = 0;
  std::string official;
  const std::string full = Platform::QueryOfficialHostName(name, official) ? official : std::string(name);
  std::strncpy(buffer, full.c_str(), size_t(size));
  buffer[size - 1] = 0;
  return true;
}

bool ResolveAddress(uint8_t address[NetAddressSize], const char *name, uint16_t port) {
  std::memset(address, 0, NetAddressSize);
  address[0] = 2;
  address[2] = uint8_t(port >> 8);
  address[3] = uint8_t(port);
  // A null or empty name keeps all ones, the limited broadcast address 255.255.255.255. Dotted
  // text is tried first, so it needs no name lookup.
  uint32_t ipv4 = 0xFFFFFFFFu;
  if (name && *name && !Platform::ParseDottedIPv4(name, ipv4) && !Platform::ResolveHostIPv4(name, ipv4))
    return false;
  std::memcpy(address + 4, &ipv4, 4);
  return true;
}

NetPeerUDP::NetPeerUDP(int socket, uint16_t port, NetPool *pool, ForeignDatagramHandler foreignHandler)
    : NetPeer(pool, 0), _channels(2), _foreignHandler(foreignHandler) {
  {
    std::lock_guard<CriticalSection> guard(_lock);
    _socket = socket;
    _port = port;
    _running = false;
    _reopening = false;
    _broadcastChannel.Free();
  }
  PeerChannelFactory *factory = pool ? pool->GetFactory() : nullptr;
  if (factory) {
    _broadcastChannel = factory->CreateChannel(pool, true);
    if (_broadcastChannel) {
      uint8_t everyone[NetAddressSize] = {};
      std::memset(everyone + 4, 0xFF, 4);
      _broadcastChannel->Init(this, everyone);
    }
  }
  if (socket >= 0) {
    // Set before the thread starts, as its loop ends at once on false. The thread comes last so
    // that it finds the port, socket and broadcast channel in place.
    _running = true;
    if (StartThread(&_listenThread, ListenSendStackSize, &NetPeerUDP::ListenSendEntry, this))
      SetThreadPriorityLevel(_listenThread, ListenSendPriority);
    else
      _running = false;
  }
}

NetPeerUDP::NetPeerUDP(NetPool *pool) : NetPeer(pool, 0), _channels(1) {}

NetPeerUDP::~NetPeerUDP() {
  Close();
  JoinListenThread();
  _channels.Clear();
  const int socket = _socket.exchange(-1);
  Platform::CloseSocket(socket);
}

bool NetPeerUDP::GetLocalAddress(uint8_t address[NetAddressSize]) { return GetLocalHostAddress(address, _port); }

bool NetPeerUDP::RegisterChannel(const uint8_t address[NetAddressSize], NetChannel *channel) {
  if (!channel) return false;
  std::lock_guard<CriticalSection> guard(_lock);
  // The check uses the given address, but the entry is stored under the channel's own, so the
  // channel must already have that same address. One lock covers both steps.
  if (_channels.Contains(ChannelKey(address))) return false;
  _channels.Insert(channel);
  return true;
}

void NetPeerUDP::UnregisterChannel(NetChannel *channel) {
  if (!channel) return;
  _channels.Remove(NetChannelByAddress::KeyOf(channel));
}

NetChannel *NetPeerUDP::FindChannel(const uint8_t address[NetAddressSize]) {
  return _channels.Find(ChannelKey(address)).GetRef();
}

uint32_t NetPeerUDP::GetMaxMessageData() {
  const uint32_t packet = GetNetChannelParams().maxPacketSize;
  const uint32_t headers = NetDatagram::IpUdpOverhead + NetDatagram::HeaderSize;
  return packet > headers ? packet - headers : 0;
}

bool NetPeerUDP::IsListenThread() const {
  const uint32_t id = _listenThreadId.load();
  return id != 0 && id == Platform::CurrentThreadId();
}

// Copies counted references, so that callers can run channel methods that change the table without
// upsetting the walk.
void NetPeerUDP::TableChannels(std::vector<Ref<NetChannel>> &channels) {
  channels.clear();
  int position = 0;
  for (Ref<NetChannel> c = _channels.First(position); c; c = _channels.Next(position)) channels.push_back(c);
}

void NetPeerUDP::Close() {
  std::vector<Ref<NetChannel>> channels;
  {
    std::lock_guard<CriticalSection> guard(_lock);
    _running = false;
    TableChannels(channels);
    for (const Ref<NetChannel> &c : channels) c->Close();
    _channels.Clear();
    Ref<NetChannel> broadcast = std::move(_broadcastChannel);
    if (broadcast) broadcast->Close();
  }
  if (IsListenThread()) {
    // Waiting here would wait for this very thread: its loop ends after
    // this pass and the destructor joins it.
    FailedAssertion(NetPeerUDPSource, NetPeerUDPListenThreadLine, "!IsListenThread()");
    return;
  }
  // _lock must be free here: the loop takes it in each pass, so joining under it could wait
  // forever. The socket is closed after the join, so the loop does not poll a descriptor that is
  // gone.
  JoinListenThread();
  std::lock_guard<CriticalSection> guard(_lock);
  Platform::CloseSocket(_socket.exchange(-1));
}

void NetPeerUDP::JoinListenThread() {
  if (!_listenThread.handle || _listenJoined || IsListenThread()) return;
  JoinThread(_listenThread, nullptr);
  _listenJoined = true;
}

void NetPeerUDP::CancelAllMessages() {
  std::lock_guard<CriticalSection> guard(_lock);
  std::vector<Ref<NetChannel>> channels;
  TableChannels(channels);
  for (const Ref<NetChannel> &c : channels) c->CancelAllMessages();
}

uint32_t NetPeerUDP::InitSendCensus(SendCensus *census) {
  if (census) *census = SendCensus();
  return SendCensus::MinSize;
}

int NetPeerUDP::SendDatagram(uint8_t *datagram, const uint8_t *destination) {
  std::lock_guard<CriticalSection> guard(_lock);
  if (_socket.load() < 0) return 0;
  NetDatagram::StampCrc(datagram);
  // The length comes from the datagram's own header, so that field must be filled in before the
  // call.
  return SendBytes(datagram, NetDatagram::ReadU16(datagram + NetDatagram::LengthOffset), destination);
}

int NetPeerUDP::SendBytes(const uint8_t *datagram, int length, const uint8_t *destination) {
  int socket = _socket.load();
  if (socket < 0) return 0;
  for (int attempt = 1;; ++attempt) {
    if (Platform::SendTo(socket, datagram, length, destination) >= 0) return SendResult;
    // Saved first, as the socket calls below may replace it. Only a connection reset earns another
    // try: for UDP it can report an earlier datagram that was refused, not this one.
    const uint32_t code = Platform::GetLastError();
    Platform::TakeSocketPendingError(socket);
    Platform::SetLastError(0);
    if (code != Platform::SocketErrorConnectionReset) return 0;
    // Reopening changes the descriptor, so it is read again. With a reset every time, the 13th
    // failure still reopens, then gives up.
    ReopenSocket();
    socket = _socket.load();
    if (socket < 0 || attempt >= SendAttempts) return 0;
  }
}

void NetPeerUDP::SendDueStressed() {
  if (!_stress) return;
  // Read once, so datagrams falling due during the loop wait for the next call. Their CRC was
  // stamped when they were queued, hence SendBytes and not SendDatagram.
  const uint64_t now = NetTimeUs();
  uint32_t length = 0;
  uint8_t destination[NetAddressSize];
  while (const uint8_t *due = _stress->PeekDue(now, length, destination)) {
    SendBytes(due, int(length), destination);
    _stress->Release(due);
  }
}

bool NetPeerUDP::OpenSocketOnPort(int &socket) {
  socket = Platform::OpenSocket(Platform::SocketKind::Datagram);
  if (socket < 0) return false;
  uint8_t local[NetAddressSize];
  PeerUDPAnyAddress(local, _port);
  // Without broadcast permission the socket is given up, while a failure to set the buffer size or
  // address reuse is ignored. Reuse has to be set before the bind.
  if (!Platform::SetSocketBroadcast(socket, true)) {
    Platform::CloseSocket(socket);
    socket = -1;
    return false;
  }
  Platform::SetSocketReceiveBuffer(socket, int(GetNetChannelParams().receiveBufferSize));
  Platform::SetSocketReuseAddress(socket, true);
  if (!Platform::BindSocket(socket, local)) {
    Platform::CloseSocket(socket);
    socket = -1;
    return false;
  }
  return true;
}

void NetPeerUDP::ReopenSocket() {
  std::lock_guard<CriticalSection> guard(_lock);
  if (_socket.load() < 0) return;
  _reopening = true;
  Platform::CloseSocket(_socket.exchange(-1));
  int socket = -1;
  // On failure socket is -1: sends then return 0, the listen loop sleeps between passes, and later
  // calls here return at the top without another try.
  OpenSocketOnPort(socket);
  _socket = socket;
  _reopening = false;
}

NetPeerUDP::Delivery NetPeerUDP::DispatchReceived(const uint8_t *bytes, int count,
                                                  const uint8_t sender[NetAddressSize], bool *unhandled) {
  if (unhandled) *unhandled = false;
  const NetDatagram::Check check =
      count < 0 ? NetDatagram::Check::Foreign : NetDatagram::CheckReceived(bytes, size_t(count));
  if (check == NetDatagram::Check::BadCrc) return Delivery::Nowhere;
  if (check == NetDatagram::Check::Foreign) {
    const bool handled = _foreignHandler && _foreignHandler(bytes, count, sender);
    if (unhandled) *unhandled = !handled;
    return _foreignHandler ? Delivery::Foreign : Delivery::Nowhere;
  }
  Ref<NetChannel> channel;
  Delivery delivery = Delivery::Channel;
  {
    std::lock_guard<CriticalSection> guard(_lock);
    OnDatagram(bytes, sender);
    channel = _channels.Find(ChannelKey(sender));
    const uint16_t flags = NetDatagram::ReadU16(bytes + NetDatagram::FlagsOffset);
    // Unknown senders fall to the broadcast channel: with only port 5000 of a host registered, a
    // datagram from its port 5001 goes there, as does control traffic from a registered one.
    if ((flags & MSG_TO_CONTROL) || !channel) {
      channel = _broadcastChannel;
      delivery = Delivery::Broadcast;
    }
  }
  if (!channel) return Delivery::Nowhere;
  // Runs after the lock above is released; the Ref taken under it keeps the channel alive if it is
  // unregistered meanwhile.
  channel->ProcessDatagram(bytes, sender);
  return delivery;
}

void NetPeerUDP::ReceiveFailed(uint32_t code) {
  const int socket = _socket.load();
  if (socket >= 0) {
    // Taken even when a code was given, to clear it from the socket. The loop passes 0 for an
    // unhandled foreign datagram, and then the pending error decides.
    const uint32_t pending = Platform::TakeSocketPendingError(socket);
    if (code == 0) code = pending;
  }
  Platform::SetLastError(0);
  if (code == Platform::SocketErrorConnectionReset) ReopenSocket();
}

int32_t NetPeerUDP::ListenSendEntry(void *peer) {
  static_cast<NetPeerUDP *>(peer)->ListenSend();
  return 0;
}

// Runs with _lock held by the listen loop; the reference parameters carry the loop's state from
// pass to pass. The broadcast channel is asked first, so the others get a turn only when it has
// nothing ready.
void NetPeerUDP::SendPhase(bool &pollWithoutWait, uint32_t &idleMs, uint64_t &burst, int &roundRobin,
                           SendCensus *&census) {
  std::vector<Ref<NetChannel>> channels;
  SendDueStressed();
  for (int sent = 0; sent < ListenSendBurst;) {
    if (!census) census = new (std::nothrow) SendCensus();
    TableChannels(channels);
    Ref<NetChannel> broadcast = _broadcastChannel;
    if (census) {
      // Counted afresh for each message, since the send before may have changed the queues.
      InitSendCensus(census);
      for (const Ref<NetChannel> &c : channels) c->CountQueued(census);
      if (broadcast) broadcast->CountQueued(census);
    }
    Ref<NetChannel> chosen;
    if (broadcast && broadcast->PrepareToSend(census)) {
      chosen = broadcast;
    } else {
      // The search resumes from the channel served last and moves roundRobin only on success;
      // Used() limits it to one lap.
      int position = roundRobin;
      for (uint32_t n = _channels.Used(); n > 0 && !chosen; --n) {
        Ref<NetChannel> c = _channels.NextRoundRobin(position);
        if (!c) break;
        if (c->PrepareToSend(census)) {
          chosen = c;
          roundRobin = position;
        }
      }
    }
    Ref<NetMessage> message = chosen ? chosen->GetPrepared() : nullptr;
    if (!message) {
      pollWithoutWait = false;
      return;
    }
    uint8_t destination[NetAddressSize] = {};
    if (chosen->IsBroadcast())
      message->GetAddress(destination);
    else
      chosen->GetDistantAddress(destination);
    // After a wait a new burst begins: the channel is given 0 and answers the burst value, which
    // later messages sent without a wait in between pass on.
    if (idleMs != 0)
      burst = chosen->StampDeparture(0);
    else
      chosen->StampDeparture(burst);
    idleMs = 0;
    // The channel stays locked until the message has its new state, so that sending and marking
    // are one step to others who take this lock.
    chosen->Lock();
    int result = 0;
    if (_stress && _socket.load() >= 0) {
      // The simulation holds or drops the datagram; to the channel it is
      // sent.
      uint8_t *datagram = message->GetHeader();
      NetDatagram::StampCrc(datagram);
      _stress->Enqueue(datagram, NetDatagram::ReadU16(datagram + NetDatagram::LengthOffset), destination,
                       NetTimeUs());
      result = SendResult;
    } else {
      result = SendDatagram(message->GetHeader(), destination);
    }
    if (result == 0)
      message->SetState(NetMessageFailed);
    else
      message->SetState(message->GetState() == NetMessageNumbered ? NetMessageSent : NetMessageResent);
    chosen->Unlock();
    chosen->AfterSend();
    pollWithoutWait = true;
    ++sent;
  }
}

void NetPeerUDP::ListenSend() {
  StackMeter meter(ListenSendStackWords);
  meter.Lay();
  // Stored before the first pass, so that a Close called from a channel on this thread is
  // recognised and does not join itself.
  _listenThreadId = Platform::CurrentThreadId();
  if (GetNetTransportSettings().stress) {
    std::lock_guard<CriticalSection> guard(_lock);
    _stress = new NetStress(StressReloadPeriod, _port, NetTimeUs());
  }
  bool pollWithoutWait = true;
  uint32_t idleMs = 1;
  uint64_t burst = 0;
  int roundRobin = -1;
  int tick = ListenSendTickPeriod;
  int slow = ListenSendSlowPeriod;
  SendCensus *census = nullptr;
  std::vector<Ref<NetChannel>> channels;
  while (_running.load()) {
    int timeoutMs = pollWithoutWait ? 0 : ListenSendIdleWaitMs;
    for (int taken = 0; taken < ListenSendBurst; ++taken) {
      const int socket = _socket.load();
      if (socket < 0) {
        // No socket after a failed re-open: wait as an idle pass does.
        ThreadSleep(ListenSendIdleWaitMs);
        idleMs += ListenSendIdleWaitMs;
        break;
      }
      if (Platform::PollSocket(socket, Platform::SocketReadable, timeoutMs) <= 0) {
        // Only time spent waiting counts as idle. After a send the poll waits 0 ms and a miss
        // leaves idleMs 0, so the burst goes on; after an empty send phase a 5 ms miss makes it
        // non-zero and the next send opens a new burst.
        if (timeoutMs > 0)
          idleMs += uint32_t(timeoutMs);
        else
          idleMs = 0;
        break;
      }
      uint8_t buffer[NetDatagram::MaxReceived];
      uint8_t sender[NetAddressSize] = {};
      const int received = Platform::RecvFrom(socket, buffer, int(sizeof buffer), sender);
      if (received < 0) {
        ReceiveFailed(Platform::GetLastError());
      } else {
        bool unhandled = false;
        DispatchReceived(buffer, received, sender, &unhandled);
        if (unhandled) ReceiveFailed(0);
      }
      idleMs = 0;
      pollWithoutWait = true;
      timeoutMs = 0;
    }

    // Polling and receiving ran without this lock, so the 5 ms wait does not hold up other
    // threads.
    std::lock_guard<CriticalSection> guard(_lock);
    SendPhase(pollWithoutWait, idleMs, burst, roundRobin, census);
    // Passes are counted, not time: 40 falls to 0 in 40 passes, so the channels tick on each 41st,
    // about 205 ms apart when idle and sooner under traffic.
    if (tick == 0) {
      TableChannels(channels);
      for (const Ref<NetChannel> &c : channels) c->Tick();
      if (Ref<NetChannel> broadcast = _broadcastChannel) broadcast->Tick();
      if (_stress) _stress->Tick(NetTimeUs());
      tick = ListenSendTickPeriod;
    } else {
      --tick;
    }
    if (slow == 0) {
      const uint64_t now = NetTimeUs();
      TableChannels(channels);
      for (const Ref<NetChannel> &c : channels) c->KeepAlive(now);
      slow = ListenSendSlowPeriod;
    } else {
      --slow;
    }
    // Drops the counts before the next wait, so that this list does not keep unregistered channels
    // alive.
    channels.clear();
  }
  delete census;
  uint32_t used = 0;
  if (meter.Measure(used))
    LogDebugLine("StackMeter(udpListenSend,32KB): %u bytes", used);
  else
    LogDebugLine("StackMeter(udpListenSend,32KB) overflow");
}
