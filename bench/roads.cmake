# The road network: RoadNet::Build for 50,000 road pieces over 256 x 256
# squares beside a plain scan of the 3 x 3 squares around every point, and
# FindRoadAt per query.
ct_bench(lib_road_net_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/roadNetBench.cpp DEPS Lib)
