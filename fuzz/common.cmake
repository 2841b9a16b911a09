# The basic library: the map-file parser and the symbol undecorator.
ct_fuzz(map_file_symbols SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/mapFileSymbolsFuzz.cpp DEPS El_Common)
