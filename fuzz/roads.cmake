# The road block of the binary world file over a landscape of 1 to 64
# squares per side, in the versions 15 to 24.
ct_fuzz(road_block SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/roadBlockFuzz.cpp DEPS Lib)
