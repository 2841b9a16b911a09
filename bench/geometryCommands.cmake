# The entity search's per-entity test over 100,000 AI entities in four
# entity lists, beside a plain loop of squared distances over the same
# positions in one array and the walk of the lists reading positions only.
ct_bench(lib_near_entities_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/geometryCommandsBench.cpp DEPS Lib)
# nearestObjects without types over 50,000 objects filed in the squares of a
# 2 x 2 km landscape, for 200 m and the whole map, beside a plain loop over
# the same positions in one array keeping those inside and sorting them.
ct_bench(lib_nearest_objects_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/nearObjectsBench.cpp DEPS Lib)
