# Level 0 of a land segment of 12 x 12 squares with 4 x 4 terrain cells per
# square (49 x 49 vertices) built by Landscape::BuildSegment, beside a plain
# loop that reads the same heights and writes positions and central
# difference normals.
ct_bench(land_segment_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/landSegmentBench.cpp DEPS Lib)
