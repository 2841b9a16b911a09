# The controls container: drawing a screen of 200 static controls beside the
# same viewport calls made directly, and the control under 1,000 points.
ct_bench(lib_ui_container_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/uiContainerBench.cpp DEPS Lib)
