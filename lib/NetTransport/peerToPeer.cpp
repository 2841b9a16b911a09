/*
 * Runs a UDP channel whose receive thread polls a non-blocking socket and hands datagrams to
 * callbacks, and keeps process-wide notes of the traffic. Open stops an earlier thread, binds a
 * port and starts the new thread; callbacks are set after it, because Open clears them. The
 * channel's lock covers socket reads, sends and the callback fields but is released around the
 * callbacks, so these may send or even destroy the channel. Socket reads and channel sends feed
 * the diagnostics record, which has two locks of its own.
 */
#include "lib/NetTransport/peerToPeer.hpp"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/sockets.hpp"
#include "Es/Platform/sysSync.hpp"
#include "lib/NetTransport/netTransportSettings.hpp"

namespace {

const char *const PeerToPeerSource = "El/Network/netpeertopeer";
constexpr int PeerToPeerReceiveThreadLine = 268;
constexpr int32_t PeerToPeerStackSize = 0x10000;
constexpr int PeerToPeerPriority = 2;
constexpr int PeerToPeerBufferSize = 2048;
constexpr int PeerToPeerIdleWaitMs = 20;
// Tied to the divisor 4 in NoteSent, which turns a window's bytes into bytes per second; change
// both together.
constexpr uint32_t PeerToPeerRateWindowMs = 4000;
constexpr size_t PeerToPeerTextSize = 1024;

// receiveLock guards lastReceived alone; sendLock guards lastSent and the rate fields, so noting a
// receive does not hold up a sender.
struct PeerToPeerRecord {
  CriticalSection receiveLock;
  char lastReceived[PeerToPeerTextSize] = {};
  CriticalSection sendLock;
  char lastSent[PeerToPeerTextSize] = {};
  uint32_t windowStart = 0;
  int32_t windowBytes = 0;
  int32_t windowDatagrams = 0;
  int32_t sendingRate = 0;
};

// A function-local static is built on first use, and the language makes that safe when two threads
// arrive together.
PeerToPeerRecord &PeerToPeerState() {
  static PeerToPeerRecord record;
  return record;
}

std::atomic<PeerToPeerDiagnostics::TickSource> GPeerToPeerTick{nullptr};

// The pointer is loaded once, so a SetTickSource(nullptr) on another thread cannot slip in between
// the test and the call.
uint32_t PeerToPeerNow() {
  const PeerToPeerDiagnostics::TickSource source = GPeerToPeerTick.load();
  return source ? source() : Platform::TickCount();
}

// Copying and clearing under one lock hands each text to one reader only, and a text noted in
// between is not lost.
std::string PeerToPeerTake(CriticalSection &lock, char (&text)[PeerToPeerTextSize]) {
  std::lock_guard<CriticalSection> guard(lock);
  std::string taken(text);
  text[0] = 0;
  return taken;
}

} // namespace

// ---------------------------------------------------------------------------
// The diagnostics record

namespace PeerToPeerDiagnostics {

TickSource SetTickSource(TickSource source) { return GPeerToPeerTick.exchange(source); }

void NoteReceived(int length, const uint8_t sender[NetAddressSize]) {
  PeerToPeerRecord &r = PeerToPeerState();
  std::lock_guard<CriticalSection> guard(r.receiveLock);
  // Bytes 4 to 7 of the address are the four IPv4 parts in printed order.
  std::snprintf(r.lastReceived, sizeof r.lastReceived, "PeerToPeer::RecvFrom %d Bytes ... %d.%d.%d.%d", length,
                sender[4], sender[5], sender[6], sender[7]);
}

void NoteSent(int length, const uint8_t destination[NetAddressSize]) {
  char text[PeerToPeerTextSize];
  std::snprintf(text, sizeof text, "PeerToPeer::SendMessage ... %d.%d.%d.%d:%d", destination[4], destination[5],
                destination[6], destination[7], int(Platform::SocketAddressPort(destination)));
  PeerToPeerRecord &r = PeerToPeerState();
  std::lock_guard<CriticalSection> guard(r.sendLock);
  std::memcpy(r.lastSent, text, sizeof text);
  const uint32_t now = PeerToPeerNow();
  // Unsigned subtraction survives the tick's wrap: start 0xFFFFFF00 and now 0x100 give 512, still
  // inside the window.
  if (now - r.windowStart < PeerToPeerRateWindowMs) {
    r.windowBytes += length;
    ++r.windowDatagrams;
  } else {
    // A window is closed by the first send after its 4000 ms, not by a timer. With 10000 bytes
    // counted, that send publishes 2500 and its own length opens the next window. Without further
    // sends the old rate stays.
    r.sendingRate = r.windowBytes / 4;
    r.windowStart = now;
    r.windowBytes = length;
    r.windowDatagrams = 1;
  }
}

std::string TakeLastReceived() {
  PeerToPeerRecord &r = PeerToPeerState();
  return PeerToPeerTake(r.receiveLock, r.lastReceived);
}

std::string TakeLastSent() {
  PeerToPeerRecord &r = PeerToPeerState();
  return PeerToPeerTake(r.sendLock, r.lastSent);
}

int32_t SendingRate() {
  PeerToPeerRecord &r = PeerToPeerState();
  std::lock_guard<CriticalSection> guard(r.sendLock);
  return r.sendingRate;
}

// The locks are taken one after the other, never nested. The tick source is left as set.
void Reset() {
  PeerToPeerRecord &r = PeerToPeerState();
  {
    std::lock_guard<CriticalSection> guard(r.receiveLock);
    r.lastReceived[0] = 0;
  }
  std::lock_guard<CriticalSection> guard(r.sendLock);
  r.lastSent[0] = 0;
  r.windowStart = 0;
  r.windowBytes = r.windowDatagrams = r.sendingRate = 0;
}

} // namespace PeerToPeerDiagnostics

// ---------------------------------------------------------------------------
// PeerSocket

bool PeerSocket::Create(int type, int protocol) {
  // Comes before the type check, so a refused type also leaves the holder empty.
  Close();
  if (type != StreamType && type != DatagramType) {
    Platform::SetLastError(10044);
    return false;
  }
  (void)protocol;
  _socket = Platform::OpenSocket(type == StreamType ? Platform::SocketKind::Stream : Platform::SocketKind::Datagram);
  return IsValid();
}

bool PeerSocket::CreateKind(int kind) { return kind == 1 ? Create(StreamType, 6) : Create(DatagramType, 17); }

int PeerSocket::Close() {
  if (!IsValid()) return 0;
  Platform::CloseSocket(_socket);
  // Back to -1, so a second Close, such as the destructor's, does nothing.
  _socket = -1;
  return 0;
}

int PeerSocket::Accept(uint8_t address[NetAddressSize]) { return Platform::AcceptSocket(_socket, address); }
bool PeerSocket::Bind(const uint8_t address[NetAddressSize]) { return Platform::BindSocket(_socket, address); }
bool PeerSocket::Connect(const uint8_t address[NetAddressSize]) { return Platform::ConnectSocket(_socket, address); }
bool PeerSocket::GetSockName(uint8_t address[NetAddressSize]) { return Platform::GetSocketAddress(_socket, address); }
bool PeerSocket::GetSockOpt(int option, int &value) { return Platform::GetSocketOption(_socket, option, value); }
bool PeerSocket::SetSockOpt(int option, int value) { return Platform::SetSocketOption(_socket, option, value); }
bool PeerSocket::Listen(int backlog) { return Platform::ListenSocket(_socket, backlog); }
int PeerSocket::Recv(void *buffer, int size) { return Platform::Recv(_socket, buffer, size); }
int PeerSocket::Send(const void *data, int length) { return Platform::Send(_socket, data, length); }
bool PeerSocket::Shutdown(int how) { return Platform::ShutdownSocket(_socket, how); }

int PeerSocket::SendTo(const void *data, int length, const uint8_t address[NetAddressSize]) {
  return Platform::SendTo(_socket, data, length, address);
}

bool PeerSocket::IoCtl(uint32_t command, uint32_t argument) {
  if (command != NonBlockingCommand) {
    Platform::SetLastError(10045);
    return false;
  }
  return Platform::SetSocketNonBlocking(_socket, argument != 0);
}

int PeerSocket::RecvFrom(void *buffer, int size, uint8_t sender[NetAddressSize]) {
  uint8_t from[NetAddressSize] = {};
  const int n = Platform::RecvFrom(_socket, buffer, size, from);
  // A result of 0 is an empty datagram and is noted too; a negative one leaves the last text
  // alone.
  if (n >= 0) PeerToPeerDiagnostics::NoteReceived(n, from);
  if (sender) std::memcpy(sender, from, NetAddressSize);
  return n;
}

int PeerSocket::Poll(bool *readable, bool *writable, bool *error) {
  int count = 0;
  const struct {
    bool *out;
    int state;
  } asked[] = {{readable, Platform::SocketReadable}, {writable, Platform::SocketWritable},
               {error, Platform::SocketFailed}};
  // Null pointers are skipped and not counted. Asking for readable and writable when only writable
  // holds gives false, true and a count of 1; a failed poll reads as false.
  for (const auto &a : asked) {
    if (!a.out) continue;
    const int found = Platform::PollSocket(_socket, a.state, 0);
    *a.out = found > 0 && (found & a.state) != 0;
    count += *a.out ? 1 : 0;
  }
  return count;
}

// ---------------------------------------------------------------------------
// PcPeerToPeerChannel

PcPeerToPeerChannel::~PcPeerToPeerChannel() {
  if (IsReceiveThread()) {
    // Called from the receive or idle function: waiting here would wait
    // for this very thread. It ends after its pass, touching nothing more.
    _shared->destroyed = true;
    _stop = true;
    FailedAssertion(PeerToPeerSource, PeerToPeerReceiveThreadLine, "!IsReceiveThread()");
  } else {
    // Must come before _lock is taken: the receive thread takes that lock on each pass, so joining
    // while holding it could wait forever.
    StopReceiveThread();
  }
  std::lock_guard<CriticalSection> guard(_lock);
  _receiveFunction = nullptr;
  _idleFunction = nullptr;
  _socket.Close();
}

// Id 0 means no thread is known, so the answer is then false.
bool PcPeerToPeerChannel::IsReceiveThread() const {
  const uint32_t id = _receiveThreadId.load();
  return id != 0 && id == Platform::CurrentThreadId();
}

// Must run on another thread than the receive thread, which cannot join itself. _stop is set
// before the join, or the loop would not end.
void PcPeerToPeerChannel::StopReceiveThread() {
  if (!_threadRunning) return;
  _stop = true;
  JoinThread(_receiveThread, nullptr);
  _threadRunning = false;
  _receiveThreadId = 0;
}

bool PcPeerToPeerChannel::Open(uint16_t port) {
  // A thread of an earlier open would go on reading the socket made here.
  StopReceiveThread();
  std::lock_guard<CriticalSection> guard(_lock);
  if (!_socket.CreateKind(2)) {
    LogDebugLine("Peer to peer socket open failed, code=%d", int(Platform::GetLastError()));
    return false;
  }
  const uint32_t bindAddress = NetBindAddress();
  uint32_t bound = 0;
  bool done = false;
  for (int i = 0; i < BindTries && !done; ++i) {
    // The sum is made in 32 bits so that passing the last port shows instead of wrapping: port
    // 65530 gives 65542 on the second try and the search ends. Port 2302 tries 2302, 2314 and so
    // on up to 2470.
    const uint32_t candidate = uint32_t(port) + uint32_t(PortStep * i);
    if (candidate > 0xFFFF) break;
    uint8_t local[NetAddressSize];
    Platform::MakeSocketAddress(local, bindAddress, uint16_t(candidate));
    if (_socket.Bind(local)) {
      bound = candidate;
      done = true;
    }
  }
  if (!done) {
    LogDebugLine("Peer to peer socket bind failed, code=%d", int(Platform::GetLastError()));
    return false;
  }
  // ReceiveLoop reads with _lock held, so a blocking read would stall SendMessage and the callback
  // setters.
  if (!_socket.IoCtl(PeerSocket::NonBlockingCommand, 1))
    LogDebugLine("Peer to peer socket ioCtl failed, code=%d", int(Platform::GetLastError()));
  _port = uint16_t(bound);
  _receiveFunction = nullptr;
  _idleFunction = nullptr;
  _stop = false;
  // A fresh flag for each thread, held by both sides so that it outlives the channel.
  _shared = std::make_shared<ReceiveShared>();
  auto *start = new (std::nothrow) ReceiveStart{this, _shared};
  if (start && StartThread(&_receiveThread, PeerToPeerStackSize, &PcPeerToPeerChannel::ReceiveEntry, start)) {
    _threadRunning = true;
    SetThreadPriorityLevel(_receiveThread, PeerToPeerPriority);
  } else {
    // A started thread owns the start record and deletes it; here none took it over.
    delete start;
  }
  return true;
}

// Function and value change under one lock, so the loop never pairs a new function with an old
// value. A pass that has already copied them may still make one call with the old pair.
void PcPeerToPeerChannel::SetReceiveCallback(ReceiveFunction function, uintptr_t userValue) {
  std::lock_guard<CriticalSection> guard(_lock);
  _receiveFunction = function;
  _userValue = userValue;
}

// The idle function gets the user value given to SetReceiveCallback.
void PcPeerToPeerChannel::SetIdleCallback(IdleFunction function) {
  std::lock_guard<CriticalSection> guard(_lock);
  _idleFunction = function;
}

void PcPeerToPeerChannel::SendMessage(const uint8_t destination[NetAddressSize], const void *data, int length,
                                      uint32_t) {
  std::lock_guard<CriticalSection> guard(_lock);
  _socket.SendTo(data, length, destination);
  PeerToPeerDiagnostics::NoteSent(length, destination);
}

int32_t PcPeerToPeerChannel::ReceiveEntry(void *start) {
  ReceiveStart *s = static_cast<ReceiveStart *>(start);
  PcPeerToPeerChannel *channel = s->channel;
  // The thread's own reference keeps the flag readable after a callback has destroyed the channel.
  const std::shared_ptr<ReceiveShared> shared = s->shared;
  delete s;
  channel->ReceiveLoop(shared);
  return 0;
}

void PcPeerToPeerChannel::ReceiveLoop(const std::shared_ptr<ReceiveShared> &shared) {
  _receiveThreadId = Platform::CurrentThreadId();
  while (!_stop.load()) {
    uint8_t buffer[PeerToPeerBufferSize];
    uint8_t sender[NetAddressSize] = {};
    int received = 0;
    int socket = -1;
    ReceiveFunction receive = nullptr;
    IdleFunction idle = nullptr;
    uintptr_t user = 0;
    {
      // Everything the pass needs is copied here, so the callbacks run without the lock.
      std::lock_guard<CriticalSection> guard(_lock);
      received = _socket.RecvFrom(buffer, int(sizeof buffer), sender);
      socket = _socket.Handle();
      receive = _receiveFunction;
      idle = _idleFunction;
      user = _userValue;
    }
    // Empty datagrams land here with failures and are not handed over. The wait is outside the
    // lock, and the sleep keeps a failing poll from spinning.
    if (received <= 0) {
      // Nothing waiting: wait for the next datagram, at most a pass's time.
      if (Platform::PollSocket(socket, Platform::SocketReadable, PeerToPeerIdleWaitMs) < 0)
        Platform::Sleep(PeerToPeerIdleWaitMs);
    } else if (receive) {
      // May destroy the channel, so the flag is read through the local pointer before any member,
      // _stop included, is touched again.
      receive(buffer, received, sender, user);
      if (shared->destroyed.load()) return;
    }
    // Runs after a handled datagram as well as after a quiet wait.
    if (idle) {
      idle(user);
      if (shared->destroyed.load()) return;
    }
  }
}
