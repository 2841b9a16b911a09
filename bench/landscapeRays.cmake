# Rays against the terrain: Landscape::IntersectWithTerrain for 100,000 rays
# of 500 m at shallow angles over a 2048 x 2048 terrain of 5 m cells, beside a
# loop that reads the four corner heights of the cells the same walk visits
# (recorded beforehand), and Landscape::TerrainDepthAlongCurve over the same
# rays; rays per second.
ct_bench(landscape_rays_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/landscapeRaysBench.cpp DEPS Lib)
