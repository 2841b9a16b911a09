# Signs of life: GlobalAlive with and without a running freeze watchdog, and
# the XML reader (which calls it once per token) both ways.
ct_bench(global_alive_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/globalAliveBench.cpp DEPS Es El_Xml El_QStream)
