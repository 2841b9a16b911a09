# Saved script values of the game's nine kinds from archives of any classes
# and values, in both database forms, loaded in both passes into a world of
# a few entities, groups, target records and script VMs.
ct_fuzz(lib_game_values SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libGameValuesFuzz.cpp DEPS Lib)
# A script context with sleeping items loaded from mutated text archives into
# an evaluator given the game's registration, then run at a few game times.
ct_fuzz(lib_script_sleep_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libScriptSleepLoadFuzz.cpp DEPS Lib)
# The five particle commands with script values of any shape, mostly
# well-formed particle, random and circle arrays with a few elements
# replaced; a failed command must leave the particle source as it was.
ct_fuzz(lib_particle_commands SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libParticleCommandsFuzz.cpp DEPS Lib ct_test_support)
# Configuration text parsed as the global configuration, every entry that
# the configuration commands reach read as text and array and its CONFIG
# value saved and loaded.
ct_fuzz(lib_config_commands SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libConfigCommandsFuzz.cpp DEPS Lib)
# A campaign's "objects.sav" in binary or text form: every saved status and
# identity loaded into a soldier and a car, each load answering true or
# false.
ct_fuzz(lib_campaign_status SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libCampaignStatusFuzz.cpp DEPS Lib ct_test_support)
