# The engine's texture file reader: Init, then every level read in its
# stored format and converted.
ct_fuzz(lib_texture_file SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libTextureFileFuzz.cpp DEPS Lib)
# Procedural texture names: parsing, creating the source and filling its levels.
ct_fuzz(lib_procedural SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libProceduralFuzz.cpp DEPS Lib)
# Font files: header, records and the cell table.
ct_fuzz(lib_font_file SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libFontFileFuzz.cpp DEPS Lib)
# Texture names: animated names and the surface files match.
ct_fuzz(lib_texture_names SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libTextureNamesFuzz.cpp DEPS Lib)
# Activities and references to activities loaded by their type names.
ct_fuzz(activity_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/activityLoadFuzz.cpp DEPS Lib)
# Skeletal animation files (raw and converted), forced to load every phase.
ct_fuzz(lib_animation_file SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libAnimationFileFuzz.cpp DEPS Lib)
# Skeleton classes parsed from text into skeleton sources.
ct_fuzz(lib_skeleton_config SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libSkeletonConfigFuzz.cpp DEPS Lib)
# Binary material records, read, written again and read back.
ct_fuzz(lib_material_record SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libMaterialRecordFuzz.cpp DEPS Lib)
# Material text through the parser and the material's text form.
ct_fuzz(lib_material_text SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libMaterialTextFuzz.cpp DEPS Lib)
# The editable model file's tag name and string readers.
ct_fuzz(lib_editable_strings SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libEditableStringsFuzz.cpp DEPS Lib)
# Editable model files: every level read twice as the loader does, post-processed
# (shadow volumes, proxies, sections, bone sections) and the components built.
ct_fuzz(lib_editable_model SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libEditableModelFuzz.cpp DEPS Lib)
# Binary animation types and animation holders with their per-level records.
ct_fuzz(lib_animation_types SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libAnimationTypesFuzz.cpp DEPS Lib)
# Binary model files: the whole file, then every streamed level locked and
# its geometry read; seeded with files the model writer makes.
ct_fuzz(lib_binary_model SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libBinaryModelFuzz.cpp DEPS Lib)
# Date and time texts of the game calendar.
ct_fuzz(lib_date_time SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libDateTimeFuzz.cpp DEPS Lib)
# Time formats expanded into a small buffer.
ct_fuzz(lib_time_format SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libTimeFormatFuzz.cpp DEPS Lib)
# Runs of map-object records as a land square stores them.
ct_fuzz(lib_map_object_records SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libMapObjectRecordsFuzz.cpp DEPS Lib)
# World configuration text: a landscape made from "CfgWorlds" >> "DefaultWorld"
# and set up with every class of "CfgWorlds" (clouds, water, named locations).
ct_fuzz(lib_world_config SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libWorldConfigFuzz.cpp DEPS Lib)
# Destruction classes from configuration text into the destruction animation
# of a skinned model, with variant choices over random values.
ct_fuzz(lib_destroy_anim SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libDestroyAnimFuzz.cpp DEPS Lib)
# Clutter types of a world class, surfaces of terrain layers, their position
# maps and coverage textures.
ct_fuzz(clutter_config SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clutterConfigFuzz.cpp DEPS Lib ct_test_support)
# Entity type classes from configuration text through the vehicle type bank,
# each type built and its model data taken and given back.
ct_fuzz(lib_vehicle_types SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libVehicleTypesFuzz.cpp DEPS Lib)
# The file indexes of a world's object and map-object lists, filled or read
# from arbitrary bytes, then checked and asked for every square's range;
# seeded with a sound index and one that steps back.
ct_fuzz(lib_object_index SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libObjectIndexFuzz.cpp DEPS Lib)
# A world's "Weather" class: overcast entries, lighting tables and rows and
# thunderbolt kinds read, then the light and sky colours over the sun heights.
ct_fuzz(lib_weather_config SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libWeatherConfigFuzz.cpp DEPS Lib)
# One land square's object-list and map-object ranges of a world file with a
# model-name list and a file version from 3 to 24, read through the
# landscape's streamed list handles.
ct_fuzz(lib_streamed_lists SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libStreamedListsFuzz.cpp DEPS Lib)
# Save-game text of the landscape's state ("lastObjectID", "Objects" with
# "items" and "Item%d" classes, the weather) loaded in passes 1 and 2 into a
# small world, then saved again.
ct_fuzz(lib_landscape_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libLandscapeSaveFuzz.cpp DEPS Lib)
# A world class from configuration text ("ReplaceObjects", "Names",
# "minTreesInForestSquare") on a generated 16 x 16 landscape with objects of
# bank models, through the replacement rules and the geography pass.
ct_fuzz(lib_geography SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libGeographyFuzz.cpp DEPS Lib)
# A world's "Sounds" class from configuration text: names, subclasses,
# sound names and positions, through the creation of the world's sound
# sources on a small landscape.
ct_fuzz(lib_sound_sources SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libSoundSourcesFuzz.cpp DEPS Lib)
# A whole binary world file of any version read from memory into a small
# landscape, then every square's object and map-object list used; seeded
# with files of versions 3, 15, 18, 22, 23 and 24, and version 24 files
# with land squares of 1 mm and of 1e30 m.
ct_fuzz(lib_world_binary SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libWorldBinaryFuzz.cpp DEPS Lib)
