# Benchmarks of Entities and their types (lib/Entities, lib/Soldiers).
# VehicleTypeBank::FindShape over 100,000 model paths (90 % without a land
# class) beside three plain configuration class lookups per path.
ct_bench(lib_vehicle_types_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libVehicleTypesBench.cpp DEPS Lib)
# The entity step drivers: 10,000 entities stepped by SimulateSteps over 600
# frames of 1/60 s beside a plain loop of the same Simulate calls and beside
# the least a driver does (the frame time added to every entity every
# frame, and the same driver calls with no step due); and IntegrateMotion
# for 1,000,000 calls beside a plain Euler step.
ct_bench(lib_entity_simulation_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/entitySimulationBench.cpp DEPS Lib)
# The precision class of position updates: UpdatePrecisionClass for 10,000
# entities against 16 viewers beside a plain nearest-viewer loop.
ct_bench(lib_entity_network_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/entityNetworkBench.cpp DEPS Lib)
# The flag cloth: ClothGrid::Simulate of a 16 x 10 flag over 10,000 frames
# of 1/30 s beside a plain loop over the same spring pairs with std::sqrt.
ct_bench(lib_cloth_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/clothBench.cpp DEPS Lib)
# The trigger scan: 100 "ANY" triggers (half ellipses, half rectangles)
# stepped over 2,000 AI vehicles in trigger steps per second, beside a plain
# loop of the same area tests on the same positions.
ct_bench(lib_detector_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/detectorBench.cpp DEPS Lib)
# Event raisers on entities without handlers: the "Hit" raiser on 10,000 AI
# entities, 100 rounds, beside a plain emptiness and string-length test per
# entity; raises per second.
ct_bench(lib_entity_events_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/entityEventsBench.cpp DEPS Lib)
# Sums over weapon holders: GetAmmoHit and NeedsRearm on an entity of three
# weapons states with 20 magazines each, 1,000,000 calls, beside a plain loop
# over the same magazine arrays computing the same sums; calls per second.
ct_bench(lib_weapons_state_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/weaponsStateBench.cpp DEPS Lib)
# Threat sums: EntityAIFull::GetThreat of an entity with three manned weapon
# holders of four muzzles x three modes, and its type's strategic threat,
# 1,000,000 calls each, beside a plain loop over flat arrays of the same mode
# values computing the same maxima and sums; the heap requests inside the
# timed loops are counted.
ct_bench(lib_threat_sums_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/threatSumsBench.cpp DEPS Lib)
# The magazine fit check: EntityAIFull::CheckMagazineType for a soldier with
# 12 carried magazines (4 types, half loaded) and a new one that needs two
# removals, 1,000,000 checks, beside std::sort of the same 12 records by the
# same three keys plus a pass summing their slot fields, and beside the
# check's required steps over flat arrays; checks per second.
ct_bench(lib_weapon_slots_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/weaponSlotsBench.cpp DEPS Lib)
# The per-holder weapon step: SimulateWeapons on 1000 entities of one state
# with 12 slots and 6 loaded magazines over 1000 frames, beside a plain loop
# that only counts the reload timers of the same magazines; steps per second.
ct_bench(lib_weapon_step_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/weaponStepBench.cpp DEPS Lib)
# The world's entity step: SimulateEntities over 2,000 vehicles on four
# levels, 200 animals and 5,000 very slow entities with empty steps, 1,000
# frames of 0.1 s, beside a plain loop of the same calls through a vector.
ct_bench(lib_world_simulate_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/worldSimulateBench.cpp DEPS Lib)
# The sensing queries of target knowledge: Visible, Audible and
# CanBeLockedBy on 10,000 AI entities, 100 rounds, beside the same formulas
# as one plain inline function over the same values; queries per second.
ct_bench(lib_entity_queries_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/entityQueriesBench.cpp DEPS Lib)
# Target visibility through the line-of-sight cache: GetTargetVisibility for
# 5 targets x 3 holders at 30 queries per second over 10 s of game time with
# a 20 us landscape view test, beside the same queries with the cache
# disabled and beside every pair cached through ObtainVisibility; landscape
# tests and sensor-matrix answers per run.
ct_bench(lib_visibility_tracking_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/visibilityTrackingBench.cpp DEPS Lib)
# Fire evaluation: EvaluateFire of a 30-round magazine over a 120 s horizon
# at 64 distances, 1,000,000 calls, beside a plain loop of the same
# shot-by-shot and burst arithmetic over locals; heap requests counted.
ct_bench(lib_fire_evaluation_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fireEvaluationBench.cpp DEPS Lib)
# Aiming checks and ballistics: GetAimed (unguided, not exact) over 50
# records and 4 holders with the visibility cache warm, 100,000 calls,
# beside a plain loop of the same vector arithmetic; Solve at 1000 m (100
# flight steps), 100,000 calls, beside a plain loop of the same integration.
ct_bench(lib_aiming_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/aimingBench.cpp DEPS Lib)
# Attack positions: FindAttackPosition with a full search and wide rounds
# for an entity 1000 m from its target against a landscape whose view test
# spins 20 us; candidates, view tests, fire evaluations and the share the
# cheap gates turn away per call, beside as many direct EvaluateAttack
# calls and as many bare 20 us spins.
ct_bench(lib_attack_position_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/attackPositionBench.cpp DEPS Lib)
# Weapon and target selection: SelectWeaponAndTarget for 100 armed entities
# of 2 holders against 50 enemies over 100 AI steps, beside as many direct
# EvaluateAttack calls as the decisions made fire checks.
ct_bench(lib_weapon_selection_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/weaponSelectionBench.cpp DEPS Lib)
# Collision avoidance: AvoidCollision for 200 vehicles in a column with 6
# scripted candidates each (2 crewed), 1,000 calls each, beside the same
# column without crewed candidates (no intersection test); the heap
# requests inside the calls are counted.
ct_bench(lib_collision_avoidance_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/collisionAvoidanceBench.cpp DEPS Lib)
# Wound textures: WoundTextureSelections::Apply on a level of 40 sections
# (3 texture selections of 4 sections and 1 material selection, all ready)
# beside copying the sections and setting the same textures and materials
# by index.
ct_bench(lib_wound_textures_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/woundTexturesBench.cpp DEPS Lib)
# Moves types: MotionType::FindMove over 1000 moves and FindAction over the
# 84 built-in actions by names in mixed case, beside an unordered_map lookup
# of the lower-cased names plus the lower-casing.
ct_bench(lib_moves_type_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/movesTypeBench.cpp DEPS Lib)
# The moves graph: FindPath between 10000 random pairs of 600 moves with 20
# edges each, beside a plain std::priority_queue Dijkstra.
ct_bench(lib_moves_graph_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/movesGraphBench.cpp DEPS Lib)
# Motion states: AdvanceTime of 10000 states per 1/60 s step with a blended
# switch every 30 steps, beside a loop of the phase and factor arithmetic
# and a loop of only the steps a state must take.
ct_bench(lib_motion_state_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/motionStateBench.cpp DEPS Lib)
# Heads: Simulate plus AnimateBones of 1000 heads with lip data, beside
# the eight matrix products M x T(v) per head.
ct_bench(lib_head_mimics_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/headMimicsBench.cpp DEPS Lib)
# Bone weight lists: AddWeighted of two sorted lists of 60 bones, beside
# std::merge of the same arrays.
ct_bench(lib_blend_anims_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/blendAnimsBench.cpp DEPS Lib)
# The man type's AI costs: GetFieldCost plus GetBaseCost over a million
# random geography values, beside a loop of two table reads and a product.
ct_bench(lib_man_type_cost_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/manTypeCostBench.cpp DEPS Lib)
# The geometry-level step of men (the collision shape of the move and the
# ground tilt of the body component) for 10000 men, beside copying the
# level's vertices and turning the body's 40, and beside the step's floor.
# The models and moves come from the tests' fixtures.
if(TARGET ct_test_support)
  # Men walking: PrepareMovement plus SimulateStatus of 1000 men, beside
  # the AdvanceTime of their 1000 motion states alone.
  ct_bench(lib_man_moves_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/manMovesBench.cpp DEPS Lib ct_test_support)
  ct_bench(lib_man_collision_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/manCollisionBench.cpp DEPS Lib ct_test_support)
  # The man's whole physical step of 500 walking AI men at importance 0,
  # beside PrepareMovement plus SimulateStatus of the same men.
  ct_bench(lib_man_simulate_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/manSimulateBench.cpp DEPS Lib ct_test_support)
  # Men turning their guns: TurnGun with the aim transforms for 1000 men
  # whose guns keep moving, beside eight Matrix4P products per man, and
  # beside the floor of the three animated axis points plus the products.
  ct_bench(lib_man_aim_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/manAimBench.cpp DEPS Lib ct_test_support)
  # Men's bone matrices: AnimateMatrices of 200 men on a 60-bone skinned
  # level with every transform set, beside PrepareLevelMatrices alone.
  ct_bench(lib_man_skeleton_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/manSkeletonBench.cpp DEPS Lib ct_test_support)
  # The man's object-collision test with a push vector among 6 solid boxes
  # (24 contact records), beside the landscape's contact query for the same
  # man and boxes alone.
  ct_bench(lib_man_object_collision_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/manObjectCollisionBench.cpp
           DEPS Lib ct_test_support)
  # The importance-0 collision resolution of 200 walking men each touching
  # one box, beside two object-collision tests per man.
  ct_bench(lib_man_ground_contact_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/manGroundContactBench.cpp
           DEPS Lib ct_test_support)
  # The free fall of 200 men over flat ground beside one box each, beside
  # the rigid-body step of 200 entities of the same model and contacts.
  ct_bench(lib_man_free_fall_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/manFreeFallBench.cpp
           DEPS Lib ct_test_support)
endif()
