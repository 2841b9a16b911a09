# Benchmarks of the world (lib/World).
# The entity-list protocol: 20,000 entities added to an EntityList, every
# tenth marked for deletion and the queued ones taken out, beside a
# std::vector of pointers with std::unordered_set indices doing the same.
ct_bench(lib_entity_list_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/worldEntityListBench.cpp DEPS Lib)
