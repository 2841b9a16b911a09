# Evaluations per second of typical configuration expressions through the
# script evaluator with the core command set, with the heap allocations of
# one evaluation reported as a counter.
ct_bench(evaluator_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/evaluatorBench.cpp DEPS El_Evaluator)
