# The geography pass of a 2048 x 2048 terrain of 256 x 256 squares with
# 200,000 objects beside one pass over the heights and a 3 x 3 pass over the
# objects; the Mount locations and their distances on a noisy 4096 x 4096
# terrain (about 10^5 summits).
ct_bench(landscape_geography_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/landscapeGeographyBench.cpp DEPS Lib)
