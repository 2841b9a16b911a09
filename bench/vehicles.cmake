# Benchmarks of the crewed vehicles (lib/Vehicles).
# Turret::Simulate of a stabilised two-level turret tree, turret steps per
# second, beside a plain loop of six 3x3 matrix products and four atan2f
# calls per turret.
ct_bench(lib_turret_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/turretBench.cpp DEPS Lib)
