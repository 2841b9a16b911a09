# World files of arbitrary bytes through the loader of both forms (binary,
# else editable) on sizes up to 64 squares and 256 vertices, then the
# geography pass on what loaded; seeded with editable files of every version
# and binary files.
ct_fuzz(lib_world_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libWorldLoadFuzz.cpp DEPS Lib)
