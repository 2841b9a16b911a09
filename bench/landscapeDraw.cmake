# Landscape::Draw of one frame of a 1024 x 1024-square world whose segments
# are all cached, at a view distance of 3600 m, on the recording engine that
# only counts its calls; beside a plain loop over the same segments that does
# only their distance, level and sphere culling.
ct_bench(landscape_draw_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/landscapeDrawBench.cpp DEPS Lib)
