# Voice codecs: parameter blocks and coded frames that arrive from other players.
ct_fuzz(voice_decode SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/voiceDecodeFuzz.cpp DEPS Lib_NetTransport)
# Voice packets, peer-to-peer datagrams and control messages from other players.
ct_fuzz(voice_forms SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/voiceFormsFuzz.cpp DEPS Lib_NetTransport)
