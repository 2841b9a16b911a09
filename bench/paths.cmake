# A unit's path: CostAtPosition with advance and SteerPosition once per
# simulation step as the unit moves along routes of 10, 100 and 1000
# points, in calls per second, against a plain loop over the squared
# distances to every segment of the same route; the allocations in the
# timed loop are counted.
ct_bench(path_steer_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pathSteerBench.cpp DEPS Lib)
