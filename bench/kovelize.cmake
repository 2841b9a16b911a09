# kovelize's run over a tree where nothing is to do, beside find over the same
# tree.
if(TARGET kovelize)
  ct_bench(kovelize_noop_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/kovelizeNoOpBench.cpp DEPS Es SMOKE_ARGS --benchmark_min_time=0 "--benchmark_filter=BM_KovelizeEmpty")
  target_compile_definitions(kovelize_noop_bench PRIVATE KOVELIZE_PATH="$<TARGET_FILE:kovelize>")
  add_dependencies(kovelize_noop_bench kovelize)
endif()
# kovelize converting 10 and 200 generated binary models: the peak memory of
# each run (the caches are trimmed after every job).
if(TARGET kovelize)
  ct_bench(kovelize_model_memory_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/kovelizeModelMemoryBench.cpp DEPS Lib SMOKE_ARGS --benchmark_min_time=0 "--benchmark_filter=BM_KovelizeModels/10/")
  target_compile_definitions(kovelize_model_memory_bench PRIVATE KOVELIZE_PATH="$<TARGET_FILE:kovelize>")
  add_dependencies(kovelize_model_memory_bench kovelize)
endif()
# One kovelize process over three subtrees beside three processes at once,
# one per subtree: their CPU time together and the wall time.
if(TARGET kovelize)
  ct_bench(kovelize_processes_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/kovelizeProcessesBench.cpp DEPS Es SMOKE_ARGS --benchmark_min_time=0 "--benchmark_filter=BM_OneProcessPerSubtree")
  target_compile_definitions(kovelize_processes_bench PRIVATE KOVELIZE_PATH="$<TARGET_FILE:kovelize>")
  add_dependencies(kovelize_processes_bench kovelize)
endif()
# kovelize converting an editable model of 10 levels of 26k faces beside one
# of 2.6k, and the larger one on one processor and on four.
if(TARGET kovelize)
  ct_bench(kovelize_model_faces_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/kovelizeModelFacesBench.cpp DEPS Lib SMOKE_ARGS --benchmark_min_time=0 "--benchmark_filter=BM_ModelFaces")
  target_compile_definitions(kovelize_model_faces_bench PRIVATE KOVELIZE_PATH="$<TARGET_FILE:kovelize>")
  add_dependencies(kovelize_model_faces_bench kovelize)
endif()
