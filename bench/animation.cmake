# Benchmarks of Model and skeletal animations (lib/Animation).
# Skeletal animations: converting a 100-phase, 200-bone raw animation beside
# LZO1X-999 alone on the transform bytes; reading back and decoding. The raw
# file comes from the tests' writer, so it needs the test build.
if(TARGET ct_test_support)
  ct_bench(lib_animation_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libAnimationBench.cpp DEPS Lib ct_test_support)
endif()
# Skeletal sampling and skinning: SkinVertices at 55 and 128 bones,
# PrepareMatrices with one and four blend items, AnimationBlend::GetLocal;
# the allocations inside the timed loops are counted.
if(TARGET ct_test_support)
  ct_bench(lib_skinning_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libSkinningBench.cpp DEPS Lib ct_test_support)
endif()
# Bone-matrix composition from model animations: 128 bones with two
# animations each, beside a plain loop of three Matrix4P products per bone;
# the allocations inside the timed loop are counted.
ct_bench(lib_bone_composition_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libBoneCompositionBench.cpp DEPS Lib)
