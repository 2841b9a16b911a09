# The script compiler and run loop over arbitrary script text.
ct_fuzz(script_evaluate SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/scriptEvaluateFuzz.cpp DEPS El_Evaluator)
# Script state (values, variable tables, a VM context) loaded from mutated
# archives in two passes, then run with a budget of statements.
ct_fuzz(script_state_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/scriptStateLoadFuzz.cpp DEPS El_Evaluator)
# Description markup of the command documentation turned into HTML.
ct_fuzz(description_to_html SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/descriptionToHtmlFuzz.cpp DEPS El_Evaluator)
