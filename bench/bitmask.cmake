# Bit masks as the acknowledgement windows use them, beside std::bitset.
ct_bench(bitmask_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/bitMaskBench.cpp DEPS Es)
