# Banks: the archive reader over arbitrary bank files.
ct_fuzz(bank_reader SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/bankReaderFuzz.cpp DEPS El_QStream)
# The progressive trailer hash check of a bank over arbitrary bank files.
ct_fuzz(bank_hash_check SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/bankHashCheckFuzz.cpp DEPS El_QStream)
# Key and signature files, and the provider's key import and check.
ct_fuzz(signature_files SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/signatureFilesFuzz.cpp DEPS El_QStream)
