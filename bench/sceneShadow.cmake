# The light factor of the landscape shadow map at random positions over a
# covered 200 x 200 map, beside a plain bilinear read of a float array plus
# the surface height at the same positions.
ct_bench(scene_shadow_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sceneShadowBench.cpp DEPS Lib)
