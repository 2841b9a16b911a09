# The installer's readers of outside data: the setup script (read, tokens,
# text references, every command), setup.crc, the payload trailer and the
# built-in file list, the resource-section lookup, bank extraction, and the
# undo of install log entries inside a sandbox.
ct_fuzz(setup_script SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/setupScriptFuzz.cpp DEPS Setup)
ct_fuzz(setup_crc_list SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/setupCrcListFuzz.cpp DEPS Setup)
ct_fuzz(setup_payload SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/setupPayloadFuzz.cpp DEPS Setup)
ct_fuzz(setup_resource_section SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/setupResourceSectionFuzz.cpp DEPS Setup)
ct_fuzz(setup_bank_extract SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/setupBankExtractFuzz.cpp DEPS Setup)
ct_fuzz(setup_undo_log_entry SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/setupUndoLogEntryFuzz.cpp DEPS Setup)
# The gzip member stream (member CRCs fixed up by the harness), result lines
# and the result dialog made from them, and the space text's format check.
ct_fuzz(setup_gzip_stream SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/setupGzipStreamFuzz.cpp DEPS Setup)
ct_fuzz(setup_result_lines SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/setupResultLinesFuzz.cpp DEPS Setup)
ct_fuzz(setup_space_text SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/setupSpaceTextFuzz.cpp DEPS Setup)
