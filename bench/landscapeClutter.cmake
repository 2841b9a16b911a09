# The primary layer map of a 2048 x 2048 terrain of one multi-layer material
# with a 1024 x 1024 mask, beside one pass of layer-weight decoding over as
# many mask samples.
ct_bench(landscape_clutter_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/landscapeClutterBench.cpp DEPS Lib ct_test_support)
