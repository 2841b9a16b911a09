# The grass height map of a 1024 x 1024 terrain with a 5 m terrain grid and a
# 1.1 m clutter grid (81 samples per vertex), beside one pass of the clutter
# height over every distinct clutter-grid point of the map.
ct_bench(landscape_grass_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/landscapeGrassBench.cpp DEPS Lib ct_test_support)
