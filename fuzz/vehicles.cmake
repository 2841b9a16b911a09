# Fuzz targets of the crewed vehicles (lib/Vehicles).
# A crewed vehicle class of "CfgVehicles" from configuration text (turret
# trees of any depth, also inheriting back from an ancestor, "Sounds" and
# "SoundEvents" of any shape, odd arrays) made into a crewed type on a fixed
# model with memory points and crew proxies: its levels bound and unbound,
# turret paths from the input looked up, the animation sources made and the
# model data released and bound again.
ct_fuzz(lib_crewed_type SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libCrewedTypeFuzz.cpp DEPS Lib)
# A crewed vehicle's saved state with any keys, values, kinds, counts and
# versions, loaded in both passes into a vehicle of three cargo seats and
# two turrets, then saved in full, old and status archives and asked for
# its seats and readiness.
ct_fuzz(lib_transport_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libTransportSaveFuzz.cpp DEPS Lib)
# A turret tree's saved state with any keys, counts, paths and versions,
# loaded into a vehicle of one turret with one nested turret (gunners with
# brains seated afterwards) beside a turret reference by owner and path,
# then ten aimed and stabilised simulation steps and saves at three
# versions.
ct_fuzz(lib_turret_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libTurretSaveFuzz.cpp DEPS Lib)
# Configuration text with any "gearBox" array and "inputTurnCurve" entry
# (nested arrays, strings, empty members, huge and NaN-producing numbers):
# the gearbox loaded with a top speed from the input and stepped through 100
# gear choices at rising times, and the curve family loaded and evaluated
# over a grid.
ct_fuzz(lib_gear_box_curve SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libGearBoxCurveFuzz.cpp DEPS Lib)
# Classes of "CfgVehicles" of the simulations "thing" and "thingeffect"
# with keys of any value and arrays of any size, made by the type bank and
# simulated once on a flat landscape.
ct_fuzz(lib_thing_type SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libThingTypeFuzz.cpp DEPS Lib)
# Crewed vehicle, turret and door messages (94, 236, 100, 191, 180, 237)
# with ids naming nothing or other vehicles' crews, arrays of any length and
# any floats, received by a remote vehicle with crew, its turrets and a
# door, then one step; every person sits in at most one seat afterwards.
ct_fuzz(lib_transport_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libTransportMessagesFuzz.cpp DEPS Lib)
# Airplane and helicopter classes of "CfgVehicles" (short or empty
# "envelope" and "ejectSpeed" arrays, keys missing or of the wrong kind, any
# top speed) made into both types on a model with interior views, rotor
# selections and memory points: levels bound and unbound, the lift asked for
# any speed, collective and altitude, path costs taken and the animation
# sources read on new vehicles.
ct_fuzz(lib_air_types SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libAirTypesFuzz.cpp DEPS Lib)
# A car class of "CfgVehicles" ("PlateInfos" of any shape, any "scudModel"
# names, odd "HitPoints", handling keys of any value) made into a car type
# on a model with plates, a land-contact level and rocket proxies and on one
# without a land-contact level: levels bound and unbound, path costs taken
# for bytes of the input, the animation sources read on a new car, and the
# model data released.
ct_fuzz(lib_car_type SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libCarTypeFuzz.cpp DEPS Lib)
# Pairs of ground vehicle and airplane messages (97, 103, 104), mixed with
# other classes of their chains, with members of any value, extreme integers
# and non-finite floats: both errors both ways with any elapsed time, then
# destruction.
ct_fuzz(lib_vehicle_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libVehicleMessagesFuzz.cpp DEPS Lib)
# Contact records of any depth, normal (zero, opposite, not of unit length),
# surface and object (static ones of every destruction kind, a passable
# one, a movable one, another vehicle local or remote) fed to three contact
# steps of an unpowered vehicle through a double of the collision queries;
# the frame and the speeds stay finite.
ct_fuzz(lib_transport_contacts SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libTransportContactsFuzz.cpp DEPS Lib)
# A radio sentence's formatted number with any format text (one integer
# conversion or not, any flags, widths, precisions, lengths and literal
# text) and any value, written and said.
ct_fuzz(lib_sentence_format SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libSentenceFormatFuzz.cpp DEPS Lib)
# A crewed vehicle's radio channel from archive text: queued and current
# messages of any type number (the vehicle's own orders among them) with
# any keys and values, loaded in both passes into the channel of a vehicle
# with a driver and two gunners and spoken to the end.
ct_fuzz(lib_vehicle_radio_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libVehicleRadioLoadFuzz.cpp DEPS Lib)
# The orders given inside a crewed vehicle as received from a peer: data of
# each of the twelve message types with any ids, numbers, vectors and
# names, sometimes of another type than the order's, transferred into the
# order, which then prepares its sentence and is spoken.
ct_fuzz(lib_vehicle_radio_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libVehicleRadioMessagesFuzz.cpp DEPS Lib)
# Tank and tank-or-car messages (97, 98, 99), sometimes of another class in
# their contexts, with any brake, wanted values and position items
# (non-finite floats, any integers), received by a remote tank, measured,
# then one step; the wishes and thrusts stay finite.
ct_fuzz(lib_tank_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libTankMessagesFuzz.cpp DEPS Lib)
# Car messages (101, 102), sometimes of another class in their contexts,
# with plate texts of any bytes and length, any launcher state, wanted
# values and position items (non-finite floats, any integers), received by
# a remote car, measured, then one step; the wishes, launcher state, thrust
# and steering stay finite.
ct_fuzz(lib_car_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libCarMessagesFuzz.cpp DEPS Lib)
# Motorcycle messages (112, 113), sometimes of another class in their
# contexts, with plate texts of any bytes and length, any wanted values and
# position items (non-finite floats, any integers), received by a remote
# bike, measured, then one step; the wishes stay within -1..1.
ct_fuzz(lib_motorcycle_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libMotorcycleMessagesFuzz.cpp DEPS Lib)
# A car's saved state with any keys, values, kinds and versions, loaded in
# both passes and saved in a full and a reduced archive; the driving and
# launcher members stay finite.
ct_fuzz(lib_car_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libCarSaveFuzz.cpp DEPS Lib)
# A bike's saved state with any keys, values, kinds and versions, loaded
# in both passes and saved in a full and a reduced archive; the six driving
# members stay finite.
ct_fuzz(lib_motorcycle_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libMotorcycleSaveFuzz.cpp DEPS Lib)
# An AI airplane's saved state with any keys, values, kinds and versions,
# loaded in both passes and saved in a full and a reduced archive; the
# loaded flight phase, flap position and flight values stay in range.
ct_fuzz(lib_airplane_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libAirplaneSaveFuzz.cpp DEPS Lib)
# Helicopter messages (123, 105, 106), sometimes of another class in their
# contexts, with members of any value (non-finite floats and vectors, any
# integers), any client state and initial mark, received by a remote AI
# helicopter, measured, then one step; the wishes stay finite, the
# enumerations in their tables and the frame finite.
ct_fuzz(lib_helicopter_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libHelicopterMessagesFuzz.cpp DEPS Lib)
# AI airplane messages (103, 104), sometimes of another class in their
# contexts, with the airplane's members of any value (non-finite floats and
# vectors, any integers) and the entity's position items within flying
# values, received by a remote AI airplane, measured, then one step; the
# wishes stay finite, the flaps, flight phase, stop mode and result in range
# and the frame finite.
ct_fuzz(lib_airplane_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libAirplaneMessagesFuzz.cpp DEPS Lib)
# The parachute's update (107), sometimes of another class in its context,
# with any wanted tail value and crewed vehicle items, received by a remote
# parachute, measured, then one step; then archive text loaded into a
# parachute and saved in a full and an identity archive. The wanted tail
# value stays finite.
ct_fuzz(lib_parachute_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libParachuteMessagesFuzz.cpp DEPS Lib)
# Bird messages (169, 118, 119), sometimes of another class in their
# contexts, with members of any value (non-finite floats and vectors, any
# integers), received by a remote bird, measured, then one step at full or
# low precision; the pilot values and wishes stay finite, the steering state
# in its table and the frame finite.
ct_fuzz(lib_seagull_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libSeaGullMessagesFuzz.cpp DEPS Lib)
# Boat messages (108, 109), sometimes of another class in their contexts,
# with wanted throttles, stop positions and sink depths of any value
# (non-finite floats and vectors), stop states of any integer and the
# entity's position items, received by a remote AI boat, measured, then one
# step; the wishes, sink depth and stop position stay finite and the stop
# state in its table.
ct_fuzz(lib_ship_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libShipMessagesFuzz.cpp DEPS Lib)
# The weapon fire and cargo messages 36 to 44 decoded from any bytes and
# transferred into their message objects against two vehicles with a
# turret each, a person and an entity; a weapons state message that does
# not name the second vehicle leaves its weapons states unchanged.
ct_fuzz(lib_weapon_cargo_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libWeaponCargoMessagesFuzz.cpp DEPS Lib)
# The crew, attachment, weapon and damage requests, the unit and group
# requests and the object movement, animation and effect requests decoded
# from any bytes and transferred into their message objects (sometimes of
# the next type, which must refuse them) against a person, a vehicle with a
# turret, AI entities, a brain, a plain object, groups, a subgroup and a
# fireplace; a request's route names one of its own ids.
ct_fuzz(lib_crew_weapon_requests SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libCrewWeaponRequestsFuzz.cpp DEPS Lib)
