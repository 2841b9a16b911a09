# The contact lists of a vehicle step on the data stack, beside std::vector.
ct_bench(scratch_array_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/scratchArrayBench.cpp DEPS Es El_Math)
