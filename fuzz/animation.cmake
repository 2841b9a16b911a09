# Fuzz targets of Model and skeletal animations (lib/Animation).
# Skeletal animation files (raw and converted), forced to load every phase.
ct_fuzz(lib_animation_file SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libAnimationFileFuzz.cpp DEPS Lib)
# Skeleton classes parsed from text into skeleton sources.
ct_fuzz(lib_skeleton_config SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libSkeletonConfigFuzz.cpp DEPS Lib)
# Binary animation types and animation holders with their per-level records.
ct_fuzz(lib_animation_types SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libAnimationTypesFuzz.cpp DEPS Lib)
# Destruction classes from configuration text into the destruction animation
# of a skinned model, with variant choices over random values.
ct_fuzz(lib_destroy_anim SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libDestroyAnimFuzz.cpp DEPS Lib)
