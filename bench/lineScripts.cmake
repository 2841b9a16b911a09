# Loading a generated 20,000-line line script (reading, parsing and
# compiling), in lines per second, beside compiling the same texts alone.
ct_bench(line_script_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/lineScriptBench.cpp DEPS Lib)
