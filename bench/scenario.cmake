# One simulated minute of the scenario of tests/scenario (two sides of
# soldiers stepped by the world's own frame, headless): 1,200 frames of
# 0.05 s after the first minute, reported as simulated seconds per CPU
# second.
if(TARGET scenario_scene)
  ct_bench(scenario_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/scenarioMinuteBench.cpp DEPS scenario_scene)
endif()
