# The nearest-location searches over the landscape's location tree, beside
# linear scans of the same locations.
ct_bench(lib_locations_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/libLocationsBench.cpp DEPS Lib)
