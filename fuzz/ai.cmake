# Fuzz targets of the AI (lib/AI).
# Subgroup archives with any keys and values (units, leader, formation,
# speed, the command stack with its machines, commands of every kind),
# loaded in both passes into a subgroup of a group with units, with every
# archive transfer of times, vectors, colours, orientations and arrays on
# the same input; the subgroup is then checked and stepped.
ct_fuzz(ai_subgroup_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/aiSubgroupLoadFuzz.cpp DEPS Lib)
