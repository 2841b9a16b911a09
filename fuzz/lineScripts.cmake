# Line scripts (lib/Commands/lineScript): script text of any bytes read into
# records and labels and stepped a few times with a line budget; saved
# scripts of any classes and values loaded in both passes and stepped once.
ct_fuzz(line_script_text SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/lineScriptTextFuzz.cpp DEPS Lib)
ct_fuzz(line_script_save SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/lineScriptSaveFuzz.cpp DEPS Lib)
