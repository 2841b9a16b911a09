# Streams: the decoding of UTF-16 and UTF-8 text with byte-order marks.
ct_fuzz(unicode_text SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/unicodeTextFuzz.cpp DEPS El_QStream)
