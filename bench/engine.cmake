# Benchmarks of The engine interface and textures (lib/Engine).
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
