# The XML reader over arbitrary bytes.
ct_fuzz(xml_sax SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/xmlSaxFuzz.cpp DEPS El_Xml)
# The configuration tree built from arbitrary XML, then written back.
ct_fuzz(xml_config SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/xmlConfigFuzz.cpp DEPS Ostmirel)
