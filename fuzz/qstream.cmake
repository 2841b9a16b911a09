# Codecs of the streams layer: LZSS and LZO decoders over hostile input.
ct_fuzz(lzss_decode SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/lzssDecodeFuzz.cpp DEPS El_QStream)
ct_fuzz(lzss_roundtrip SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/lzssRoundTripFuzz.cpp DEPS El_QStream)
ct_fuzz(lzo_decode SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/lzoDecodeFuzz.cpp DEPS El_QStream)
# Quad-tree grids read from their file form, of every cell width and size.
ct_fuzz(quadtree_read SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/quadtreeReadFuzz.cpp DEPS El_QStream)
