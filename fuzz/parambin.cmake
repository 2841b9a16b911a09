# The binary configuration reader: any bytes load or fail with a code; what
# loads is written again and must load back.
ct_fuzz(parambin_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/paramBinFuzz.cpp DEPS El_ParamFile)
