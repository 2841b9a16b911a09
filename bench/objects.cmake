# Benchmarks of Objects and the shape bank (lib/Objects).
# The shape bank: hits among 5,000 registered models (names lower-cased and
# interned per request) beside a std::unordered_map of the lower-cased names.
ct_bench(lib_shape_bank_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libShapeBankBench.cpp DEPS Lib)
