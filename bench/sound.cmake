# Decoding of delta-packed sounds (8 and 4 bits per sample) beside memcpy of
# the decoded size.
ct_bench(sound_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/soundBench.cpp DEPS El_SoundFile)
