# Benchmarks of smoke and cloudlets (lib/Smokes).
# 10,000 cloudlets with a two-row colour table stepped 100 times by 1/30 s,
# beside a plain loop over structures of the same fields.
ct_bench(lib_cloudlet_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/smokeBench.cpp DEPS Lib)
