# The macro preprocessor of configuration text.
ct_fuzz(preproc_text SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/preprocFuzz.cpp DEPS El_PreprocC)
