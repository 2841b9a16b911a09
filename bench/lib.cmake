# The engine's texture file reader: every level of a 1024 x 1024 DXT5 file
# with LZO levels and with raw levels, beside liblzo2's decoder alone and a
# plain copy of the level bytes; DXT to 16-bit conversion.
ct_bench(lib_texture_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libTextureBench.cpp DEPS Lib ZolvatexCore)
