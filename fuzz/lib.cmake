# The engine's texture file reader: Init, then every level read in its
# stored format and converted.
ct_fuzz(lib_texture_file SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libTextureFileFuzz.cpp DEPS Lib)
# Procedural texture names: parsing, creating the source and filling its levels.
ct_fuzz(lib_procedural SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libProceduralFuzz.cpp DEPS Lib)
# Activities and references to activities loaded by their type names.
ct_fuzz(activity_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/activityLoadFuzz.cpp DEPS Lib)
