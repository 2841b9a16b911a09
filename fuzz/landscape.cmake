# Fuzz targets of The landscape and the world file (lib/Landscape).
# Date and time texts of the game calendar.
ct_fuzz(lib_date_time SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libDateTimeFuzz.cpp DEPS Lib)
# Time formats expanded into a small buffer.
ct_fuzz(lib_time_format SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libTimeFormatFuzz.cpp DEPS Lib)
# Runs of map-object records as a land square stores them.
ct_fuzz(lib_map_object_records SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libMapObjectRecordsFuzz.cpp DEPS Lib)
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
# Hits of ammunition classes with arbitrary values (ranges, sound lists,
# "HitEffects") at arbitrary positions and factors on a small landscape
# with objects and crewed entities.
ct_fuzz(lib_impact_effects SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libImpactEffectsFuzz.cpp DEPS Lib ct_test_support)
# A world's "Grid" class of any offsets, steps and formats, then the grid
# references of positions inside and far outside the world and of NaN, and
# the levels' patterns formatting the extreme numbers.
ct_fuzz(lib_map_grid SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libMapGridFuzz.cpp DEPS Lib)
