# Line scripts (lib/Commands/lineScript): script text of any bytes read into
# records and labels and stepped a few times with a line budget; saved
# scripts of any classes and values loaded in both passes and stepped once.
ct_fuzz(line_script_text SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/lineScriptTextFuzz.cpp DEPS Lib)
ct_fuzz(line_script_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/lineScriptSaveFuzz.cpp DEPS Lib)
# Script files whose #include lines name any mix of "..", drives,
# separators and long or raw names, through both preprocessing commands;
# every file opened must lie in the game folder.
ct_fuzz(script_preprocess_include SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/scriptPreprocessIncludeFuzz.cpp DEPS Lib ct_test_support)
