# The installer's copy worker: a 256 MB payload entry, gzipped and stored,
# beside zcat and cp, and the file CRC alone.
if(TARGET Setup)
  ct_bench(setup_copy_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/setupCopyBench.cpp DEPS Setup SMOKE_ARGS --benchmark_min_time=0 "--benchmark_filter=BM_FileCrc")
endif()
