# Fuzz targets of the AI (lib/AI).
# Subgroup archives with any keys and values (units, leader, formation,
# speed, the command stack with its machines, commands of every kind),
# loaded in both passes into a subgroup of a group with units, with every
# archive transfer of times, vectors, colours, orientations and arrays on
# the same input; the subgroup is then checked and stepped.
ct_fuzz(ai_subgroup_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/aiSubgroupLoadFuzz.cpp DEPS Lib)
# A target record and a reference to one with any keys ("idSeen" lists,
# times, side names, type names, "targetType" values), the record made and
# loaded in both passes and the reference resolved against a group's list
# and a vehicle; every record then answers each query of its interface.
ct_fuzz(ai_target_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/aiTargetLoadFuzz.cpp DEPS Lib)
# A group's saved target list with any "items", record classes,
# "targetType" values and record keys, loaded in both passes into a group;
# the list is then pruned, compacted and given 100 calls of its operations.
ct_fuzz(ai_target_list_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/aiTargetListLoadFuzz.cpp DEPS Lib)
# A group's saved target list with aggregated targets of any shape
# ("TargetGroup" with any "items", "AggrGroup" contents and reference
# forms, report times), loaded in both passes into a group with two units;
# the clusters are then regrouped and stepped 20 times.
ct_fuzz(ai_aggregated_targets_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/aiAggregatedTargetsLoadFuzz.cpp DEPS Lib)
# Saved radio channels with messages of any type and keys, whose
# references name a group with units and a target, through both loading
# passes, 200 frames of the speaking step on a recording sound back end,
# a save and the clearing of the channel.
ct_fuzz(lib_radio_channel_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libRadioChannelLoadFuzz.cpp DEPS Lib)
# Radio channel and voice configurations of any shape, with words of any
# kind said through every voice.
ct_fuzz(lib_radio_voice_config SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libRadioVoiceConfigFuzz.cpp DEPS Lib)
# The radio messages scripts make (join report, radio text) saved with any
# "wave", "ttl", "senderName" and references, in either database form,
# loaded in both passes, then prepared, queried and saved again.
ct_fuzz(lib_script_radio_messages_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libScriptRadioMessagesLoadFuzz.cpp DEPS Lib)
# A group archive of any shape (subgroups and their units, slots with any
# ids and report states, waypoints, icons, variables, the mission stack),
# loaded in both passes into a group of a centre with units; the group then
# answers its name, slot accessors and think priority, and saves again.
ct_fuzz(ai_group_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/aiGroupLoadFuzz.cpp DEPS Lib)
# A group archive whose mission stack holds any missions and waypoint
# machines (any "curState", "Var%d", "VarTime%d"), loaded in both passes
# into a group with three units; over a fixed list of waypoints of every
# type the machine is then resumed and stepped 50 times.
ct_fuzz(arcade_fsm_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/aiArcadeFsmLoadFuzz.cpp DEPS Lib)
# A group's creation message (78) and updates (79) from the input: the
# centre, number, waypoints (any nesting, any synchronisation indices) and
# role made into a group, then updates naming known, foreign and unknown
# subgroups and units with values out of range, applied to that group and
# to a local one; the groups then answer their errors and checks.
ct_fuzz(ai_group_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/aiGroupMessagesFuzz.cpp DEPS Lib)
