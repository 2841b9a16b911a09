# The network transport: received datagrams through the receive checks, a
# pooled message and the extended acknowledgement reader.
ct_fuzz(net_datagram SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/netDatagramFuzz.cpp DEPS Lib_NetTransport)
