# Parse and save of a generated 20 MB configuration text, beside "cpp -P"
# over the same file.
ct_bench(paramfile_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/paramFileBench.cpp DEPS El_ParamFile)
