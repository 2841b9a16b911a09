# Terrain heights over fuzzed grids: dimensions, heights with NaN and
# infinities, the synthesis switch and query points through the height
# queries, block and rectangle fills and the terrain cache.
ct_fuzz(terrain_heights SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/terrainHeightsFuzz.cpp DEPS Lib)
