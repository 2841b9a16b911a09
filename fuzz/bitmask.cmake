# Bit masks: arbitrary operation sequences checked against a std::set model.
ct_fuzz(bitmask_ops SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/bitMaskOpsFuzz.cpp DEPS Es)
