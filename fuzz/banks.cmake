# Banks: the archive reader over arbitrary bank files.
ct_fuzz(bank_reader SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/bankReaderFuzz.cpp DEPS El_QStream)
