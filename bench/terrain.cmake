# Terrain height queries on a 2048 x 2048 grid (random and walking points)
# beside a naive bilinear read of the same array; a synthesized 128 x 128
# block beside as many single synthesized heights.
ct_bench(terrain_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/terrainBench.cpp DEPS Lib)
