# The camera's culling tests (spheres with their second mask, transformed
# boxes) over 1,000,000 random shapes, beside a plain loop of the six plane
# distances of each sphere centre with the same planes.
ct_bench(camera_clip_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cameraClipBench.cpp DEPS Lib)
