# Voice codecs: parameter blocks and coded frames that arrive from other players.
ct_fuzz(voice_decode SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/voiceDecodeFuzz.cpp DEPS Lib_NetTransport)
# Voice packets, peer-to-peer datagrams and control messages from other players.
ct_fuzz(voice_forms SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/voiceFormsFuzz.cpp DEPS Lib_NetTransport)
# One control message from the voice server offered to a voice client.
ct_fuzz(voice_client_control SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/voiceClientControlFuzz.cpp DEPS Lib_NetTransport)
# Datagrams from other players, straight or tunnelled, offered to a voice
# client with three peer records.
ct_fuzz(voice_peer_receive SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/voicePeerReceiveFuzz.cpp DEPS Lib_NetTransport)
# Control messages from clients offered to the voice server, with topology
# updates between them.
ct_fuzz(voice_server_control SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/voiceServerControlFuzz.cpp DEPS Lib_NetTransport)
