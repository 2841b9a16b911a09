# Operative fields: OperFieldFull::Build for a square whose 3 x 3
# neighbourhood holds 400 box obstacles, with the cells Rasterize wrote,
# beside a plain scan of the 1024 cell centres against every grown box.
ct_bench(lib_oper_field_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/operMapBench.cpp DEPS Lib)
