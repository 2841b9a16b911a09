# Encode plus decode of 10 s of test speech: OpenLPC, the Speex codec and, in
# the same run, the bare library calls on the same frames.
ct_bench(voice_codec_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/voiceCodecBench.cpp DEPS Lib_NetTransport)
