# Reads through the file server beside plain positioned reads of the same
# files: one 256 MB file read sequentially, and random 4 KB pages of 1,000
# files. The files are made in a temporary folder when the program starts.
ct_bench(fileserver_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/fileServerBench.cpp DEPS El_FileServer SMOKE_ARGS --benchmark_min_time=0 "--benchmark_filter=BM_Random4KPread")
