# The segment query against objects (Landscape::ObjectCollision) for 100,000
# segments over 200,000 objects in 1024 x 1024 squares of 50 m, beside a
# brute-force bounding-sphere loop over the same squares.
ct_bench(landscape_collisions_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/landscapeCollisionsBench.cpp DEPS Lib SMOKE_ARGS --benchmark_min_time=0 "--benchmark_filter=BM_BruteForceAllNonStatic")
