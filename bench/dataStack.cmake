# Scoped scratch memory of the main thread's data stack: animation context
# storage and a 64-record collision buffer beside malloc/free of the same
# byte counts; the heap requests of the scoped paths are counted.
ct_bench(lib_data_stack_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dataStackBench.cpp DEPS Lib)
