# Save and load of script state (a namespace of 10,000 variables) and loop
# speed in script VM slices, with a debugger view, and by plain evaluation.
ct_bench(script_state_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/scriptStateBench.cpp DEPS El_Evaluator)
