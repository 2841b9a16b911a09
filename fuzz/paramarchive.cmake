# The archive of object state: a tree of objects loaded from mutated text
# and binary archives in two passes, then saved again.
ct_fuzz(paramarchive_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/paramArchiveFuzz.cpp DEPS El_ParamArchive)
# Mission selection by path and by name.
ct_fuzz(mission_select_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/missionSelectFuzz.cpp DEPS Lib)
# Arrays of records and spaces of script variables loaded from mutated
# archive text in both passes.
ct_fuzz(archive_transfers_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/archiveTransfersFuzz.cpp DEPS Lib)
# Mission folders of any world, mission, subdirectory and parameter texts.
ct_fuzz(mission_folders_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/missionFoldersFuzz.cpp DEPS Lib ct_test_support)
# A quoted value looked for in any text with any key.
ct_fuzz(quoted_value_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/quotedValueFuzz.cpp DEPS Lib)
# An array of links to entities loaded from mutated archive text in both
# passes, with counts that the saved classes may not hold.
ct_fuzz(lib_entity_links_load SOURCE ${CMAKE_CURRENT_LIST_DIR}/libEntityLinksLoadFuzz.cpp DEPS Lib)
