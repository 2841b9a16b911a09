# The archive of object state: a tree of objects loaded from mutated text
# and binary archives in two passes, then saved again.
ct_fuzz(paramarchive_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/paramArchiveFuzz.cpp DEPS El_ParamArchive)
# Mission selection by path and by name.
ct_fuzz(mission_select_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/missionSelectFuzz.cpp DEPS Lib)
# Arrays of records and spaces of script variables loaded from mutated
# archive text in both passes.
ct_fuzz(archive_transfers_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/archiveTransfersFuzz.cpp DEPS Lib)
