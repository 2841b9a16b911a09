# Reading a generated 20 MB configuration text: "ostmirel -bin" beside
# "cpp -P" over the same file, and the reader in process.
if(TARGET ostmirel)
  ct_bench(paramfile_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/paramFileBench.cpp DEPS El_ParamFile El_PreprocC SMOKE_ARGS --benchmark_min_time=0 "--benchmark_filter=BM_OstmirelBin/")
  target_compile_definitions(paramfile_bench PRIVATE OSTMIREL_PATH="$<TARGET_FILE:ostmirel>"
                                                    CHILD_USAGE_PATH="$<TARGET_FILE:bench_child_usage>")
  add_dependencies(paramfile_bench ostmirel bench_child_usage)
endif()
