# The whole zolvatex program converting a folder of generated pictures.
if(TARGET zolvatex)
  ct_bench(zolvatex_program_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/zolvatexProgramBench.cpp DEPS ZolvatexCore)
  target_compile_definitions(zolvatex_program_bench PRIVATE ZOLVATEX_PATH="$<TARGET_FILE:zolvatex>")
  add_dependencies(zolvatex_program_bench zolvatex)
  # One photograph-like picture to DXT1 with mipmaps, beside ImageMagick's DDS writer.
  ct_bench(zolvatex_photo_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/zolvatexPhotoBench.cpp DEPS ZolvatexCore SMOKE_ARGS --benchmark_min_time=0 "--benchmark_filter=runner:0")
  target_compile_definitions(zolvatex_photo_bench PRIVATE ZOLVATEX_PATH="$<TARGET_FILE:zolvatex>")
  add_dependencies(zolvatex_photo_bench zolvatex)
endif()
