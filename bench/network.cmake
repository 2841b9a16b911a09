# The network manager's calls without an endpoint beside empty virtual calls
# of the same arguments.
ct_bench(network_manager_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/networkManagerBench.cpp DEPS Lib)
# 100,000 position, orientation and float items encoded and decoded in one
# reserved buffer beside a memcpy of the same values.
ct_bench(network_item_codec_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/networkItemCodecBench.cpp DEPS Lib)
# CreateNetworkMessage of type 65 with a reference taken and dropped beside
# new and delete of a plain counted structure of the same size.
ct_bench(network_message_factory_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/networkMessageFactoryBench.cpp DEPS Lib)
# Bundles of 40 update-like messages encoded and decoded beside zlib's
# compress2 (level 1) and uncompress of the same members laid out raw.
ct_bench(network_bundle_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/networkBundleBench.cpp DEPS Lib ZLIB::ZLIB)
# The update error of a 20-item message through the format's error table
# beside a hand-written sum over a plain structure.
ct_bench(network_update_error_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/networkUpdateErrorBench.cpp DEPS Lib)
# One million LocalizedChat message objects built, filled, transferred and
# destroyed beside a plain structure of strings and raw pointers.
ct_bench(message_objects_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/messageObjectsBench.cpp DEPS Lib)
# A 20 MiB file assembled from its 45,393 segments received in order beside
# a memcpy of each segment into a buffer and one write of the buffer.
if(TARGET ct_test_support)
  ct_bench(file_segments_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/fileSegmentsBench.cpp DEPS Lib ct_test_support)
  # The CRC of a 50 MiB file read in 64 KB blocks beside zlib's crc32 over
  # the same file read the same way.
  ct_bench(file_crc_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/fileCrcBench.cpp DEPS Lib ct_test_support ZLIB::ZLIB)
endif()
# OnUpdate of an idle server with 64 player records and identities over the
# tests' recording transport, beside a walk over the 64 records.
if(TARGET ct_test_support)
  ct_bench(network_server_update_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/networkServerUpdateBench.cpp DEPS Lib ct_test_support)
endif()
# The client's object look-up by id over 6,000 records beside a plain
# linear search, and the server's chat recipients of 64 players.
if(TARGET ct_test_support)
  ct_bench(network_object_lookup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/networkObjectLookupBench.cpp DEPS Lib ct_test_support)
endif()
# OnUpdate of a client with 64 identities and no traffic over the tests'
# in-process transport pair.
if(TARGET ct_test_support)
  ct_bench(network_client_update_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/networkClientUpdateBench.cpp DEPS Lib ct_test_support)
endif()
# 100,000 position updates from 32 players through the server's message
# handler, each relayed to the 31 others' queues; copies counted.
if(TARGET ct_test_support)
  ct_bench(server_messages_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/serverMessagesBench.cpp DEPS Lib ct_test_support)
endif()
# 100,000 received Chat and PlayerUpdate messages through the client's
# OnMessage outside "BRIEFING READ".
if(TARGET ct_test_support)
  ct_bench(client_message_dispatch_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/clientMessageDispatchBench.cpp DEPS Lib ct_test_support)
endif()
# 100,000 position updates accepted from their owner, each sent to 32
# players with flush and completion; copies counted.
if(TARGET ct_test_support)
  ct_bench(server_update_bookkeeping_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/serverUpdateBookkeepingBench.cpp DEPS Lib ct_test_support)
endif()
# The client's choice of updates for 2,000 local objects (6,000 classes)
# with random errors: the candidates alone and the whole frame, beside
# std::sort of 6,000 random floats.
if(TARGET ct_test_support)
  ct_bench(client_scheduling_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/clientSchedulingBench.cpp DEPS Lib ct_test_support)
endif()
# The server's send loop for 32 players and 2,000 objects with fresh updates
# of three classes each frame, beside std::sort of 6,000 floats per player.
if(TARGET ct_test_support)
  ct_bench(server_send_loop_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/serverSendLoopBench.cpp DEPS Lib ct_test_support)
endif()
# The check of a 64 MiB cached mission file (size, then CRC-32 through a
# fixed buffer) beside the system's cksum over the same file.
if(TARGET ct_test_support)
  ct_bench(cached_mission_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cachedMissionBench.cpp DEPS Lib ct_test_support)
endif()
# One million AskForMoveVector calls in "BRIEFING READ" (gate, message
# object, transfer, queue entry), beside as many appends of a 20-byte struct
# to a std::vector.
if(TARGET ct_test_support)
  ct_bench(client_senders_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/clientSendersBench.cpp DEPS Lib ct_test_support)
endif()
# 10,000 public variables of numbers and short strings from one client to
# another: the client-side encode, decode and handler run alone, and the
# whole way through the server over the in-process transport pair.
if(TARGET ct_test_support)
  ct_bench(client_variables_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/clientVariablesBench.cpp DEPS Lib ct_test_support)
endif()
