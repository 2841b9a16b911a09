# Operative fields: OperFieldFull::Build for a square whose 3 x 3
# neighbourhood holds 400 box obstacles, with the cells Rasterize wrote,
# beside a plain scan of the 1024 cell centres against every grown box.
ct_bench(lib_oper_field_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/operMapBench.cpp DEPS Lib)
# The time-sliced A* over a 512 x 512 cell grid (20 % impassable), in nodes
# expanded per second, beside a plain A* over a standard priority queue and
# hash map with the same moves and costs; a run with a budget of 250 nodes
# per call records the longest call.
ct_bench(lib_oper_astar_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/operMapAStarBench.cpp DEPS Lib)
# GetField hits on the landscape's field cache of 4096 fields, random
# squares, beside an unordered map lookup plus a list splice.
ct_bench(lib_oper_cache_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/operCacheBench.cpp DEPS Lib)
