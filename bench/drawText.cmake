# Structured text layout of a generated 100 KB text into a 600 px area with a
# fixed-width engine, beside a plain greedy word wrap of the same text.
ct_bench(draw_text_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/drawTextBench.cpp DEPS Lib)
