# The converter's road for one generated world (256 x 256 squares of 40 m,
# 2048 x 2048 vertices, 200,000 objects, one tree-dense region): the load,
# the geography and the save timed apart, beside LZO1X-999 compression of
# the world's arrays in the same run.
ct_bench(world_convert_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/worldConvertBench.cpp DEPS Lib SMOKE_ARGS --benchmark_min_time=0 "--benchmark_filter=BM_WorldConversion/1/")
