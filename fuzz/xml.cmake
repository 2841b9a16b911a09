# The XML reader over arbitrary bytes.
ct_fuzz(xml_sax SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/xmlSaxFuzz.cpp DEPS El_Xml)
