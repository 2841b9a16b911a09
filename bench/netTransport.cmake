# The message pool's cycle beside the allocator, and the datagram CRC beside
# zlib's own call.
find_package(ZLIB REQUIRED)
ct_bench(net_transport_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/netTransportBench.cpp DEPS Lib_NetTransport ZLIB::ZLIB)
