# Decoding speed of the streams layer's codecs beside liblzo2 and zlib.
find_package(ZLIB REQUIRED)
ct_bench(qstream_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qstreamBench.cpp DEPS El_QStream ZLIB::ZLIB)
