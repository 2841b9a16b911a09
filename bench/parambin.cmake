# Load speed of a generated binary configuration file beside "cat" of it, and
# "ostmirel -bin" of it beside "md5sum".
ct_bench(parambin_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/paramBinBench.cpp DEPS El_ParamFile El_PreprocC SMOKE_ARGS --benchmark_min_time=0 "--benchmark_filter=BM_Cat")
if(TARGET ostmirel)
  target_compile_definitions(parambin_bench PRIVATE OSTMIREL_PATH="$<TARGET_FILE:ostmirel>"
                                                   CHILD_USAGE_PATH="$<TARGET_FILE:bench_child_usage>")
  add_dependencies(parambin_bench ostmirel bench_child_usage)
endif()
