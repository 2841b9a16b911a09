# Fuzz targets of the shots (lib/Shots).
# Saved shots of each of the seven classes with any keys and values ("Parent"
# references, "timeToLive" with NaN and infinities through the binary form),
# loaded in both passes and stepped ten times.
ct_fuzz(lib_shot_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libShotSaveFuzz.cpp DEPS Lib)
