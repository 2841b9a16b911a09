/*
 * Wraps the host's socket calls for IPv4, turning 16-byte addresses into sockaddr_in and back, and
 * errno into the transport's codes. In the calls on an open socket a failure usually passes
 * through FailSocketCall, which sets the thread's last error before the method answers false or
 * -1. A stream server opens, binds, listens and accepts, a client opens and connects, and both
 * then use Send and Recv. Datagrams leave through SendTo, which looks up one process-wide
 * replaceable call before it falls back on the host.
 */
#include "Es/Platform/sockets.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "Es/Platform/errors.hpp"

namespace Platform {

namespace {

// Null selects HostSendTo. It is atomic because a test may swap it while other threads send.
std::atomic<SendToCall> GSocketSendToCall{nullptr};

// Must directly follow the failed host call, since a later call could overwrite errno.
uint32_t FailSocketCall() {
  const uint32_t code = SocketErrorFromErrno(errno);
  SetLastError(code);
  return code;
}

bool SetIntOption(int socket, int level, int name, int value) {
  if (setsockopt(socket, level, name, &value, sizeof value) == 0) return true;
  FailSocketCall();
  return false;
}

// Port and address are in network order on both sides, so their bytes are copied without swapping.
// The family bytes of the input are not looked at.
sockaddr_in ToHostAddress(const uint8_t address[SocketAddressSize]) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  std::memcpy(&in.sin_port, address + 2, 2);
  std::memcpy(&in.sin_addr.s_addr, address + 4, 4);
  return in;
}

void FromHostAddress(const sockaddr_in &in, uint8_t address[SocketAddressSize]) {
  std::memset(address, 0, SocketAddressSize);
  // The family is stored low byte first; the memset left its high byte zero.
  address[0] = 2;
  std::memcpy(address + 2, &in.sin_port, 2);
  std::memcpy(address + 4, &in.sin_addr.s_addr, 4);
}

int HostSendTo(int socket, const void *data, int length, const uint8_t address[SocketAddressSize]) {
  const sockaddr_in to = ToHostAddress(address);
  const ssize_t sent =
      sendto(socket, data, size_t(length < 0 ? 0 : length), MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&to),
             sizeof to);
  if (sent < 0) {
    FailSocketCall();
    return -1;
  }
  return int(sent);
}

} // namespace

uint32_t SocketErrorFromErrno(int err) {
  switch (err) {
  case ECONNREFUSED:
  case ECONNRESET: return SocketErrorConnectionReset;
  case EAGAIN: return SocketErrorWouldBlock;
  case EMSGSIZE: return SocketErrorMessageSize;
  case EADDRINUSE: return SocketErrorAddressInUse;
  case EACCES: return 10013;
  case EBADF:
  case ENOTSOCK: return 10038;
  case EINVAL: return 10022;
  case EADDRNOTAVAIL: return 10049;
  case ENETUNREACH: return 10051;
  case EHOSTUNREACH: return 10065;
  case ENOBUFS:
  case ENOMEM: return 10055;
  case EMFILE:
  case ENFILE: return 10024;
  // An errno without its own case is moved up by 10000, so 32 gives 10032.
  default: return 10000u + uint32_t(err);
  }
}

int OpenSocket(SocketKind kind) {
  const int socket = ::socket(AF_INET, kind == SocketKind::Stream ? SOCK_STREAM : SOCK_DGRAM,
                              kind == SocketKind::Stream ? IPPROTO_TCP : IPPROTO_UDP);
  if (socket < 0) {
    FailSocketCall();
    return InvalidSocket;
  }
  // Keeps the socket from being inherited by a program started through exec.
  fcntl(socket, F_SETFD, FD_CLOEXEC);
  return socket;
}

void CloseSocket(int socket) {
  // Negative handles are ignored, so InvalidSocket may be passed.
  if (socket >= 0) ::close(socket);
}

bool SetSocketBroadcast(int socket, bool on) { return SetIntOption(socket, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0); }
bool SetSocketReceiveBuffer(int socket, int bytes) { return SetIntOption(socket, SOL_SOCKET, SO_RCVBUF, bytes); }
bool SetSocketReuseAddress(int socket, bool on) { return SetIntOption(socket, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0); }

bool SetSocketNonBlocking(int socket, bool on) {
  // The current flags are read first so that only O_NONBLOCK changes and the others survive.
  const int flags = fcntl(socket, F_GETFL, 0);
  if (flags < 0 || fcntl(socket, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) < 0) {
    FailSocketCall();
    return false;
  }
  return true;
}

bool BindSocket(int socket, const uint8_t address[SocketAddressSize]) {
  const sockaddr_in in = ToHostAddress(address);
  if (bind(socket, reinterpret_cast<const sockaddr *>(&in), sizeof in) == 0) return true;
  FailSocketCall();
  return false;
}

bool GetSocketAddress(int socket, uint8_t address[SocketAddressSize]) {
  sockaddr_in in{};
  socklen_t size = sizeof in;
  if (getsockname(socket, reinterpret_cast<sockaddr *>(&in), &size) != 0 || in.sin_family != AF_INET) {
    FailSocketCall();
    return false;
  }
  FromHostAddress(in, address);
  return true;
}

uint32_t TakeSocketPendingError(int socket) {
  int value = 0;
  socklen_t size = sizeof value;
  // Reading SO_ERROR clears it at the host, so a second call answers 0 unless a new error came in.
  // A getsockopt that fails also gives 0.
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &value, &size) != 0 || value == 0) return 0;
  return SocketErrorFromErrno(value);
}

int AcceptSocket(int socket, uint8_t address[SocketAddressSize]) {
  sockaddr_in from{};
  socklen_t size = sizeof from;
  const int accepted = accept(socket, reinterpret_cast<sockaddr *>(&from), &size);
  if (accepted < 0) {
    FailSocketCall();
    return InvalidSocket;
  }
  // Descriptor flags are not passed on from the listening socket, so this one is set again. On
  // Linux the same goes for non-blocking mode, which the caller must choose anew.
  fcntl(accepted, F_SETFD, FD_CLOEXEC);
  if (address) FromHostAddress(from, address);
  return accepted;
}

bool ConnectSocket(int socket, const uint8_t address[SocketAddressSize]) {
  const sockaddr_in to = ToHostAddress(address);
  if (connect(socket, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0) return true;
  FailSocketCall();
  return false;
}

bool ListenSocket(int socket, int backlog) {
  if (listen(socket, backlog) == 0) return true;
  FailSocketCall();
  return false;
}

int Recv(int socket, void *data, int length) {
  // On a stream, 0 for a positive length means the peer has finished sending; it is not an error.
  const ssize_t n = recv(socket, data, size_t(length < 0 ? 0 : length), 0);
  if (n < 0) FailSocketCall();
  return n < 0 ? -1 : int(n);
}

int Send(int socket, const void *data, int length) {
  // A stream may take fewer bytes than asked, so the caller has to send the rest itself.
  const ssize_t n = send(socket, data, size_t(length < 0 ? 0 : length), MSG_NOSIGNAL);
  if (n < 0) FailSocketCall();
  return n < 0 ? -1 : int(n);
}

bool ShutdownSocket(int socket, int how) {
  const int host = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
  if (shutdown(socket, host) == 0) return true;
  FailSocketCall();
  return false;
}

namespace {

// Maps the transport's option numbers to the host's, which differ between systems; -1 marks an
// unknown one.
int SocketOptionName(int option) {
  switch (option) {
  case 0x20: return SO_BROADCAST;
  case 0x1002: return SO_RCVBUF;
  case 0x4: return SO_REUSEADDR;
  case 0x1007: return SO_ERROR;
  default: return -1;
  }
}

} // namespace

bool GetSocketOption(int socket, int option, int &value) {
  const int name = SocketOptionName(option);
  if (name < 0) {
    // Set directly because no host call has failed here and errno would mean nothing.
    SetLastError(10042);
    return false;
  }
  // Goes through TakeSocketPendingError so that the value is a transport code, not a raw errno.
  if (name == SO_ERROR) {
    value = int(TakeSocketPendingError(socket));
    return true;
  }
  socklen_t size = sizeof value;
  if (getsockopt(socket, SOL_SOCKET, name, &value, &size) == 0) return true;
  FailSocketCall();
  return false;
}

bool SetSocketOption(int socket, int option, int value) {
  const int name = SocketOptionName(option);
  if (name < 0 || name == SO_ERROR) {
    SetLastError(10042);
    return false;
  }
  return SetIntOption(socket, SOL_SOCKET, name, value);
}

int SendTo(int socket, const void *data, int length, const uint8_t address[SocketAddressSize]) {
  // Loaded once, so the null test and the call see the same pointer even if it is replaced in
  // between.
  const SendToCall call = GSocketSendToCall.load();
  return call ? call(socket, data, length, address) : HostSendTo(socket, data, length, address);
}

int RecvFrom(int socket, void *data, int length, uint8_t sender[SocketAddressSize]) {
  sockaddr_in from{};
  socklen_t size = sizeof from;
  const ssize_t received =
      recvfrom(socket, data, size_t(length < 0 ? 0 : length), 0, reinterpret_cast<sockaddr *>(&from), &size);
  if (received < 0) {
    FailSocketCall();
    return -1;
  }
  if (sender) FromHostAddress(from, sender);
  return int(received);
}

int PollSocket(int socket, int states, int timeoutMs) {
  // poll skips negative descriptors and would just run into the time-out, so they are answered as
  // an error first.
  if (socket < 0) {
    SetLastError(10038);
    return -1;
  }
  pollfd fd{};
  fd.fd = socket;
  if (states & SocketReadable) fd.events |= POLLIN;
  if (states & SocketWritable) fd.events |= POLLOUT;
  const int result = poll(&fd, 1, timeoutMs);
  if (result < 0) {
    FailSocketCall();
    return -1;
  }
  if (result == 0) return 0;
  // poll reports a descriptor that is not open through revents, not through its result.
  if (fd.revents & POLLNVAL) {
    SetLastError(10038);
    return -1;
  }
  int found = 0;
  // A hang-up counts as readable because a receive then returns without blocking.
  if (fd.revents & (POLLIN | POLLHUP)) found |= SocketReadable;
  if (fd.revents & POLLOUT) found |= SocketWritable;
  if (fd.revents & POLLERR) found |= SocketFailed;
  // Failure is reported even when not asked for: with only writable (2) asked and hang-up plus
  // error found (1 + 4), the answer is 5 & 6 = 4.
  return found & (states | SocketFailed);
}

bool ResolveHostIPv4(const char *name, uint32_t &networkOrder) {
  if (!name) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo *answers = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &answers) != 0 || !answers) return false;
  bool found = false;
  for (const addrinfo *a = answers; a; a = a->ai_next)
    if (a->ai_family == AF_INET && a->ai_addr && a->ai_addrlen >= sizeof(sockaddr_in)) {
      networkOrder = reinterpret_cast<const sockaddr_in *>(a->ai_addr)->sin_addr.s_addr;
      found = true;
      // Leaves the loop, not the method, so that the answer list is still freed below.
      break;
    }
  freeaddrinfo(answers);
  return found;
}

bool ParseDottedIPv4(const char *text, uint32_t &networkOrder) {
  in_addr in{};
  // inet_pton takes only the full four-part decimal form; networkOrder is untouched on failure.
  if (!text || inet_pton(AF_INET, text, &in) != 1) return false;
  networkOrder = in.s_addr;
  return true;
}

// The results of ResolveHostIPv4 and ParseDottedIPv4 are in network order and must be converted
// before they come here. Port 8080 (0x1F90) is stored as 1F 90.
void MakeSocketAddress(uint8_t address[SocketAddressSize], uint32_t ipv4, uint16_t port) {
  std::memset(address, 0, SocketAddressSize);
  address[0] = 2;
  address[2] = uint8_t(port >> 8);
  address[3] = uint8_t(port);
  address[4] = uint8_t(ipv4 >> 24);
  address[5] = uint8_t(ipv4 >> 16);
  address[6] = uint8_t(ipv4 >> 8);
  address[7] = uint8_t(ipv4);
}

uint16_t SocketAddressPort(const uint8_t address[SocketAddressSize]) {
  return uint16_t((address[2] << 8) | address[3]);
}

uint32_t SocketAddressIPv4(const uint8_t address[SocketAddressSize]) {
  return (uint32_t(address[4]) << 24) | (uint32_t(address[5]) << 16) | (uint32_t(address[6]) << 8) | address[7];
}

// The former call is returned so that a test can put it back.
SendToCall SetSendToCall(SendToCall call) { return GSocketSendToCall.exchange(call); }

} // namespace Platform
