# Benchmarks of the crewed vehicles (lib/Vehicles).
# Turret::Simulate of a stabilised two-level turret tree, turret steps per
# second, beside a plain loop of six 3x3 matrix products and four atan2f
# calls per turret.
ct_bench(lib_turret_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/turretBench.cpp DEPS Lib)
# Transport::FindTurretByGunner of the last of nine positions (a driver and
# eight turrets two levels deep), ns per search, beside a flat loop over the
# same nine position records.
ct_bench(lib_crew_walk_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/crewWalkBench.cpp DEPS Lib)
# The contact solver on nine box-on-ground contacts (27 forces), 10000
# seeded problems: whole solves per second, beside LAPACK's sgetrf + sgetrs
# of the same 27 x 27 matrices and the kit's own LuFactor + LuSolve; and the
# vehicle contact resolver's steps (27 records against a static object)
# beside the bare solve of the problems they build.
find_package(LAPACK REQUIRED)
ct_bench(lib_contact_solver_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/contactSolverBench.cpp DEPS Lib ${LAPACK_LIBRARIES})
# ThingEffectLight::Simulate over 2,000 cartridge cases with air friction
# and an ambient source on a flat landscape, steps per second, beside
# Entity::IntegrateMotion alone on the same bodies.
ct_bench(lib_thing_effect_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/thingEffectBench.cpp DEPS Lib)
# Transport::SimulateAI plus Simulate of a vehicle with four turrets and six
# crew, every hook empty, ns per vehicle step, beside six turret walks of a
# functor that records nothing over the same vehicle.
ct_bench(lib_vehicle_step_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vehicleStepBench.cpp DEPS Lib)
# Transport::Sound of a vehicle with two sound set groups of six entries and
# one event group of four, every wave open, ns per step, beside the same
# compiled expressions evaluated alone and a stripped loop of the step's
# required wave and voice calls.
ct_bench(lib_transport_sounds_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/transportSoundsBench.cpp DEPS Lib)
# CalculateError plus CalculateErrorDt over 10,000 pairs of airplane
# position updates (104) and 10,000 pairs of airplane updates (103), pairs
# per second, beside a plain loop over structs of the same members summing
# the same weighted differences, and the class checks of the chain alone.
ct_bench(lib_vehicle_messages_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vehicleMessagesBench.cpp DEPS Lib)
# TankOrCar::SimulateCommon of 500 vehicles with four exhausts each, vehicle
# steps per second, beside the loop that only builds the exhausts'
# eight-float vectors from plain values and writes them to an array.
ct_bench(lib_tank_or_car_exhaust_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tankOrCarExhaustBench.cpp DEPS Lib)
# Transport::SimulateContacts of an awake vehicle with eight ground contacts
# on flat terrain and two object contacts, ns per step, beside the step's
# collision queries alone (GroundCollision and VehicleCollision of the same
# frame and the two object records).
ct_bench(lib_transport_contacts_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/transportContactsBench.cpp DEPS Lib)
# TankType::GetBaseCost and GetFieldCost over 1,000,000 random geography
# words, calls per second, beside a lookup of the same answers in a
# precomputed 16384-entry table, and the floor of one virtual call answered
# by the AI type's default.
ct_bench(lib_tank_type_cost_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tankTypeCostBench.cpp DEPS Lib)
# The ground vehicles' ballistic lead: a shell's 0.2 s flight to targets at
# 200 m, 1000 m and 2000 m, flights per second, beside the closed-form
# flight time and gravity drop of the same targets.
ct_bench(lib_ballistic_lead_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ballisticLeadBench.cpp DEPS Lib)
# The car's turn cost (directly and through the path finder's slot) and
# field cost, ns per call over 1024 seeded random inputs, beside a plain
# read of a 257-entry table per input.
ct_bench(lib_car_path_cost_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/carPathCostBench.cpp DEPS Lib)
# Car::ContactForces with eight sprung ground contacts and four contacts
# against one static object, ns per call, beside the unpowered vehicle's
# contact step over the same contacts (its integration left out).
ct_bench(lib_car_forces_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/carForcesBench.cpp DEPS Lib)
ct_bench(lib_car_step_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/carStepBench.cpp DEPS Lib)
# Ship::Simulate of a light boat at 5 m/s on eight water contacts, ns per
# step, beside the motorcycle's whole step over its two sprung ground contacts.
ct_bench(lib_ship_step_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shipStepBench.cpp DEPS Lib)
# Motorcycle::Simulate of one step at the finest importance (1/80 s) on
# flat ground with two sprung contacts, ns per step, beside the car's step
# on its rig in the same run.
ct_bench(lib_motorcycle_step_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/motorcycleStepBench.cpp DEPS Lib)
# Tank::Simulate of a tank at full thrust on flat terrain, ns per step,
# beside the fine ground query and the integration alone.
ct_bench(lib_tank_step_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tankStepBench.cpp DEPS Lib)
# SeaGull::Simulate of 500 AI birds flying over flat ground, 1000 steps,
# bird steps per second, beside Entity::IntegrateMotion alone on the same
# bodies and the floor of the steps the flight requires (predicted frame,
# integration, terrain height, move).
ct_bench(lib_sea_gull_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/seaGullBench.cpp DEPS Lib)
# Helicopter::Simulate of 200 hovering helicopters over flat ground, 1000
# steps, in helicopter steps per second, beside the integration and the
# ground query alone on the same bodies.
ct_bench(lib_helicopter_step_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/helicopterStepBench.cpp DEPS Lib)
# Airplane::Simulate of 200 cruising airplanes, 1000 steps, in airplane
# steps per second, beside the integration alone on the same bodies.
ct_bench(lib_airplane_step_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/airplaneStepBench.cpp DEPS Lib)
