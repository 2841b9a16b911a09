# The network manager's calls without an endpoint beside empty virtual calls
# of the same arguments.
ct_bench(network_manager_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/networkManagerBench.cpp DEPS Lib)
# 100,000 position, orientation and float items encoded and decoded in one
# reserved buffer beside a memcpy of the same values.
ct_bench(network_item_codec_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/networkItemCodecBench.cpp DEPS Lib)
