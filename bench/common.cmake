# CRC-32 throughput of the checksum calculator beside zlib's crc32 on the
# same buffer (zlib uses the reflected polynomial, but the work per byte is
# the same kind).
find_package(ZLIB REQUIRED)
ct_bench(common_crc_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/commonCrcBench.cpp DEPS El_Common ZLIB::ZLIB)
