# The engine's texture file reader: every level of a 1024 x 1024 DXT5 file
# with LZO levels and with raw levels, beside liblzo2's decoder alone and a
# plain copy of the level bytes; DXT to 16-bit conversion.
ct_bench(lib_texture_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libTextureBench.cpp DEPS Lib ZolvatexCore)
# Skeletal animations: converting a 100-phase, 200-bone raw animation beside
# LZO1X-999 alone on the transform bytes; reading back and decoding. The raw
# file comes from the tests' writer, so it needs the test build.
if(TARGET ct_test_support)
  ct_bench(lib_animation_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libAnimationBench.cpp DEPS Lib ct_test_support)
endif()
