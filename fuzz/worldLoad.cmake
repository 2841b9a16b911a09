# World files of arbitrary bytes through the loader of both forms (binary,
# else editable) on sizes up to 64 squares and 256 vertices, then the
# geography pass on what loaded; seeded with editable files of every version
# and binary files.
ct_fuzz(lib_world_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libWorldLoadFuzz.cpp DEPS Lib)
# Saved sensor matrices of any keys, values and counts through the world's
# load step (both passes) into a world of a few persons and vehicles, then
# one update and one visibility query.
ct_fuzz(lib_sensor_list_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libSensorListLoadFuzz.cpp DEPS Lib)
# Saved games of any values, counts, enum names, references and missing
# classes through the world's transfer (both passes) into a small world on
# a landscape, then saved again.
ct_fuzz(lib_world_save_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libWorldSaveFuzz.cpp DEPS Lib)
# Configuration text whose marked targets, preloaded types, report settings
# and world grid and lighting classes hold entries of any kind and value,
# through the world's configuration step and map information, then grid and
# marked-target queries.
ct_fuzz(lib_world_config SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libWorldConfigFuzz.cpp DEPS Lib)
# Saved-game files of any bytes, binary or text, through the world's file
# load (quiet) into a small world; seeded with binary and text saves.
ct_fuzz(lib_world_save_file SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libWorldSaveFileFuzz.cpp DEPS Lib)
# Saved mission state machines of any class records, definition paths,
# states, variables and handles, with any "nextFSMId", through the world's
# transfer (both passes) into a small world whose mission folder holds an
# FSM definition (of the input's text when it has a "%%" line), then ten
# script passes and one more start of the definition.
ct_fuzz(mission_fsm_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/missionFsmLoadFuzz.cpp DEPS Lib ct_test_support)
