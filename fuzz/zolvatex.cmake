# Texture file readers over hostile input; seeds are the writers' own files.
ct_fuzz(texture_read SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/textureReadFuzz.cpp DEPS ZolvatexCore)
