# Benchmarks of smoke and cloudlets (lib/Smokes).
# 10,000 cloudlets with a two-row colour table stepped 100 times by 1/30 s,
# beside a plain loop over structures of the same fields.
ct_bench(lib_cloudlet_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/smokeBench.cpp DEPS Lib)
# 20,000 particles (size and colour arrays of 4 entries, rubbing 0.5)
# stepped 100 times by 1/30 s, beside a plain loop over structures doing
# the same arithmetic (drag, gravity, array lerp, 3 x 3 product).
ct_bench(lib_particle_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/particleBench.cpp DEPS Lib)
# Filling a particle source from a type of 23 expression entries with
# 4-element arrays, beside the same number of direct evaluations of the
# type's compiled expressions.
ct_bench(lib_particle_source_type_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/particleSourceTypeBench.cpp DEPS Lib)
# EntityEffects::Simulate of 1,000 entities with two expression lights and
# two expression particle sources each for 100 steps, beside the same
# number of direct evaluations of their compiled expressions.
ct_bench(lib_entity_effects_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/entityEffectsBench.cpp DEPS Lib)
# 1,000 smoke sources at mixed distances stepped 300 times by 1/30 s,
# counting the cloudlets they make, beside a plain loop that makes as many
# cloudlets with fixed values.
ct_bench(lib_cloudlet_source_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cloudletSourceBench.cpp DEPS Lib)
