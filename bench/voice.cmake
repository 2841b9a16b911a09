# Encode plus decode of 10 s of test speech: OpenLPC, the Speex codec and, in
# the same run, the bare library calls on the same frames.
ct_bench(voice_codec_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/voiceCodecBench.cpp DEPS Lib_NetTransport)
# The replayer's Fill from a queue of PCM packets beside the PCM decode alone
# and a plain copy of the decoded samples.
ct_bench(voice_replayer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/voiceReplayerBench.cpp DEPS Lib_NetTransport)
# One service tick of 20 playback rings and the capture ring beside a memcpy
# of the same samples.
ct_bench(voice_rings_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/voiceRingsBench.cpp DEPS Lib_NetTransport)
# The recorder's Process of one tick with Speex beside the bare encode.
ct_bench(voice_recorder_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/voiceRecorderBench.cpp DEPS Lib_NetTransport)
# SendVoice of one packet to 100 targets over 10 cliques beside building the
# same datagrams with memcpy.
ct_bench(voice_peers_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/voicePeersBench.cpp DEPS Lib_NetTransport)
# UpdateTopology of 64 players beside the clique cover alone on the same
# matrix.
ct_bench(voice_server_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/voiceServerBench.cpp DEPS Lib_NetTransport)
