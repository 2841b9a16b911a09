# Benchmarks of the world (lib/World).
# The entity-list protocol: 20,000 entities added to an EntityList, every
# tenth marked for deletion and the queued ones taken out, beside a
# std::vector of pointers with std::unordered_set indices doing the same.
ct_bench(lib_entity_list_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/worldEntityListBench.cpp DEPS Lib)
# The sound scene's frame step over 200 positional and 50 non-positional
# waves of random loudness on a back end whose calls cost nothing, beside a
# std::sort of the same 200 {wave, loudness} pairs plus one pass of the same
# wave operations.
ct_bench(lib_sound_scene_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/worldSoundSceneBench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/worldSoundSceneBenchWaves.cpp DEPS Lib)
# Start-up registration of the game's three command tables (a function in
# every slot) into a fresh evaluator, beside inserting the same 1012 names
# into a std::unordered_map of string-keyed lists.
ct_bench(lib_command_tables_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/worldCommandTablesBench.cpp DEPS Lib)
# The world's script step over 100 idle line scripts, 100 idle VMs and 20
# idle mission machines for 10,000 frames, beside the same steps called
# through plain arrays, and the allocation check of a step of 120 entries.
ct_bench(lib_world_scripts_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/worldScriptsBench.cpp DEPS Lib)
# The sensor matrix's time-sliced update over 100 sensors x 400 targets with
# an unlimited budget, every cell below its cost, beside a plain loop of one
# squared distance per pair.
ct_bench(lib_sensor_list_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/worldSensorListBench.cpp DEPS Lib)
# One AI pass of the world over 500 groups that think in no time, beside a
# std::sort of 500 {pointer, priority} pairs and 500 calls of an empty
# function.
ct_bench(lib_world_ai_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/worldAIBench.cpp DEPS Lib)
# ProgressRefresh of an active progress whose next drawing is far off, 10
# million calls, beside as many GlobalAlive calls with one empty function.
ct_bench(lib_progress_refresh_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/worldProgressBench.cpp DEPS Lib)
# The fly-by step over 10,000 queued entries none of which is due, 1,000
# steps, beside a std::vector walk of as many structs reading one soft link
# and one int each.
ct_bench(lib_fly_by_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/worldFlyByBench.cpp DEPS Lib)
# A saved game of 10,000 entities through slot 1, saved and loaded, beside
# the archive alone reading and writing the same file.
ct_bench(lib_save_game_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/worldSaveGameBench.cpp DEPS Lib)
# The scene preparation's walk over a 256 x 256 landscape of 50 m squares
# with hills across the view and 20 objects a square, beside the same walk
# with the horizon tests switched off, with the objects each one visits.
ct_bench(lib_prepare_draw_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/worldPrepareDrawBench.cpp DEPS Lib ct_test_support)
# An ambient area's variables and its three expressions at 10,000 positions
# of a small landscape, beside the same expressions over constant variables.
ct_bench(lib_ambient_life_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ambientLifeBench.cpp DEPS Lib)
