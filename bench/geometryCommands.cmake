# The entity search's per-entity test over 100,000 AI entities in four
# entity lists, beside a plain loop of squared distances over the same
# positions in one array and the walk of the lists reading positions only.
ct_bench(lib_near_entities_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/geometryCommandsBench.cpp DEPS Lib)
