# The sea surface: Landscape::GetSeaLevel with waves on at 1,000,000 random
# points and game times, beside a plain loop of the same four
# single-precision sines per point; nanoseconds per query. The landscape and
# its weather come from the tests' fixtures, so it needs the test build.
if(TARGET ct_test_support)
  ct_bench(landscape_sea_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/landscapeSeaBench.cpp DEPS Lib ct_test_support)
endif()
