# Benchmarks of the shots (lib/Shots).
# 2,000 shells stepped 100 times by 1/50 s over a flat landscape, beside the
# same flight with the ground ray and the object query stubbed out.
if(TARGET ct_test_support)
  ct_bench(lib_shell_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shellBench.cpp DEPS Lib ct_test_support)
endif()
