# Profile folder names: decoding arbitrary names, and encoding round trips.
ct_fuzz(profile_name_decode SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/profileNameDecodeFuzz.cpp DEPS El_Common)
