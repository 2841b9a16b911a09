# Benchmarks of the AI (lib/AI).
# The target record queries of every AI step: IsKnownBy, GetPositionError
# and GetAimPosition on 10,000 group records, a million calls each, beside
# the same arithmetic on a flat struct.
ct_bench(lib_ai_target_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/aiTargetBench.cpp DEPS Lib)
# Find on a target list of 2,000 records, a million lookups of present and
# absent entities, beside a standard unordered map on the same keys.
ct_bench(lib_ai_target_list_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/aiTargetListBench.cpp DEPS Lib)
# The sensing update of a group's records: 2,000 records beyond the unit's
# reach and 200 within it, 100 passes, beside a plain loop of the range test.
ct_bench(lib_ai_sensing_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/aiSensingBench.cpp DEPS Lib)
# TrackTargets of one entity over 500 records (300 beyond reach), 1,000
# passes, beside a plain loop of the squared-distance test over the far ones.
ct_bench(lib_ai_tracking_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/aiTrackingBench.cpp DEPS Lib)
# The group think step of 200 groups of 8 soldiers over 1000 frames, in
# group steps per second and the longest step, beside the same member reads
# and one subgroup step per group.
ct_bench(lib_ai_group_think_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/aiGroupThinkBench.cpp DEPS Lib)
# The sentence of a target report of 40 records of 12 kinds to a group of
# 12 units with 20 named places, in reports per second with the heap
# requests of one report, beside a standard unordered map that groups the
# records by kind and sorts the groups.
ct_bench(lib_ai_radio_report_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/aiRadioReportBench.cpp DEPS Lib)
# The target-list update and target assignment of a group of 12 soldiers
# over 60 records (20 enemies, 20 unknown, 20 friendly), in passes per
# second, beside one sort of the records by cost and one greedy loop of the
# same scores over units x enemies.
ct_bench(lib_ai_group_targets_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/aiGroupTargetsBench.cpp DEPS Lib)
