# Fuzz targets of the paths (lib/Paths).
# Path archives with any keys and values (points, cover keys, "coverVars",
# the old "maxIndex" form) loaded in both passes, then every query and the
# steering run on the result.
ct_fuzz(path_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pathLoadFuzz.cpp DEPS Lib)
# A unit's saved "Planner" with any plan, items, modes, positions and costs,
# loaded in both passes, then the plan queries on the result.
ct_fuzz(planner_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/plannerLoadFuzz.cpp DEPS Lib)
