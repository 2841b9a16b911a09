# Entry lookups with and without the entry index; archive save and load speed.
ct_bench(paramarchive_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/paramArchiveBench.cpp DEPS El_ParamArchive)
