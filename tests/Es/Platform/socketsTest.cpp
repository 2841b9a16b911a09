// The socket layer's error codes and a datagram over loopback sockets.
#include <cerrno>
#include <vector>

#include <gtest/gtest.h>

#include "Es/Platform/errors.hpp"
#include "Es/Platform/sockets.hpp"

namespace {

// Connection refused and connection reset are two host errors that share one transport code, so a
// caller can't tell them apart afterwards.
TEST(Sockets, HostErrorsBecomeTheTransportsCodes) {
  struct Case {
    int err;
    uint32_t code;
  };
  for (const Case &c : {Case{ECONNREFUSED, Platform::SocketErrorConnectionReset},
                        Case{ECONNRESET, Platform::SocketErrorConnectionReset},
                        Case{EAGAIN, Platform::SocketErrorWouldBlock},
                        Case{EADDRINUSE, Platform::SocketErrorAddressInUse}, Case{EMSGSIZE, 10040u}})
    EXPECT_EQ(Platform::SocketErrorFromErrno(c.err), c.code) << c.err;
}

TEST(Sockets, DatagramOverLoopbackAndATakenPort) {
  const int a = Platform::OpenSocket(Platform::SocketKind::Datagram);
  const int b = Platform::OpenSocket(Platform::SocketKind::Datagram);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  uint8_t address[Platform::SocketAddressSize];
  // Port 0 leaves the choice of a free port to the system. GetSocketAddress then overwrites the
  // same buffer with the address actually bound, which the second bind and the send below both
  // rely on.
  Platform::MakeSocketAddress(address, 0x7F000001u, 0);
  ASSERT_TRUE(Platform::BindSocket(b, address));
  ASSERT_TRUE(Platform::GetSocketAddress(b, address));
  EXPECT_EQ(Platform::SocketAddressIPv4(address), 0x7F000001u);
  EXPECT_NE(Platform::SocketAddressPort(address), 0);

  // The failed bind leaves socket a open, so it can still send to b below.
  EXPECT_FALSE(Platform::BindSocket(a, address)) << "the port is taken";
  EXPECT_EQ(Platform::GetLastError(), Platform::SocketErrorAddressInUse);

  const std::vector<uint8_t> sent = {1, 2, 3, 4, 5};
  ASSERT_EQ(Platform::SendTo(a, sent.data(), int(sent.size()), address), 5);
  ASSERT_EQ(Platform::PollSocket(b, Platform::SocketReadable, 2000), Platform::SocketReadable);
  std::vector<uint8_t> got(3);
  uint8_t sender[Platform::SocketAddressSize];
  // The datagram holds five bytes and the buffer three. Bytes 4 and 5 are dropped with it instead
  // of waiting for another read, hence the poll that finds nothing afterwards.
  EXPECT_EQ(Platform::RecvFrom(b, got.data(), int(got.size()), sender), 3) << "cut to the buffer";
  EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(sender[0], 2);
  EXPECT_EQ(Platform::PollSocket(b, Platform::SocketReadable, 0), 0);
  Platform::CloseSocket(a);
  Platform::CloseSocket(b);
  // An invalid socket gives -1, distinct from the 0 that means nothing is ready.
  EXPECT_EQ(Platform::PollSocket(-1, Platform::SocketReadable, 0), -1);
}

} // namespace
