# The message pool's cycle beside the allocator, and the datagram CRC beside
# zlib's own call.
find_package(ZLIB REQUIRED)
ct_bench(net_transport_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/netTransportBench.cpp DEPS Lib_NetTransport ZLIB::ZLIB)
# Throughput between two channel pools on loopback sockets at a fixed
# 2,000,000 B/s, beside plain sendto/recvfrom of the same datagrams.
ct_bench(net_peer_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/netPeerUDPBench.cpp DEPS Lib_NetTransport)
