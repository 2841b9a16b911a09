# Fuzz targets of the shots (lib/Shots).
# Saved shots of each of the seven classes with any keys and values ("Parent"
# references, "timeToLive" with NaN and infinities through the binary form),
# loaded in both passes and stepped ten times.
ct_fuzz(lib_shot_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libShotSaveFuzz.cpp DEPS Lib)
# A saved shell with any keys and values stepped 50 times over flat ground
# among walls (one a face of no thickness found by every query); each step
# must end within the nesting bound.
ct_fuzz(lib_shell_flight SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libShellFlightFuzz.cpp DEPS Lib ct_test_support)
# A saved missile with any keys and values (target references, engine and
# lock names, effect-source subclasses) loaded in both passes and stepped 100
# times near a target over flat ground and beside a wall.
ct_fuzz(lib_missile_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libMissileSaveFuzz.cpp DEPS Lib ct_test_support)
# Received creation messages 71 with any type names, parent references and
# figures (NaN, infinities, huge values, any matrix), then a mine update 134
# with any values, through the copy's creation and update and ten steps.
ct_fuzz(lib_shot_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libShotMessagesFuzz.cpp DEPS Lib)
