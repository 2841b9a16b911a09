# The engine's texture file reader: every level of a 1024 x 1024 DXT5 file
# with LZO levels and with raw levels, beside liblzo2's decoder alone and a
# plain copy of the level bytes; DXT to 16-bit conversion.
ct_bench(lib_texture_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libTextureBench.cpp DEPS Lib ZolvatexCore)
# The texture bank without rendering: 10,000 texture files loaded for their
# headers, beside a bare open and 512-byte read of each (test support makes
# the temporary folder, so it needs the test build).
if(TARGET ct_test_support)
  ct_bench(lib_textbank_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libTextBankBench.cpp
    DEPS Lib ZolvatexCore ct_test_support)
endif()
# Skeletal animations: converting a 100-phase, 200-bone raw animation beside
# LZO1X-999 alone on the transform bytes; reading back and decoding. The raw
# file comes from the tests' writer, so it needs the test build.
if(TARGET ct_test_support)
  ct_bench(lib_animation_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libAnimationBench.cpp DEPS Lib ct_test_support)
endif()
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
# Skeletal sampling and skinning: SkinVertices at 55 and 128 bones,
# PrepareMatrices with one and four blend items, AnimationBlend::GetLocal;
# the allocations inside the timed loops are counted.
if(TARGET ct_test_support)
  ct_bench(lib_skinning_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libSkinningBench.cpp DEPS Lib ct_test_support)
endif()
# Binary models: loading a model whose levels are all permanent beside a raw
# read plus lzo1x_decompress_safe of the same arrays; saving beside
# lzo1x_999_compress alone.
ct_bench(lib_model_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libModelBench.cpp DEPS Lib)
# Bone-matrix composition from model animations: 128 bones with two
# animations each, beside a plain loop of three Matrix4P products per bone;
# the allocations inside the timed loop are counted.
ct_bench(lib_bone_composition_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libBoneCompositionBench.cpp DEPS Lib)
# The shape bank: hits among 5,000 registered models (names lower-cased and
# interned per request) beside a std::unordered_map of the lower-cased names.
ct_bench(lib_shape_bank_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libShapeBankBench.cpp DEPS Lib)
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
# VehicleTypeBank::FindShape over 100,000 model paths (90 % without a land
# class) beside three plain configuration class lookups per path.
ct_bench(lib_vehicle_types_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libVehicleTypesBench.cpp DEPS Lib)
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
  ct_bench(lib_world_file_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libWorldFileBench.cpp DEPS Lib ct_test_support)
endif()
