# The configuration text reader: parse, write, parse the written text again.
ct_fuzz(paramfile_text_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/paramFileTextFuzz.cpp DEPS El_ParamFile)
# The same behind the preprocessor, as the programs read configuration files.
ct_fuzz(paramfile_preprocessed_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/paramFilePreprocessedFuzz.cpp
  DEPS El_ParamFile El_PreprocC)
