# The clutter cache's update of a fresh 5 x 5-square rectangle beside one
# pass over the same clutter cells doing only the seed, the layer lookup and
# the hash draws; the draw records of a million swaying, bent instances
# beside a plain matrix product and position transform per instance.
ct_bench(clutter_generate_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/clutterGenerateBench.cpp DEPS Lib ct_test_support)
