# Sound files: the WAVE, packed and Ogg Vorbis readers over memory.
ct_fuzz(sound_read SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/soundReadFuzz.cpp DEPS El_SoundFile)
