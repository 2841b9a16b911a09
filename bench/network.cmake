# The network manager's calls without an endpoint beside empty virtual calls
# of the same arguments.
ct_bench(network_manager_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/networkManagerBench.cpp DEPS Lib)
