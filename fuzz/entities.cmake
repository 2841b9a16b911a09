# Fuzz targets of Entities and their types (lib/Entities, lib/Soldiers).
# Activities and references to activities loaded by their type names.
ct_fuzz(activity_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/activityLoadFuzz.cpp DEPS Lib)
# A supplier's initial cargo: "CfgVehicles" classes with any "TransportWeapons"
# and "TransportMagazines" entries, an entity of each built with its supply
# store and the cargo emptied.
ct_fuzz(lib_supply_cargo SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libSupplyCargoFuzz.cpp DEPS Lib)
# Entity type classes from configuration text through the vehicle type bank,
# each type built and its model data taken and given back.
ct_fuzz(lib_vehicle_types SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libVehicleTypesFuzz.cpp DEPS Lib)
# One ammunition class and one vehicle class of any keys and values through
# the type bank, the ammunition's model data built and given back, its hit
# effects and fly-by sounds asked for.
ct_fuzz(lib_ammo_types SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libAmmoTypesFuzz.cpp DEPS Lib)
# Building types set up on models with random paths and memory levels and
# "ladders" entries of any shape, and the path queries of their entities.
ct_fuzz(lib_building_paths SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libBuildingPathsFuzz.cpp DEPS Lib)
# A type class with any "HitPoints" and "AnimationSources", then hit points
# found by name, sources made for any names and damage results of any length
# applied to its entities.
ct_fuzz(lib_hit_points SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libHitPointsFuzz.cpp DEPS Lib)
# Object and entity network messages with every item from the input, received
# by the creation from a message and by the transfers and errors of entities.
ct_fuzz(lib_network_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libNetworkMessagesFuzz.cpp DEPS Lib)
# AI entity updates (91, 92 with the nested weapons state 167), damage
# updates (121) and weapons states with any selection, names, magazine
# elements, slots and references, received by an armed entity with its crew
# absent, local or remote, then stepped and asked its errors.
ct_fuzz(lib_entity_ai_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libEntityAIMessagesFuzz.cpp DEPS Lib)
# Entity state machines from "CfgFSMs" classes of any shape, stepped in the
# slots of an entity.
ct_fuzz(lib_fsm_entity SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libFsmEntityFuzz.cpp DEPS Lib)
# Archive text with any classes and values loaded in both passes into
# entities with hit points, phases, activities and attachments, an animator,
# a frame on a vehicle, a machine re-created by name and a coded machine.
ct_fuzz(lib_entity_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libEntitySaveFuzz.cpp DEPS Lib)
# "CfgSFX" and "CfgSounds" classes of any shape played by a dynamic sound
# source and by sound objects with and without a speaker for 100 steps, and
# creation messages 174 received by the creation from a message.
ct_fuzz(lib_dynamic_sounds SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libDynamicSoundsFuzz.cpp DEPS Lib)
# Recoil curves from "CfgRecoils" arrays of any length and item type, asked
# for segments, samples, descriptions and the end at any times.
ct_fuzz(lib_recoil_curves SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libRecoilCurvesFuzz.cpp DEPS Lib)
# Saved smokes and slops with any keys and values (NaN and infinities through
# the binary form), loaded in both passes, then stepped and animated.
ct_fuzz(lib_smoke_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libSmokeSaveFuzz.cpp DEPS Lib)
# Saved particle sources with any keys, values, array lengths and kind names
# (NaN and infinities through the binary form), loaded in both passes, then
# stepped ten times with the particles they emit.
ct_fuzz(lib_particle_source_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libParticleSourceSaveFuzz.cpp DEPS Lib)
# Saved cloudlet emitters of each kind with any keys, values (NaN, zero
# and negative intervals and lengths through the binary form), model names
# and class paths, loaded in both passes, started and stepped 100 times.
ct_fuzz(lib_cloudlet_source_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libCloudletSourceSaveFuzz.cpp DEPS Lib)
# "CfgCloudlets" class text with any entries, loaded as particle source types
# of the eight kinds and used to fill and step sources on random values.
ct_fuzz(lib_particle_source_types SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libParticleSourceTypesFuzz.cpp DEPS Lib)
# Saved state of a timed effect source with any "items" counts, element and
# particle source keys, loaded in both passes into a started source and
# stepped ten times.
ct_fuzz(lib_effects_source_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libEffectsSourceSaveFuzz.cpp DEPS Lib)
# Effect type classes with any entries, started as a timed source on an
# entity and built as entity effects of any kind, each stepped ten times.
ct_fuzz(lib_effect_types SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libEffectTypesFuzz.cpp DEPS Lib)
# Received creation messages 73 and 74 with any figures, effects type names
# and vehicle references, through the crater's creation and ten steps.
ct_fuzz(lib_crater_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libCraterMessagesFuzz.cpp DEPS Lib)
# Saved craters and hit marks with any keys, loaded in both passes and
# stepped ten times.
ct_fuzz(lib_crater_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libCraterSaveFuzz.cpp DEPS Lib)
# Received creation messages 75 with any "destroy" references and
# "timeToLive" values, and saved collapses with any "anim" and "destSpeed",
# each stepped 100 times; every collapse due to end must have ended.
ct_fuzz(lib_object_destructed SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libObjectDestructedFuzz.cpp DEPS Lib)
# Received creation messages 175 with any references and factors, and saved
# destruction effects and explosions with any values and missing keys,
# loaded in both passes and stepped 100 times; a made copy holds no factor
# that is not finite.
ct_fuzz(lib_destruction_effects SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libDestructionEffectsFuzz.cpp DEPS Lib)
# Saved wreck smoke sources, free and on a vehicle, with any values and
# missing keys, loaded in both passes and stepped 200 times; no light
# outlives the flash.
ct_fuzz(lib_wreck_smoke SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libWreckSmokeFuzz.cpp DEPS Lib)
# "CfgCloth" >> "flag" values of any kind through the cloth loader and 100
# cloth steps with random pole motion, then random messages 70 (owners,
# texture names, sides) received by a flag pole.
ct_fuzz(lib_flag_cloth SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libFlagClothFuzz.cpp DEPS Lib)
# Triggers: creation messages 68 and updates 69 with any items (kinds, area,
# timeouts, synchronisation ids, texts, nested effects) received through the
# creation from a message, and trigger archives with any keys loaded in both
# passes; each trigger then steps ten times among units, centres and a group.
ct_fuzz(lib_detector SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libDetectorFuzz.cpp DEPS Lib)
# Archive text with any keys, kinds and versions in a magazine's class and a
# magazine type reference, loaded in two passes through the creation from an
# archive against a fixed "CfgMagazines", then saved again.
ct_fuzz(lib_magazine_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libMagazineSaveFuzz.cpp DEPS Lib)
# Magazine messages 110 of any item values, and messages of other classes,
# received into new and existing magazines.
ct_fuzz(lib_magazine_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libMagazineMessagesFuzz.cpp DEPS Lib)
# An AI type class with any reflectors, marker lights, user actions, event
# handlers and selection keys set up on a fixed model, its levels bound and
# unbound, an entity's reflector lights made twice and the model data
# released.
ct_fuzz(lib_ai_type_shape SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libAITypeShapeFuzz.cpp DEPS Lib)
# Archive text with any keys, values and item counts loaded in both passes
# into an armed AI entity of a fixed type with hidden selections and a
# supply store, then saved in a full and a reduced archive and reset.
ct_fuzz(lib_entity_ai_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libEntityAISaveFuzz.cpp DEPS Lib)
# "CfgWeapons" classes with any muzzles, modes, magazines and optics effects
# (values, arrays, self-references, missing classes) loaded through the weapon
# type bank, each muzzle asked about every magazine type and both cursors.
ct_fuzz(lib_weapon_types SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libWeaponTypesFuzz.cpp DEPS Lib)
# A weapons state's saved state: any "Weapons", "Magazines", "magazineSlots",
# "currentWeapon" and fire keys at archive versions 6, 0x10000 and 30, loaded
# in both passes on a fixed type and against fixed weapon classes.
ct_fuzz(lib_weapons_state_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libWeaponsStateLoadFuzz.cpp DEPS Lib)
# A "Damage" entry of any shape loaded as a wound definition, its selections
# of a fixed two-level model built with and without a selection name,
# applied at damage levels 0 to 3 and released.
ct_fuzz(lib_wound_textures SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libWoundTexturesFuzz.cpp DEPS Lib)
# A moves class of any shape loaded through the moves-type bank (one
# animation file present, the others missing), then every action of every
# map and posture and the move lookups of indices around the moves.
ct_fuzz(lib_moves_type SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libMovesTypeFuzz.cpp DEPS Lib ct_test_support)
# A weapon class of any cursor, point and optics names and "Animations", and
# "CfgWeaponCursors" classes of any shape, shown on a model with a memory
# level, every cursor asked for, its sources made, and released.
ct_fuzz(lib_weapon_models SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libWeaponModelsFuzz.cpp DEPS Lib)
# A man class of any shape loaded through the type factory (any breath and
# hit-damage tables, identity and respawn lists), then the breath pick of
# every row around the table at levels inside, outside and not a number;
# then its model set-up on a fixed model of three levels and memory points.
ct_fuzz(lib_man_type SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libManTypeFuzz.cpp DEPS Lib ct_test_support)
# The update of a person (93) with its plain items and player id from the
# input, received by persons without a brain, with a lone brain and with a
# brain in a group of subgroups holding commands with and without ids.
ct_fuzz(lib_person_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libPersonMessagesFuzz.cpp DEPS Lib)
# A person's saved state with any keys, sub-classes and a version of 0 to
# 0x20000, loaded in both passes with and without a brain, then saved in a
# full, an old and a reduced archive.
ct_fuzz(lib_person_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libPersonSaveFuzz.cpp DEPS Lib)
# A man's saved state with any keys, enumeration names, sub-classes and
# reference arrays and a version of 0 to 0x20000, loaded in both passes into
# a man of a fixed type with and without a brain, then saved again.
ct_fuzz(lib_man_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libManSaveFuzz.cpp DEPS Lib ct_test_support)
# The soldier update (95) and position update (96) an owner sends, at times
# of another class, with any plain items (stances, ladder, speeds, links,
# move names), received by men with and without gestures, on foot and in a
# vehicle, in the session states 5 and 10, then both errors.
ct_fuzz(lib_man_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libManMessagesFuzz.cpp DEPS Lib ct_test_support)
# A lip file of any bytes beside a sound, attached to a head at the time
# scales 0.5, 1 and 2, its value asked at 200 times from 0 to 10 s.
ct_fuzz(lib_lip_sync SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libLipSyncFuzz.cpp DEPS Lib ct_test_support)
# The marker, flag, ownership, sound, deletion, target, detector, command,
# group, leader and waypoint messages decoded from any bytes and
# transferred into their message objects (the marker and the waypoint
# through their nested records) against a person, an entity, groups, a
# subgroup, a detector and a brain; a command's content is read to its end
# within its bounds.
ct_fuzz(lib_shared_state_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/sharedStateMessagesFuzz.cpp DEPS Lib)
