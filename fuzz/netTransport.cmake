# The network transport: received datagrams through the receive checks, a
# pooled message and the extended acknowledgement reader.
ct_fuzz(net_datagram SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/netDatagramFuzz.cpp DEPS Lib_NetTransport)
# Datagrams from a distant side through one open channel, between ticks,
# sends and clock steps; the quiet frame of the shared harness takes the
# channel's assertion lines.
ct_fuzz(net_channel SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/netChannelFuzz.cpp DEPS Lib Lib_NetTransport)
