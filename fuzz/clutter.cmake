# Fuzz targets of Ground clutter (lib/Clutter).
# Clutter types of a world class, surfaces of terrain layers, their position
# maps and coverage textures.
ct_fuzz(clutter_config SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clutterConfigFuzz.cpp DEPS Lib ct_test_support)
