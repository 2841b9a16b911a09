# Fuzz targets of the paths (lib/Paths).
# Path archives with any keys and values (points, cover keys, "coverVars",
# the old "maxIndex" form) loaded in both passes, then every query and the
# steering run on the result.
ct_fuzz(path_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pathLoadFuzz.cpp DEPS Lib)
