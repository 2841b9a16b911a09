# The terrain depth map of a 4096 x 4096 terrain with water cells of 8
# squares, beside one pass that finds the minimum of the same float array.
ct_bench(landscape_depth_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/landscapeDepthBench.cpp DEPS Lib)
