# Fuzz targets of The engine interface and textures (lib/Engine).
# The engine's texture file reader: Init, then every level read in its
# stored format and converted.
ct_fuzz(lib_texture_file SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libTextureFileFuzz.cpp DEPS Lib)
# Procedural texture names: parsing, creating the source and filling its levels.
ct_fuzz(lib_procedural SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libProceduralFuzz.cpp DEPS Lib)
# Font files: header, records and the cell table.
ct_fuzz(lib_font_file SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libFontFileFuzz.cpp DEPS Lib)
# Texture names: animated names and the surface files match.
ct_fuzz(lib_texture_names SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libTextureNamesFuzz.cpp DEPS Lib)
# The user's profile as the scene's quality settings: applied over the
# defaults, then the densities and estimates checked to stay finite.
ct_fuzz(lib_scene_settings SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libSceneSettingsFuzz.cpp DEPS Lib)
