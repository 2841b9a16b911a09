# Script control flow (a 1,000,000-pass for loop per evaluation) and simple
# expressions (evaluations per second, with the allocations they make).
ct_bench(evaluator_flow_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/evaluatorFlowBench.cpp
  DEPS El_SimpleExpression El_Evaluator)
