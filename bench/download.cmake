# A 100 MB loopback download through DownloadToFile (one byte at a time
# through the 256-byte read buffer) beside libcurl writing straight to a file.
# The loopback server is the tests' helper, so it needs the test build.
find_package(CURL REQUIRED)
if(TARGET ct_test_support)
  ct_bench(download_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/downloadBench.cpp
    DEPS El_Xml CURL::libcurl ct_test_support)
endif()
