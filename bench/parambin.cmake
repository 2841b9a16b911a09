# Load speed of a generated binary configuration file beside "cat" of it.
ct_bench(parambin_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/paramBinBench.cpp DEPS El_ParamFile)
