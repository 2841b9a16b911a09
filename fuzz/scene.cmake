# Fuzz targets of the scene (lib/Scene).
# Polygons over a table of camera-space vertices with fuzzed positions and
# clip flags, through clipping by outcodes and by planes, splitting, the
# along-a-line tests and terrain following on a flat landscape; polygons of
# up to 255 vertices, non-convex ones among them.
ct_fuzz(lib_poly_clip SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libPolyClipFuzz.cpp DEPS Lib)
