# Both labels for every discovered test of el_multicore_tests (run under
# ThreadSanitizer with the other thread tests).
foreach(test_name IN LISTS el_multicore_tests_TESTS)
  set_tests_properties("${test_name}" PROPERTIES LABELS "multicore;threads")
endforeach()
