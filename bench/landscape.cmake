# Benchmarks of The landscape and the world file (lib/Landscape).
# Object lists of land squares: static ids and adds of 2,000 objects into one
# square beside ids from a plain bit set of used indices; recalculating the
# bounds, order and groups of a 2,000-object list beside std::sort with the
# same comparison.
ct_bench(lib_object_list_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libObjectListBench.cpp DEPS Lib)
# Static objects of a world: Landscape::NewObject for 200,000 objects over
# 256 x 256 squares with their models in the bank, beside ObjectListFull::Add
# alone with the ids computed beforehand; the slowest square's time per
# object.
ct_bench(lib_static_objects_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libStaticObjectsBench.cpp DEPS Lib)
# Streamed object lists: LoadObjectList of one square of 2,000 records over
# 50 models already in the bank, beside NewObject alone for the same records
# (the world file is written into a temporary folder, so it needs the test
# build).
if(TARGET ct_test_support)
  ct_bench(lib_streamed_lists_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libStreamedListsBench.cpp
    DEPS Lib ct_test_support)
endif()
# Road mesh merging: 200 road pieces of 200 vertices merged with welding
# through the loose quad tree, beside the same merge appending every vertex.
ct_bench(lib_road_mesh_merge_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libRoadMeshMergeBench.cpp DEPS Lib)
# Landscape::PreloadData over 64 x 64 squares with 100,000 static objects and
# a budget of 0.008 s: how far the slowest call runs past its time limit.
ct_bench(lib_preload_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libPreloadBench.cpp DEPS Lib)
# The binary world file: loading a 2048 x 2048-vertex world beside
# lzo1x_decompress_safe alone of its arrays, saving it beside
# lzo1x_999_compress alone, and saving 200,000 objects beside a plain loop
# of the same 60-byte records into a memory stream.
# The landscape's test access comes from the tests' fixtures, so it needs the
# test build.
if(TARGET ct_test_support)
  ct_bench(lib_world_file_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libWorldFileBench.cpp DEPS Lib ct_test_support SMOKE_ARGS --benchmark_min_time=0 "--benchmark_filter=BM_LoadTerrainWorld")
endif()
# Grid references: PositionToGrid for 1,000,000 positions with the format
# "XY" and "000" patterns, beside snprintf ("%03d%03d") of the same indices.
ct_bench(lib_map_grid_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mapGridBench.cpp DEPS Lib)
