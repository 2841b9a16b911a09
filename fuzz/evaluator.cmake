# The script compiler and run loop over arbitrary script text.
ct_fuzz(script_evaluate SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/scriptEvaluateFuzz.cpp DEPS El_Evaluator)
