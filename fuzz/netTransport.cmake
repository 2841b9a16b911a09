# The network transport: received datagrams through the receive checks, a
# pooled message and the extended acknowledgement reader.
ct_fuzz(net_datagram SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/netDatagramFuzz.cpp DEPS Lib_NetTransport)
# Datagrams from a distant side through one open channel, between ticks,
# sends and clock steps; the quiet frame of the shared harness takes the
# channel's assertion lines.
ct_fuzz(net_channel SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/netChannelFuzz.cpp DEPS Lib Lib_NetTransport)
# Arbitrary bytes from arbitrary senders through the UDP peer's receive
# dispatch: a channel, the broadcast channel, the foreign handler or nothing.
ct_fuzz(net_peer_dispatch SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/netPeerDispatchFuzz.cpp DEPS Lib Lib_NetTransport)
# Arbitrary bytes as the stress simulation's "netstress.txt": the stored
# settings stay within their clamps.
ct_fuzz(net_stress_file SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/netStressFileFuzz.cpp DEPS Lib Lib_NetTransport ct_test_support)
# Arbitrary bytes as the files of a recogniser set, loaded through the fake
# kit of the tests and fed with scripted kit answers.
ct_fuzz(speech_recognizer_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/speechRecognizerLoadFuzz.cpp DEPS Lib Lib_NetTransport ct_test_support)
