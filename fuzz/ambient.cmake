# Fuzz targets of the world's ambient life and environment sounds (lib/World).
# "Ambient" and "EnvSounds" classes of any content, their steps and offers.
ct_fuzz(lib_ambient_life SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/ambientLifeFuzz.cpp DEPS Lib ct_test_support)
