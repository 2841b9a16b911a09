# Ground contact and line of sight: Landscape::GroundCollision of a 40-vertex
# land-contact level at 100,000 positions of a 1024 x 1024 terrain without
# roadway objects beside 40 Landscape::SurfaceYExt calls per position, and
# Landscape::Visible (view lines) over 100,000 pairs 300 m apart with
# 100,000 objects beside Landscape::IntersectWithTerrain over the same
# segments; calls per second.
ct_bench(landscape_ground_contact_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/landscapeGroundContactBench.cpp DEPS Lib)
