# The whole zolvatex program converting a folder of generated pictures.
if(TARGET zolvatex)
  ct_bench(zolvatex_program_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/zolvatexProgramBench.cpp DEPS ZolvatexCore)
  target_compile_definitions(zolvatex_program_bench PRIVATE ZOLVATEX_PATH="$<TARGET_FILE:zolvatex>")
  add_dependencies(zolvatex_program_bench zolvatex)
endif()
