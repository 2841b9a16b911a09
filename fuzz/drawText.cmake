# Structured text: markup parsing, then layout, drawing and measuring with a
# fixed-width engine; and loading a structured text from an archive.
ct_fuzz(draw_text_markup SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/drawTextMarkupFuzz.cpp DEPS Lib)
ct_fuzz(draw_text_archive SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/drawTextArchiveFuzz.cpp DEPS Lib)
# Formatted structured text: numbered placeholders over arbitrary formats.
ct_fuzz(draw_text_formatted SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/drawTextFormattedFuzz.cpp DEPS Lib)
