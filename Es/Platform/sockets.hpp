#pragma once
// IPv4 sockets for the network transport over the host's POSIX sockets.
// Handles are plain ints (-1 when closed); addresses are the 16-byte socket
// addresses of the transport (family 2, port and IPv4 address in network
// order, eight zero bytes). A failed call leaves its error on the thread's
// last error (Platform::GetLastError) in the codes the transport knows:
// a refused or reset connection is 10054, a call that would block 10035.
// Tests replace sendto through SetSendToCall.
#include <cstdint>

namespace Platform {

constexpr int InvalidSocket = -1;
constexpr int SocketAddressSize = 16;

constexpr uint32_t SocketErrorWouldBlock = 10035;
constexpr uint32_t SocketErrorMessageSize = 10040;
constexpr uint32_t SocketErrorAddressInUse = 10048;
constexpr uint32_t SocketErrorConnectionReset = 10054;

// The transport's code of a host errno.
uint32_t SocketErrorFromErrno(int err);

enum class SocketKind { Datagram, Stream };
// An IPv4 socket (UDP for datagrams, TCP for streams); -1 on failure.
int OpenSocket(SocketKind kind);
void CloseSocket(int socket);
bool SetSocketBroadcast(int socket, bool on);
bool SetSocketReceiveBuffer(int socket, int bytes);
bool SetSocketReuseAddress(int socket, bool on);
bool SetSocketNonBlocking(int socket, bool on);
bool BindSocket(int socket, const uint8_t address[SocketAddressSize]);
// The address the socket is bound to (its port chosen by the host when it
// was bound to port 0).
bool GetSocketAddress(int socket, uint8_t address[SocketAddressSize]);
// Reads and clears the socket's pending error; 0 when none.
uint32_t TakeSocketPendingError(int socket);

// Stream sockets: the accepted socket (-1 on failure) and its peer.
int AcceptSocket(int socket, uint8_t address[SocketAddressSize]);
bool ConnectSocket(int socket, const uint8_t address[SocketAddressSize]);
bool ListenSocket(int socket, int backlog);
// The bytes received or sent, or -1.
int Recv(int socket, void *data, int length);
int Send(int socket, const void *data, int length);
// how: 0 no more receives, 1 no more sends, 2 neither.
bool ShutdownSocket(int socket, int how);
// Integer options by their socket-layer numbers at level 0xFFFF (the
// socket level): 0x20 broadcast, 0x1002 receive buffer, 0x4 reuse address,
// 0x1007 pending error (read only). False for other options.
bool GetSocketOption(int socket, int option, int &value);
bool SetSocketOption(int socket, int option, int value);

// The bytes sent, or -1.
int SendTo(int socket, const void *data, int length, const uint8_t address[SocketAddressSize]);
// The bytes received (a longer datagram is cut to length), or -1; the
// sender's address is written when given.
int RecvFrom(int socket, void *data, int length, uint8_t sender[SocketAddressSize]);

enum SocketPollFlags : int { SocketReadable = 1, SocketWritable = 2, SocketFailed = 4 };
// Waits up to timeoutMs for one of the asked states: the states found
// (0 on time-out), or -1 when the poll itself failed.
int PollSocket(int socket, int states, int timeoutMs);

// The first IPv4 address the resolver gives for a name, in network order.
bool ResolveHostIPv4(const char *name, uint32_t &networkOrder);
// A dotted IPv4 text in network order; false when it is not one.
bool ParseDottedIPv4(const char *text, uint32_t &networkOrder);

// A 16-byte address of an IPv4 address and a port, both in host order.
void MakeSocketAddress(uint8_t address[SocketAddressSize], uint32_t ipv4, uint16_t port);
uint16_t SocketAddressPort(const uint8_t address[SocketAddressSize]);
uint32_t SocketAddressIPv4(const uint8_t address[SocketAddressSize]);

using SendToCall = int (*)(int socket, const void *data, int length, const uint8_t address[SocketAddressSize]);
// Replaces sendto (null: the host's own); answers the one before.
SendToCall SetSendToCall(SendToCall call);

} // namespace Platform
