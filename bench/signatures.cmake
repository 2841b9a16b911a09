# SHA-1 of a 256 MB file and the trailer hash check of a 256 MB bank, both
# read through the file server, beside sha1sum on the same file and plain
# in-memory SHA-1. The files are made in a temporary folder at start.
ct_bench(signatures_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/signaturesBench.cpp DEPS El_FileServer El_QStream SMOKE_ARGS --benchmark_min_time=0 "--benchmark_filter=BM_Sha1Memory")
