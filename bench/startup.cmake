# The programs' start-up alone (an empty kovelize run, ostmirel -h) beside
# find over an empty folder, in CPU time.
if(TARGET kovelize AND TARGET ostmirel)
  ct_bench(startup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/startupBench.cpp DEPS Es SMOKE_ARGS --benchmark_min_time=0 "--benchmark_filter=BM_OstmirelHelp")
  target_compile_definitions(startup_bench PRIVATE KOVELIZE_PATH="$<TARGET_FILE:kovelize>"
                                                   OSTMIREL_PATH="$<TARGET_FILE:ostmirel>")
  add_dependencies(startup_bench kovelize ostmirel)
endif()
