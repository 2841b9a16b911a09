# Controls built from resource classes of the input, with every event fired.
ct_fuzz(ui_control SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiControlFuzz.cpp DEPS Lib)
