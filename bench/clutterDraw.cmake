# One clutter draw job over a square of 20,000 instances of two types whose
# drawing objects draw nothing, beside a plain loop over the same instances
# computing the squared camera distance and one 3 x 3 transform each; then
# the clutter draw of 25 such squares on 1 and on 3 micro-job workers.
ct_bench(clutter_draw_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/clutterDrawBench.cpp DEPS Lib ct_test_support)
