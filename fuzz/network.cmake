# The chat command lookup with arbitrary texts and lengths, and the limit
# text of arbitrary float bit patterns.
ct_fuzz(network_utilities SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/networkUtilitiesFuzz.cpp DEPS Lib)
# Received item bytes through every reader under every compression code,
# and arbitrary floats and vectors through every packer and back.
ct_fuzz(network_item_codec SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/networkItemCodecFuzz.cpp DEPS Lib)
# Item lists from the input bound to a probe data class and their defaults
# copied into a data object.
ct_fuzz(network_format_binding SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/networkFormatBindingFuzz.cpp DEPS Lib)
# Received message bytes decoded with every format of the registry, and the
# decoded message copied and sized.
ct_fuzz(network_message_decode SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/networkMessageDecodeFuzz.cpp DEPS Lib)
# Received format messages bound by a client, then received bytes decoded
# with the format that results.
ct_fuzz(network_received_formats SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/networkReceivedFormatsFuzz.cpp DEPS Lib)
# Received blocks (single messages and bundles) through the receive entry
# of a test endpoint, the delivered object messages transferred into test
# objects with object arrays of a length the input picks.
ct_fuzz(network_receive_raw SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/networkReceiveRawFuzz.cpp DEPS Lib)
# Received LocalizedChat data objects taken into message objects with an
# endpoint that answers objects of varying classes; every count taken is
# given back.
ct_fuzz(message_objects SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/messageObjectsFuzz.cpp DEPS Lib)
# A saved message under "Message" from an arbitrary archive text, loaded in
# both passes with the archive test classes registered, then saved again.
ct_fuzz(network_message_archive SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/networkMessageArchiveFuzz.cpp DEPS Lib)
# Received session and player messages decoded with their formats, taken
# into their message objects and sent back out of them.
ct_fuzz(session_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/sessionMessagesFuzz.cpp DEPS Lib)
# Received mission vote, team switch, arbitration and damage request
# messages decoded with their formats, taken into their message objects
# against an endpoint that knows each class they name, and sent back out.
ct_fuzz(vote_switch_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/voteSwitchMessagesFuzz.cpp DEPS Lib)
# Received variable and chat messages decoded with their formats, taken
# into their message objects and sent back out; the saveable variables are
# then written into a text archive.
ct_fuzz(variable_chat_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/variableChatMessagesFuzz.cpp DEPS Lib)
# Received gear exchange and pool messages decoded with their formats and
# taken into their message objects against an endpoint that knows a
# container, a unit and a flag; the magazine type bank holds no record for
# a name the magazine configuration lacks.
ct_fuzz(gear_pool_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/gearPoolMessagesFuzz.cpp DEPS Lib)
# Received pool exchange messages (a unit's gear entry, the pool's weapons
# and magazines) decoded with their formats, taken into two entries and the
# mission pool, and sent back out: each magazine stays in consecutive slots,
# the pool holds no null or typeless entry, and no bank gains a record for a
# name the configuration lacks.
ct_fuzz(pool_exchange_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/poolExchangeMessagesFuzz.cpp DEPS Lib)
# Votes, removals, finishes and checks of the server's votings with
# players joining and leaving; one vote per player and voting.
ct_fuzz(votings SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/votingsFuzz.cpp DEPS Lib)
# The host list "hosts.txt" from the input, read as the manager's start-up
# reads it; every port lies in 0 to 65535.
ct_fuzz(network_host_list SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/networkHostListFuzz.cpp DEPS Lib ct_test_support)
# Found sessions with arbitrary versions and mod texts marked by the
# manager's session update against an arbitrary own mod list.
ct_fuzz(network_session_marks SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/networkSessionMarksFuzz.cpp DEPS Lib)
# A squad page from the input checked for a fixed identity: a passing
# check's picture path lies in the session's squads folder or is empty.
ct_fuzz(squad_page SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/squadPageFuzz.cpp DEPS Lib ct_test_support)
# Received file segments (fixed and fuzzed paths, sender-made and arbitrary
# numbers) assembled in a folder of the target's own: nothing is written
# outside it, and the incomplete files stay under their bound.
ct_fuzz(file_segments SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fileSegmentsFuzz.cpp DEPS Lib ct_test_support)
# Received mission header, statistics write, file segment and mission file
# answer messages decoded with their formats, taken into their message
# objects and sent back out.
ct_fuzz(file_transfer_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fileTransferMessagesFuzz.cpp DEPS Lib)
# Received voice, speaker, mute-list, integrity, key and data signature
# messages decoded with their formats, taken into their message objects
# and sent back out; received integrity questions answered against a small
# configuration.
ct_fuzz(voice_integrity_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/voiceIntegrityMessagesFuzz.cpp DEPS Lib)
# The server's players from the input: connections with arbitrary names and
# mods, deletions, identities with squads of arbitrary names and frames; the
# names stay unique and no custom file lies outside the temporary folder.
ct_fuzz(network_server_players SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/networkServerPlayersFuzz.cpp DEPS Lib ct_test_support)
# Received custom file entries, lists, wanted lists and delete lists decoded
# with their formats, taken into their message objects and sent back out;
# the input as a wanted list of a check with three files keeps only indices
# of the list, each once.
ct_fuzz(custom_files SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/customFilesFuzz.cpp DEPS Lib ct_test_support)
# Received blocks of arbitrary bytes, single messages and bundles, through
# the client's receive callback over a client that holds the server's
# formats, during the transport's pump and directly.
ct_fuzz(network_client_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/networkClientMessagesFuzz.cpp DEPS Lib ct_test_support)
# Decoded messages of the session's own types handed to a client's message
# handler in random client states; nothing is written or deleted outside
# the session's, the players' and the missions cache folders.
ct_fuzz(client_message_dispatch SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clientMessageDispatchFuzz.cpp DEPS Lib ct_test_support)
# The client through random server states, forced and own client states,
# session ends and frames; its state stays within 0..12.
ct_fuzz(network_client_states SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/networkClientStatesFuzz.cpp DEPS Lib ct_test_support)
# Arbitrary "#" lines typed in arbitrary rights: every one is consumed and
# no network command goes out without its right.
ct_fuzz(client_chat_commands SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clientChatCommandsFuzz.cpp DEPS Lib ct_test_support)
# An arbitrary "ban.txt" read by the server's ban list load: every id is a
# run of digits, parsed without overflow, each id once.
ct_fuzz(server_ban_list SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/serverBanListFuzz.cpp DEPS Lib ct_test_support)
# Decoded messages of every type from random senders in random server and
# client states through the server's handler: no relay to the sender where
# only others are meant, no uploaded file outside the temporary folder.
ct_fuzz(server_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/serverMessagesFuzz.cpp DEPS Lib ct_test_support)
# Random integrity questions and answers, data-signature answers, players
# leaving and time jumps across the clock's wrap against the server's open
# questions and investigations: after enough time every question and
# investigation has ended and no signature ask is overdue.
ct_fuzz(server_integrity SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/serverIntegrityFuzz.cpp DEPS Lib ct_test_support)
# Random saved games through the server's SerializeMP: random item counts,
# types, missing and malformed entries; no null message is ever kept.
ct_fuzz(server_save_game SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/serverSaveGameFuzz.cpp DEPS Lib ct_test_support)
# Random sequences of update acceptances, sends, flushes, completions,
# deletions and time jumps through the server's update bookkeeping: the
# pending list and the update infos agree after every step.
ct_fuzz(server_update_bookkeeping SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/serverUpdateBookkeepingFuzz.cpp DEPS Lib ct_test_support)
# Random sequences of local objects made and destroyed, client states,
# errors of any value, send answers -1, 0 and 1, refused sends, repeated
# transport ids, completions, single updates, frames and time jumps through
# the client's update scheduling: the records' messages name their objects
# after every frame.
ct_fuzz(client_update_scheduling SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clientUpdateSchedulingFuzz.cpp DEPS Lib ct_test_support)
# Random creations, updates, deletions and owner changes with random ids,
# states and classes through the client: no id twice across its tables.
ct_fuzz(client_objects SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clientObjectsFuzz.cpp DEPS Lib ct_test_support)
# The client's reading of script values on random bytes, on type names
# under right, short, long and huge lengths, and on changed or cut archives
# of an array: no crash, no buffer sized past the input, and a failed read
# keeps the value.
ct_fuzz(client_decode_value SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clientDecodeValueFuzz.cpp DEPS Lib ct_test_support)
# Random deaths, respawn requests with delays of any value, owner changes,
# bodies and wrecks, vanishing objects, limits, states and time jumps
# through the client's respawn queue: nothing queued twice, no object of
# another machine deleted.
ct_fuzz(client_respawn SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clientRespawnFuzz.cpp DEPS Lib ct_test_support)
# Random client-state reports and role updates through the server: every
# role's player is a present player or 1.
ct_fuzz(server_client_states SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/serverClientStatesFuzz.cpp DEPS Lib ct_test_support)
# Random effect messages, objects with owners and current updates (subgroups,
# transports, turrets, other data classes), persons, units, groups and
# cameras through the server's send loop, group transfers, owner changes,
# departures and the game's end: the pending list agrees with the update
# infos, every delayed importance is finite and the candidates are in order.
ct_fuzz(server_send_loop SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/serverSendLoopFuzz.cpp DEPS Lib ct_test_support)
# A "description.ext" text through the server's mission set-up and a roles
# file through its roles loading.
ct_fuzz(server_mission SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/serverMissionFuzz.cpp DEPS Lib ct_test_support)
# A custom file list through the wanted files and the clean-up of a
# player's folder over a temporary tree.
ct_fuzz(custom_file_list SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/customFileListFuzz.cpp DEPS Lib ct_test_support)
# Random script values (nested arrays, strings, nil, untyped and multi-typed
# values, objects and groups with and without ids) written in the network
# form of variables: no crash, and either the type name leads or nothing is
# written.
ct_fuzz(client_script_value SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clientScriptValueFuzz.cpp DEPS Lib ct_test_support)
# Random selections and team switch messages (local, remote, dead and
# unknown persons, NaN positions, any flags) handed to a client: no crash,
# and a remote person keeps its player.
ct_fuzz(client_team_switch SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clientTeamSwitchFuzz.cpp DEPS Lib ct_test_support)
