# The chat command lookup with arbitrary texts and lengths, and the limit
# text of arbitrary float bit patterns.
ct_fuzz(network_utilities SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/networkUtilitiesFuzz.cpp DEPS Lib)
