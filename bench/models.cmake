# Benchmarks of Models and materials (lib/Shape).
# Materials: 1,000 generated material files loaded through the bank and
# their binary records written and read back; the bank's lookup of a live
# key (test support makes the temporary folder, so it needs the test build).
if(TARGET ct_test_support)
  ct_bench(lib_material_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libMaterialBench.cpp DEPS Lib ct_test_support)
endif()
# Model vertex tables: adding 10k and 30k vertices with merging tolerances
# and no point map, checked first against a linear search.
ct_bench(lib_vertex_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libVertexBench.cpp DEPS Lib)
# Level processing: tangent space with texel areas and vertex sorting on a
# 30k-vertex, 20k-face level; the surface split of a 5k-face strip over a
# 40 m terrain grid.
ct_bench(lib_level_process_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libLevelProcessBench.cpp DEPS Lib)
# Editable model levels: reading a 32761-vertex level with merging, closing a
# 10k-triangle shadow volume and merging a 10k-face two-sided foliage level.
ct_bench(lib_editable_model_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libEditableModelBench.cpp DEPS Lib)
# Binary models: loading a model whose levels are all permanent beside a raw
# read plus lzo1x_decompress_safe of the same arrays; saving beside
# lzo1x_999_compress alone.
ct_bench(lib_model_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libModelBench.cpp DEPS Lib)
# Face arrays: Add of 1,000,000 triangles and quads in a mixed order beside
# appending the same words to an empty std::vector<uint16_t>.
ct_bench(lib_face_array_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/faceArrayBench.cpp DEPS Lib)
