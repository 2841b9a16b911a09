# RoadSurfaceYPos at 1M random points of a 1024 x 1024 terrain beside
# SurfaceYExt at the same points: without roadway objects, and with five
# roadway objects in every square.
ct_bench(landscape_roadway_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/landscapeRoadwayBench.cpp DEPS Lib)
