# The file server's preload list over hostile text.
ct_fuzz(fileserver_preload SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fileServerPreloadFuzz.cpp DEPS El_FileServer)
