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
# Lines of fire marked by the suppression cache: 10 m bullet steps in random
# directions over 64 x 64 squares from 30 shooters, in steps per second,
# beside a plain voxel traversal setting the same bits in a flat array; and
# cell values of the marked cells for 50 weights.
ct_bench(lib_suppress_map_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/suppressMapBench.cpp DEPS Lib)
# The operative map's path search over 512 x 512 cells (15 % obstacles),
# with and without roads, in nodes expanded and move costs per second,
# beside the fixture-cost search over a plain grid of the same obstacles.
if(TARGET ct_test_support)
  ct_bench(lib_oper_search_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/operMapSearchBench.cpp DEPS Lib ct_test_support SMOKE_ARGS --benchmark_min_time=0 "--benchmark_filter=BM_PeerFixtureSearch")
endif()
# Straight lines and first intersections of the operative map over random
# segments of 10 to 200 cells (10 % blocked), in calls per second, beside a
# Bresenham walk over a flat array of the same blocked flags.
if(TARGET ct_test_support)
  ct_bench(lib_oper_queries_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/operMapQueriesBench.cpp DEPS Lib ct_test_support)
endif()
# The cover search in full (both phases and the choice of cover) over 4 x 4
# squares with 300 cover points, beside the path search over the same map;
# and whole path requests of 100 units on 16 x 16 squares (fields from the
# warm cache, search, result, path) without and with job threads, beside
# the path search alone.
if(TARGET ct_test_support)
  ct_bench(lib_oper_entry_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/operMapEntryBench.cpp DEPS Lib ct_test_support)
endif()
# The strategic planner's search over 256 x 256 land squares (20 %
# impassable), pairs 100 to 200 squares apart, in nodes expanded per second
# and plan cost, beside a plain A* over a standard priority queue and hash
# map with the same moves, costs and heuristic factor; a run with the
# planner's 0.003 s slice records the longest slice.
if(TARGET ct_test_support)
  ct_bench(lib_path_planner_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pathPlannerBench.cpp DEPS Lib ct_test_support)
endif()
