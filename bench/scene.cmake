# Benchmarks of the scene (lib/Scene).
# The software transform: a 1024-vertex level through the vertex table's
# construction, outcodes and projection beside a plain loop applying the same
# 3 x 4 matrix and perspective divide to the same positions (Mvertices/s);
# and clipping 10,000 faces by outcodes, 30 % of them crossing the near
# plane (faces/s).
ct_bench(lib_trans_light_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libTransLightBench.cpp DEPS Lib)
# The draw list: 20,000 objects of 50 models added and the frame prepared
# (ms per frame from the second frame on, heap requests per frame), beside
# std::sort of the 20,000 entry pointers by (model, level).
ct_bench(scene_draw_list_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sceneDrawListBench.cpp DEPS Lib)
# The level of detail of 20,000 objects over 100 ready models of 5 levels:
# Scene::LevelFromDistance then LODShape::UseLevel with the previous
# frame's level, beside a plain loop of the same projected area and face
# search (ns per object).
ct_bench(scene_levels_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sceneLevelsBench.cpp DEPS Lib)
# The night light grid: BuildLightGrid with 32 active secondary lights over
# 120 x 120 cells of 50 m, beside a plain loop of the squared distances from
# the same lights to every cell centre (ms per frame).
ct_bench(scene_light_grid_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sceneLightGridBench.cpp DEPS Lib)
# Instanced drawing: Scene::DrawInstanced of 10,000 single entries of one
# model into the recording engine counting only, beside memcpy of as many
# instance records (instances per second).
ct_bench(scene_draw_instanced_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sceneDrawInstancedBench.cpp DEPS Lib)
# Lit colours: GetLitColor of a point light and of a reflector over
# 1,000,000 points, beside a plain loop of each point's squared distance and
# dot product with the same light (points per second).
ct_bench(scene_lights_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sceneLightsBench.cpp DEPS Lib)
