# Quad-tree grid lookups beside a flat vector, and reading the grid's file form beside memcpy.
ct_bench(quadtree_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/quadtreeBench.cpp DEPS El_QStream)
