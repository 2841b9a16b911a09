# Fuzz targets of the scene (lib/Scene).
# Polygons over a table of camera-space vertices with fuzzed positions and
# clip flags, through clipping by outcodes and by planes, splitting, the
# along-a-line tests and terrain following on a flat landscape; polygons of
# up to 255 vertices, non-convex ones among them.
ct_fuzz(lib_poly_clip SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libPolyClipFuzz.cpp DEPS Lib)
# Levels of binary models (after a camera from the input) drawn on the
# software path with their geometry locked, with and without drawing on the
# surface, on a flat landscape and the recording engine.
ct_fuzz(lib_level_draw SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libLevelDrawFuzz.cpp DEPS Lib)
# Binary models carried by an object that draws every level flat in 2D,
# through its draw (software path, main and shadow pass, with and without
# the constant colour) and as a shadow volume, on the recording engine.
ct_fuzz(lib_object_draw SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libObjectDrawFuzz.cpp DEPS Lib)
# Light classes of any content through the readers of point lights,
# reflectors, visible and vehicle-attached lights, then their intensities
# and lit colours at points and beam angles drawn from the input.
ct_fuzz(lib_light_classes SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libLightClassesFuzz.cpp DEPS Lib)
