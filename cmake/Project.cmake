# Shared compile settings and the helpers every folder uses to declare its
# library, its tests, its benchmarks and its fuzz targets.

# Frame pointers everywhere: the crash report walks the frame chain to name
# the callers (clang keeps them in leaf functions too; gcc leaves a leaf that
# needs no stack without a frame).
add_compile_options(-ffp-contract=off -fno-strict-aliasing -fno-omit-frame-pointer -mno-omit-leaf-frame-pointer -Wall -Wextra -Wno-unused-parameter)
# The build is free of warnings with g++ and clang; CI keeps it so by making
# every warning an error (scripts/build-env.sh turns this on under CI=true).
option(CT_WERROR "Treat compiler warnings as errors" OFF)
if(CT_WERROR)
  add_compile_options(-Werror)
endif()

if(CT_SANITIZE OR CT_BUILD_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(CT_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(CT_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "CT_BUILD_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  # Every object carries libFuzzer's coverage counters; only the fuzz targets
  # link libFuzzer itself (ct_fuzz), so the test programs of the same build
  # keep GoogleTest's main and the sanitizer runtime serves the counters.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Sources kept out of unity batches (ct_make_unity_batches below, and the fuzz
# programs' batches, ct_fuzz_batches): each
# defines a file-local name (anonymous namespace or static) that another
# source of the same target defines too, which a batch would turn into one
# translation unit, or needs a definition of its own (a batch compiles with
# the target's). Paths are relative to the project root.
set(CT_UNITY_EXCLUDED
  El/QStream/qbankList.cpp
  El/QStream/qstream.cpp
  img/zolvatex/pictureJpeg.cpp
  img/zolvatex/picturePipeline.cpp
  img/zolvatex/picturePng.cpp
  img/zolvatex/pictureTga.cpp
  kovelize/folderConvert.cpp
  lib/Commands/gameDialogCommands.cpp
  lib/World/worldHud.cpp
  tests/El/ParamFile/paramFileWriteTest.cpp
  tests/El/QStream/fileFunctionsTest.cpp
  tests/El/QStream/qbankTest.cpp
  tests/Es/Platform/processTest.cpp
  tests/img/zolvatex/textureHintsTest.cpp
  tests/lib/Commands/contentCommandsTest.cpp
  tests/lib/Network/serverIntegrityTest.cpp
  tests/lib/Network/serverMessagesTest.cpp
  tests/lib/Network/clientBanksTest.cpp
  tests/kovelize/makeAndDependencyTests.cpp
)

# Unity builds, made here instead of by CMake: every target whose UNITY_BUILD
# is on (all of them in the sanitizer builds, CMAKE_UNITY_BUILD; the
# libraries, ct_library, and the test programs, ct_test, in every build)
# compiles its C++ sources in batches of
# UNITY_BUILD_BATCH_SIZE (below; 32 for the test programs). A batch includes its
# sources by their path from the project root, not by an absolute path as
# CMake's own batches do, so the batch files of two clones in different
# folders are the same bytes and ccache reuses one clone's objects in the
# other (CCACHE_BASEDIR maps the root's -I option; -ffile-prefix-map maps
# __FILE__). Run once at the end of the top folder, so it covers targets
# however they were declared.
# Batches of 32 by default in the g++ build: the engine's batches of 32 took
# a quarter less compile time than twice as many of 16 (each batch parses the
# heavy headers and compiles their inline code once). Batches of 16 in the
# clang builds with sanitizers: there one batch of 16 compiles about a
# seventh faster than two of 8, but one of 32 a tenth slower than two of 16.
# A size given on the command line stays.
if(NOT DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
  if(CT_SANITIZE OR CT_TSAN OR CT_BUILD_FUZZ)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
  else()
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 32)
  endif()
endif()
function(ct_make_unity_batches folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(unity ${target} UNITY_BUILD)
    if(NOT unity)
      continue()
    endif()
    get_target_property(batch_size ${target} UNITY_BUILD_BATCH_SIZE)
    if(NOT batch_size)
      set(batch_size ${CMAKE_UNITY_BUILD_BATCH_SIZE})
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(target_folder ${target} SOURCE_DIR)
    set(kept)
    set(batched)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${target_folder} OUTPUT_VARIABLE absolute)
      cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
      cmake_path(GET absolute EXTENSION LAST_ONLY extension)
      if(extension STREQUAL ".cpp" AND NOT relative IN_LIST CT_UNITY_EXCLUDED
         AND NOT relative MATCHES "^\\.\\.")
        list(APPEND batched ${relative})
      else()
        list(APPEND kept ${absolute})
      endif()
    endforeach()
    set(batch_files)
    set(index 0)
    list(LENGTH batched count)
    while(count GREATER 0)
      set(content "/* Unity batch of ${target}: its sources by their path from the project root. */\n")
      set(taken 0)
      while(taken LESS batch_size AND count GREATER 0)
        list(POP_FRONT batched relative)
        string(APPEND content "#include \"${relative}\"\n")
        math(EXPR taken "${taken} + 1")
        math(EXPR count "${count} - 1")
      endwhile()
      set(batch_file ${PROJECT_BINARY_DIR}/unity/${target}/batch_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch_file} CONTENT "${content}")
      list(APPEND batch_files ${batch_file})
      math(EXPR index "${index} + 1")
    endwhile()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batch_files})
    set_property(TARGET ${target} APPEND PROPERTY INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR})
    set_property(TARGET ${target} PROPERTY UNITY_BUILD OFF)
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    ct_make_unity_batches(${subfolder})
  endforeach()
endfunction()
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL ct_make_unity_batches ${PROJECT_SOURCE_DIR})
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL ct_make_header_checks)

# mold links several times faster than the default linker; the many test,
# fuzz and tool programs that link the engine whole make that a good part of
# a build from scratch.
find_program(CT_MOLD mold)
if(CT_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# ct_library(<target> [RECURSE] [FOLDERS <subfolder>...] [DEPS <targets/libs>...])
# A static library of every .cpp in the calling folder (not recursive).
# With RECURSE, the .cpp files of every subfolder too; with FOLDERS, those of
# the named subfolders.
#
# Every program and library that links <target> takes all of its object
# files (whole-archive linking). Start-up functions register themselves from
# static objects that nothing else references; a plain static link would
# drop them. The object files live in the archive <target>_archive, and
# <target> is the interface that links it whole.
function(ct_library target)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS;FOLDERS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  add_library(${target} INTERFACE)
  if(NOT sources)
    # A folder whose first source is not written yet: the empty interface
    # keeps the targets that name it configurable.
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    endif()
    return()
  endif()
  add_library(${target}_archive STATIC ${sources})
  set_target_properties(${target}_archive PROPERTIES OUTPUT_NAME ${target})
  target_include_directories(${target}_archive PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${target}_archive PUBLIC ${ARG_DEPS})
  endif()
  target_link_libraries(${target} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}_archive>")
  # The libraries are unity builds in every build (batches of 32, 16 with
  # sanitizers): a source's
  # compile is mostly parsing the engine's headers, which a batch does once;
  # built one source at a time they took three times as long. -DCMAKE_UNITY_BUILD=OFF
  # builds them one source at a time.
  if(NOT DEFINED CMAKE_UNITY_BUILD OR CMAKE_UNITY_BUILD)
    set_target_properties(${target}_archive PROPERTIES UNITY_BUILD ON)
    # In a batch every source is an included file, so g++ would warn about
    # each type that holds a member of a file-local type.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target}_archive PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  ct_header_check(${target} ${sources})
endfunction()

# The compiler launcher that compiles a g++ build's test code with clang.
set(CT_TEST_COMPILE_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/../scripts/clang-test-compile.sh)
find_program(CT_CLANGXX clang++)
if(CT_CLANGXX)
  option(CT_TEST_CLANG "Compile the tests of the g++ build with clang++" ON)
else()
  set(CT_TEST_CLANG OFF)
endif()

# ct_header_check(<library> <sources>...)
# In the plain build (not the sanitizer builds), every header in the folders
# of the library's sources is compiled on its own, as a source that includes
# only it (or only it after headers that it includes itself before its first
# line, scripts/header-check-groups.py): a header that lacks an include, or
# uses a type it only declares, fails the build there, though every batch
# that includes it compiles. The
# objects hold no code (nothing is used); they are built at -O0 and linked
# nowhere.
#
# With clang (CT_TEST_CLANG, or clang as the compiler) the checks of all
# libraries form a tree of one level, made once every library is declared
# (ct_make_header_checks): a few dozen heavy headers, the hubs, are checked
# alone, each into a precompiled header (with its pending template
# instantiations, so it fails as its source would), and every other header
# whose leading includes reach a hub is compiled after that hub's
# precompiled header (header-check-groups.py --tree), which is exact by the
# reasoning of the chains below. A header's check then parses little more
# than what the hub does not bring: checked one by one, most of them parsed
# the heavy engine headers again. Without clang a source checks a chain of
# headers instead.
option(CT_HEADER_CHECK "Compile every header of the libraries on its own" ON)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR (CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CT_TEST_CLANG))
  set(CT_HEADER_CHECK_TREE ON)
else()
  set(CT_HEADER_CHECK_TREE OFF)
endif()
# ct_header_check_groups(<variable> [--tree] <headers>...)
# The lines of scripts/header-check-groups.py for the headers, as a list.
function(ct_header_check_groups variable)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/header-check-groups.py ${PROJECT_SOURCE_DIR} ${ARGN}
    OUTPUT_VARIABLE lines RESULT_VARIABLE failed)
  if(NOT failed EQUAL 0)
    message(FATAL_ERROR "scripts/header-check-groups.py failed")
  endif()
  string(REPLACE "\n" ";" lines "${lines}")
  set(${variable} "${lines}" PARENT_SCOPE)
endfunction()
function(ct_header_check library)
  if(NOT CT_HEADER_CHECK OR CT_SANITIZE OR CT_TSAN OR CT_BUILD_FUZZ)
    return()
  endif()
  set(folders)
  foreach(source IN LISTS ARGN)
    cmake_path(GET source PARENT_PATH folder)
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(relatives)
  foreach(folder IN LISTS folders)
    file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.hpp ${folder}/*.h)
    foreach(header IN LISTS headers)
      cmake_path(RELATIVE_PATH header BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
      list(APPEND relatives ${relative})
    endforeach()
  endforeach()
  if(NOT relatives)
    return()
  endif()
  if(CT_HEADER_CHECK_TREE)
    set_property(GLOBAL APPEND PROPERTY CT_HEADER_CHECK_LIBRARIES ${library})
    set_property(GLOBAL PROPERTY CT_HEADER_CHECK_${library}_HEADERS ${relatives})
    return()
  endif()
  # Headers share a check source where that checks each of them as it would
  # be checked alone: a chain in which every header's leading includes reach
  # the headers before it (scripts/header-check-groups.py says which).
  ct_header_check_groups(groups ${relatives})
  set(checks)
  foreach(group IN LISTS groups)
    if(group STREQUAL "")
      continue()
    endif()
    string(REPLACE " " ";" group "${group}")
    set(content "")
    foreach(relative IN LISTS group)
      string(APPEND content "#include \"${relative}\"\n")
    endforeach()
    list(GET group -1 last)
    set(check ${PROJECT_BINARY_DIR}/header_check/${last}.cpp)
    file(CONFIGURE OUTPUT ${check} CONTENT "${content}")
    list(APPEND checks ${check})
  endforeach()
  add_library(${library}_headers OBJECT ${checks})
  target_link_libraries(${library}_headers PRIVATE ${library}_archive)
  target_compile_options(${library}_headers PRIVATE -O0)
  set_target_properties(${library}_headers PROPERTIES UNITY_BUILD OFF)
endfunction()

# ct_make_header_checks()
# The tree of header checks (ct_header_check with clang), run at the end of
# the top folder once every library has named its headers. The target
# <library>_headers holds the checks of a library's headers; a check source
# header_check/<header>.cpp includes only its header and is compiled with
# -include-pch of its hub's object, which is the hub's precompiled header.
# Each check compiles with clang (in a g++ build through
# scripts/clang-test-compile.sh, which leaves out the g++ flags clang does not
# know) and through ccache keyed by this clone's absolute paths and build
# folder, without file times in the headers: a precompiled header names the
# files it was made of by their absolute paths, so a check of another clone's
# cached header would see this clone's files as other files.
function(ct_make_header_checks)
  get_property(libraries GLOBAL PROPERTY CT_HEADER_CHECK_LIBRARIES)
  if(NOT libraries)
    return()
  endif()
  set(all)
  foreach(library IN LISTS libraries)
    get_property(headers GLOBAL PROPERTY CT_HEADER_CHECK_${library}_HEADERS)
    foreach(header IN LISTS headers)
      set(header_library_${header} ${library})
    endforeach()
    list(APPEND all ${headers})
  endforeach()
  ct_header_check_groups(tree --tree ${all})
  set(parents)
  foreach(line IN LISTS tree)
    if(line MATCHES "^([^ ]+) ([^ ]+)$")
      set(parent_of_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
      if(NOT CMAKE_MATCH_2 STREQUAL "-")
        list(APPEND parents ${CMAKE_MATCH_2})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES parents)
  # No base folder for these compiles: with the other builds' one (paths taken
  # relative to the clone), a hub's check made in another clone would be
  # handed out here, and the headers it names would then be read twice.
  set(launcher env CCACHE_HASHDIR=1 CCACHE_BASEDIR= CCACHE_SLOPPINESS=pch_defines,time_macros)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    list(APPEND launcher ${CT_TEST_COMPILE_LAUNCHER})
  endif()
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    list(APPEND launcher ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  foreach(library IN LISTS libraries)
    get_property(headers GLOBAL PROPERTY CT_HEADER_CHECK_${library}_HEADERS)
    set(checks)
    foreach(header IN LISTS headers)
      set(check ${PROJECT_BINARY_DIR}/header_check/${header}.cpp)
      file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${header}\"\n")
      list(APPEND checks ${check})
      set(options)
      set(parent ${parent_of_${header}})
      if(parent AND NOT parent STREQUAL "-")
        # The object of the parent's check: CMake names it after its source
        # in the folder of its target, which is this one.
        set(parent_object ${PROJECT_BINARY_DIR}/CMakeFiles/${header_library_${parent}}_headers.dir/header_check/${parent}.cpp.o)
        list(APPEND options -include-pch ${parent_object})
        set_source_files_properties(${check} PROPERTIES OBJECT_DEPENDS ${parent_object})
      endif()
      if(header IN_LIST parents)
        list(APPEND options -x c++-header -fpch-instantiate-templates -Xclang -fno-pch-timestamp)
      endif()
      set_source_files_properties(${check} PROPERTIES COMPILE_OPTIONS "${options}")
    endforeach()
    add_library(${library}_headers OBJECT ${checks})
    target_link_libraries(${library}_headers PRIVATE ${library}_archive)
    target_compile_options(${library}_headers PRIVATE -O0)
    set_target_properties(${library}_headers PROPERTIES UNITY_BUILD OFF)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR CMAKE_CXX_COMPILER_LAUNCHER)
      set_target_properties(${library}_headers PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
    endif()
  endforeach()
endfunction()

# ct_folder([USES <sibling>...])
# Declares a folder of a library that its parent folder builds (ct_library
# FOLDERS) and the sibling folders whose headers it includes. The build takes
# the folder's sources through the parent; scripts/check-includes.py holds the
# folder's includes to what it names here.
function(ct_folder)
  cmake_parse_arguments(ARG "" "" "USES" ${ARGN})
  cmake_path(GET CMAKE_CURRENT_SOURCE_DIR PARENT_PATH parent)
  foreach(sibling IN LISTS ARG_USES)
    if(NOT IS_DIRECTORY ${parent}/${sibling})
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: ct_folder USES ${sibling}, which is no folder beside it")
    endif()
  endforeach()
endfunction()

# ct_test(<target> LABEL <area> [DIR <folder>] [FOLDERS <subfolder>...] [DEPS ...] [COST <n>]
#         [PLAIN_OBJECTS])
# One GoogleTest program of every .cpp in the calling folder (or in DIR) and
# in its named subfolders, registered with CTest under the given label. A
# COST makes CTest start the program's tests before those of lower cost.
#
# PLAIN_OBJECTS: the sanitizer build links the program from the test objects
# of the plain build (CT_PLAIN_BUILD, which scripts/sanitize.sh builds first)
# instead of compiling the test code once more. The tests' own code is not
# instrumented there anyway (below); the code under test is the sanitizer
# build's own, and the two compilers share the C++ library and its ABI. Only
# for programs whose test code names no built program or build setting (a
# program's path, NDEBUG): those would be the plain build's.
# ct_compile_as_test_code(<target>)
# Compiles the target's own code as the test programs' code is compiled: not
# optimised (-O0), and in the g++ build with clang (its -O0 code takes half
# the time), through scripts/clang-test-compile.sh; both compilers share the
# C++ library and its ABI, as the sanitizer build's programs that link the
# plain build's test objects already rely on. The libraries it links keep the
# build's own compiler and optimisation.
function(ct_compile_as_test_code target)
  target_compile_options(${target} PRIVATE -O0)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CT_TEST_CLANG)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CT_TEST_COMPILE_LAUNCHER};${CMAKE_CXX_COMPILER_LAUNCHER}")
  endif()
endfunction()

function(ct_test target)
  cmake_parse_arguments(ARG "PLAIN_OBJECTS" "DIR;COST" "LABEL;DEPS;FOLDERS" ${ARGN})
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB folder_sources CONFIGURE_DEPENDS ${ARG_DIR}/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  if(NOT sources)
    return()  # a test folder whose first file is not written yet
  endif()
  set(plain_objects ${CT_PLAIN_BUILD}/test-objects/${target}.txt)
  if(ARG_PLAIN_OBJECTS AND CT_SANITIZE AND CT_PLAIN_BUILD AND EXISTS ${plain_objects})
    file(STRINGS ${plain_objects} objects)
    set_source_files_properties(${objects} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
    add_executable(${target} ${objects})
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF LINKER_LANGUAGE CXX)
  else()
    add_executable(${target} ${sources})
    if(ARG_PLAIN_OBJECTS AND NOT CT_SANITIZE AND NOT CT_TSAN AND NOT CT_BUILD_FUZZ)
      file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/test-objects/${target}.txt
           CONTENT "$<JOIN:$<TARGET_OBJECTS:${target}>,\n>\n")
      set_property(GLOBAL APPEND PROPERTY CT_PLAIN_OBJECT_TARGETS ${target})
    endif()
  endif()
  # Test sources share their heavy headers (GoogleTest, the engine's) in
  # batches of 32: most of a test file's compile time is parsing them and
  # generating the inline and template code they share, which a batch does
  # once. The headers of the code under test are each compiled on their own
  # (ct_header_check), so one that lacks an include still fails the build.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 32)
  # In a batch every test file is an included file, so g++ would warn about
  # each fixture of an anonymous namespace that a test class derives from.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  # The test code itself is not optimised (-O0) in every build: the code
  # under test keeps the build's own optimisation (the libraries are built
  # with it), and optimising the tests' own code costs more than a third of
  # their compile time for no gain in what they check.
  ct_compile_as_test_code(${target})
  # Under AddressSanitizer the test code itself is not instrumented: the code
  # under test is, and catches a bad access wherever the buffer came from,
  # while instrumenting the tests' own code tripled the time a batch of them
  # takes to compile. (ThreadSanitizer needs every access of the tests'
  # threads, so its build keeps the tests instrumented.)
  if(CT_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} ct_test_support GTest::gtest GTest::gtest_main)
  if("threads" IN_LIST ARG_LABEL)
    set_property(GLOBAL APPEND PROPERTY CT_THREAD_TEST_TARGETS ${target})
  endif()
  # Under AddressSanitizer a process costs a quarter of a second to start,
  # more than most tests take: there each test program runs whole, as one
  # test (every program passes as one process).
  if(CT_SANITIZE)
    add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABEL}" COST ${ARG_COST})
    return()
  endif()
  list(GET ARG_LABEL 0 first_label)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${first_label}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # By hand, CTest runs every GoogleTest test as a test of its own, so
  # `ctest -R <name>` picks single tests. A process costs some 40 ms to start,
  # more than most tests take, so CI (scripts/test.sh, sanitize.sh) sets
  # CT_TEST_SHARDS=<n> in CTest's environment: then each program runs as n
  # tests (<target>.shard<i>), each one of GoogleTest's shards of the program,
  # which prints only the failing tests with their output (--gtest_brief);
  # the shards of a long program run side by side. The discovery's own script
  # is replaced by one that makes that choice when CTest reads it.
  get_property(test_scripts DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(POP_BACK test_scripts discovered)
  set(shard_test "${target}.shard\${shard}")
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_ctest.cmake CONTENT
"if(\"\$ENV{CT_TEST_SHARDS}\" MATCHES \"^[1-9][0-9]*$\")
  math(EXPR last \"\$ENV{CT_TEST_SHARDS} - 1\")
  foreach(shard RANGE \${last})
    add_test(\"${shard_test}\" \"$<TARGET_FILE:${target}>\" --gtest_brief=1)
    set_tests_properties(\"${shard_test}\" PROPERTIES LABELS \"${ARG_LABEL}\" COST ${ARG_COST}
      WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\"
      ENVIRONMENT \"GTEST_TOTAL_SHARDS=\$ENV{CT_TEST_SHARDS};GTEST_SHARD_INDEX=\${shard}\")
  endforeach()
else()
  include(\"${discovered}\")
endif()
")
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${test_scripts}
    ${CMAKE_CURRENT_BINARY_DIR}/${target}_ctest.cmake)
  # Several labels ("a;b") do not survive the discovery's property list, so a
  # script read by CTest after the discovery gives every test all of them.
  list(LENGTH ARG_LABEL label_count)
  if(label_count GREATER 1)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
    file(WRITE ${script}
      "foreach(t IN LISTS ${target}_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${ARG_LABEL}\")\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()

# ct_fuzz(<target> SOURCE <file> [DEPS ...] [DEFINES <name=value>...])
# A libFuzzer target; its seed corpus is fuzz/corpus/<target>/. With DEFINES,
# the target's source is compiled with those definitions, so one file can
# serve several targets. Targets are not programs of their own:
# ct_fuzz_programs links every target with the same dependencies into one
# program (one link of the engine instead of one per target), and the
# target's source is compiled with its LLVMFuzzerTestOneInput renamed
# FuzzTarget_<target>, which the program's entry point (fuzz/fuzzMain.cpp)
# calls.
function(ct_fuzz target)
  cmake_parse_arguments(ARG "" "SOURCE" "DEPS;DEFINES" ${ARGN})
  # A name declared twice would be fuzzed twice by the fuzz stage.
  get_property(declared GLOBAL PROPERTY CT_FUZZ_TARGETS)
  if(target IN_LIST declared)
    message(FATAL_ERROR "fuzz target ${target} is declared more than once")
  endif()
  # Test helpers are a plain archive: only what a target uses is linked, so
  # they do not set targets apart.
  set(deps ${ARG_DEPS})
  list(REMOVE_ITEM deps ct_test_support)
  list(SORT deps)
  string(JOIN "_" group ${deps})
  set_property(GLOBAL APPEND PROPERTY CT_FUZZ_TARGETS ${target})
  set_property(GLOBAL APPEND PROPERTY CT_FUZZ_GROUPS ${group})
  set_property(GLOBAL APPEND PROPERTY CT_FUZZ_GROUP_${group}_TARGETS ${target})
  set_property(GLOBAL APPEND PROPERTY CT_FUZZ_GROUP_${group}_DEPS ${ARG_DEPS})
  set_property(GLOBAL PROPERTY CT_FUZZ_${target}_SOURCE ${ARG_SOURCE})
  set_property(GLOBAL PROPERTY CT_FUZZ_${target}_DEFINES "${ARG_DEFINES}")
endfunction()

# The source of one fuzz target compiled on its own (a target kept out of the
# batches below): with its definitions, when it has any, in a source of its
# own that defines them and includes the target's file. Sets <variable> to
# the source to compile.
function(ct_fuzz_own_source variable target)
  get_property(source GLOBAL PROPERTY CT_FUZZ_${target}_SOURCE)
  get_property(defines GLOBAL PROPERTY CT_FUZZ_${target}_DEFINES)
  if(defines)
    cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    set(content "// The fuzz target ${target}: ${relative} with its own definitions.\n")
    foreach(definition IN LISTS defines)
      string(REGEX REPLACE "=" " " definition "${definition}")
      string(APPEND content "#define ${definition}\n")
    endforeach()
    string(APPEND content "#include \"${relative}\"\n")
    set(source ${CMAKE_CURRENT_BINARY_DIR}/targets/${target}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "${content}")
  endif()
  set_source_files_properties(${source} PROPERTIES
    COMPILE_DEFINITIONS "LLVMFuzzerTestOneInput=FuzzTarget_${target}")
  set(${variable} ${source} PARENT_SCOPE)
endfunction()

# ct_fuzz_batches(<variable> <program> <batch size> <targets...>)
# The sources of a fuzz program's targets in unity batches, as the libraries'
# (ct_make_unity_batches): most of a fuzz source's compile is the engine code
# its headers instantiate, which a batch does once. Each target's source is
# included between the definitions that name its entry FuzzTarget_<target>
# and give it its own DEFINES, and their #undef, so nothing leaks into the
# next source. A file that serves several targets is included once per batch
# (its definitions would clash with a second copy); a target whose source is
# in CT_UNITY_EXCLUDED compiles alone. Sets
# <variable> to the sources to compile.
function(ct_fuzz_batches variable program batch_size)
  set(pending ${ARGN})
  set(compiled)
  set(index 0)
  while(pending)
    set(content "/* Unity batch of ${program}: its fuzz targets' sources by their path from the project root. */\n")
    set(taken 0)
    set(in_batch)
    set(later)
    foreach(target IN LISTS pending)
      get_property(source GLOBAL PROPERTY CT_FUZZ_${target}_SOURCE)
      get_property(defines GLOBAL PROPERTY CT_FUZZ_${target}_DEFINES)
      cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
      if(relative IN_LIST CT_UNITY_EXCLUDED)
        ct_fuzz_own_source(own ${target})
        list(APPEND compiled ${own})
        continue()
      endif()
      if(taken EQUAL batch_size OR relative IN_LIST in_batch)
        list(APPEND later ${target})
        continue()
      endif()
      string(APPEND content "\n#define LLVMFuzzerTestOneInput FuzzTarget_${target}\n")
      set(names)
      foreach(definition IN LISTS defines)
        string(REGEX REPLACE "=" " " line "${definition}")
        string(APPEND content "#define ${line}\n")
        string(REGEX REPLACE "=.*" "" name "${definition}")
        list(APPEND names ${name})
      endforeach()
      string(APPEND content "#include \"${relative}\"\n")
      foreach(name IN LISTS names)
        string(APPEND content "#undef ${name}\n")
      endforeach()
      string(APPEND content "#undef LLVMFuzzerTestOneInput\n")
      list(APPEND in_batch ${relative})
      math(EXPR taken "${taken} + 1")
    endforeach()
    if(taken GREATER 0)
      set(batch_file ${PROJECT_BINARY_DIR}/unity/${program}/batch_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch_file} CONTENT "${content}")
      list(APPEND compiled ${batch_file})
      math(EXPR index "${index} + 1")
    endif()
    set(pending ${later})
  endwhile()
  set(${variable} ${compiled} PARENT_SCOPE)
endfunction()

# ct_fuzz_programs()
# One program fuzz_<dependencies> per set of dependencies of the ct_fuzz
# targets, holding all of them, with a link beside it named after each target
# (fuzz/<target>), so that a target runs as a program of its own. A program
# that links the engine (Lib) compiles its sources with the engine headers
# most of them include precompiled (fuzz/fuzzCommon.hpp). Writes the list of
# targets to fuzz-targets.txt and adds the target fuzz_programs that builds
# every program.
function(ct_fuzz_programs)
  get_property(groups GLOBAL PROPERTY CT_FUZZ_GROUPS)
  list(REMOVE_DUPLICATES groups)
  set(programs)
  foreach(group IN LISTS groups)
    get_property(targets GLOBAL PROPERTY CT_FUZZ_GROUP_${group}_TARGETS)
    get_property(deps GLOBAL PROPERTY CT_FUZZ_GROUP_${group}_DEPS)
    list(REMOVE_DUPLICATES deps)
    set(program fuzz_${group})
    set(table "// The fuzz targets of ${program}, made by ct_fuzz_programs.\n#pragma once\n#include <cstddef>\n#include <cstdint>\n")
    set(entries)
    foreach(target IN LISTS targets)
      string(APPEND table "extern \"C\" int FuzzTarget_${target}(const uint8_t *data, size_t size);\n")
      string(APPEND entries "    {\"${target}\", &FuzzTarget_${target}},\n")
    endforeach()
    string(APPEND table "struct FuzzTargetEntry {\n  const char *name;\n  int (*function)(const uint8_t *data, size_t size);\n};\n"
                        "inline constexpr FuzzTargetEntry FuzzTargetTable[] = {\n${entries}};\n")
    set(table_folder ${CMAKE_CURRENT_BINARY_DIR}/${program}_table)
    file(CONFIGURE OUTPUT ${table_folder}/fuzzTargets.hpp CONTENT "${table}")
    # Batches of 32 even in the sanitizer build: the fuzz sources of one
    # program took a seventh less compile time in batches of 32 than of 16.
    ct_fuzz_batches(sources ${program} 32 ${targets})
    add_executable(${program} ${PROJECT_SOURCE_DIR}/fuzz/fuzzMain.cpp ${sources})
    target_include_directories(${program} PRIVATE ${table_folder} ${PROJECT_SOURCE_DIR})
    target_link_libraries(${program} PRIVATE ${deps})
    target_link_options(${program} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${program} PROPERTIES UNITY_BUILD OFF)
    if("Lib" IN_LIST deps)
      target_precompile_headers(${program} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/fuzzCommon.hpp)
      set_source_files_properties(${PROJECT_SOURCE_DIR}/fuzz/fuzzMain.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    foreach(target IN LISTS targets)
      add_custom_command(TARGET ${program} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E create_symlink ${program} ${CMAKE_CURRENT_BINARY_DIR}/${target} VERBATIM)
    endforeach()
    list(APPEND programs ${program})
  endforeach()
  add_custom_target(fuzz_programs DEPENDS ${programs})
  get_property(all GLOBAL PROPERTY CT_FUZZ_TARGETS)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${all}")
endfunction()

# ct_bench(<target> SOURCES <files...> [DEPS ...] [SMOKE_ARGS <arguments...>])
# A benchmark program. It is also a CTest test labelled "bench" that runs it
# once, each benchmark for the least time Google Benchmark allows (or the
# SMOKE_ARGS given, a filter for a program whose full run takes minutes): a
# benchmark that no longer builds, or crashes, fails the test run. Its timings
# mean nothing there; benchmarks are measured by hand (README).
# With CT_BENCH_SMOKE_BUILD (CI's build, scripts/test.sh) the benchmarks' own
# code compiles as the tests' does (ct_compile_as_test_code), in less than
# half the time of an optimised g++ build: such a build only shows that every
# benchmark builds and runs, and its timings would mean nothing (the
# benchmarks' reference loops are not optimised).
option(CT_BENCH_SMOKE_BUILD "Compile the benchmarks' own code unoptimised, as the tests' (a build that only runs them once)" OFF)
# The programs that use the engine share one precompiled header of its heavy
# headers and Google Benchmark's (bench/benchPrecompiled.hpp): parsing them
# was most of each one's compile.
# ct_bench_code(<target>)
# Compiles a benchmark's code for the build: with CT_BENCH_SMOKE_BUILD as test
# code, and with CT_BENCH_SMOKE_BUILD defined, which bench/benchSmoke.hpp reads
# to shrink iteration counts, minimum times and fixtures to a single run.
function(ct_bench_code target)
  if(CT_BENCH_SMOKE_BUILD)
    ct_compile_as_test_code(${target})
    target_compile_definitions(${target} PRIVATE CT_BENCH_SMOKE_BUILD)
  endif()
endfunction()

function(ct_bench target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;SMOKE_ARGS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  ct_bench_code(${target})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  if("Lib" IN_LIST ARG_DEPS AND TARGET bench_precompiled)
    target_precompile_headers(${target} REUSE_FROM bench_precompiled)
  endif()
  if(NOT ARG_SMOKE_ARGS)
    set(ARG_SMOKE_ARGS --benchmark_min_time=0)
  endif()
  add_test(NAME bench.${target} COMMAND ${target} ${ARG_SMOKE_ARGS} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(bench.${target} PROPERTIES LABELS bench)
endfunction()

# ct_link_archives(<imported target>...)
# Links the system libraries behind imported targets as the static archives
# that their -dev packages install beside the shared ones (each archive only
# where it exists). A program then maps none of them at start: every shared
# library costs the dynamic loader a mapping, its relocations and page
# faults at each start, which an empty run of a converter mostly consists of.
function(ct_link_archives)
  foreach(target IN LISTS ARGN)
    foreach(property INTERFACE_LINK_LIBRARIES IMPORTED_LOCATION IMPORTED_LOCATION_RELEASE)
      get_target_property(libraries ${target} ${property})
      if(NOT libraries)
        continue()
      endif()
      set(linked)
      foreach(library IN LISTS libraries)
        if(library MATCHES "^(/.*)\\.so$")
          if(EXISTS "${CMAKE_MATCH_1}.a")
            set(library "${CMAKE_MATCH_1}.a")
          endif()
        endif()
        list(APPEND linked "${library}")
      endforeach()
      set_target_properties(${target} PROPERTIES ${property} "${linked}")
    endforeach()
  endforeach()
endfunction()

# ct_program(<program>)
# A program of the tool chain: the map file beside it (ct_map_file), and the
# C++ run-time linked in with the g++ build (not in the sanitizer builds,
# whose run-times take its place), so that start-up maps and relocates no
# libstdc++ and libgcc_s.
function(ct_program target)
  ct_map_file(${target})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CT_SANITIZE AND NOT CT_TSAN)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    if(CT_PACKED_RELOCATIONS)
      target_link_options(${target} PRIVATE ${CT_PACKED_RELOCATION_OPTIONS})
    endif()
  endif()
endfunction()

# The programs' relative relocations (the pointers of every table and vtable
# in a position-independent program, some 50,000) are most of an empty run's
# start-up work when the loader applies them one entry at a time. Packed
# (DT_RELR) they take a few kilobytes and a fraction of the work. A program
# with packed relocations must also name the C library's GLIBC_ABI_DT_RELR
# version, or the loader refuses to start it: the GNU linker adds it, mold
# 1.x does not, so the programs are linked with the GNU linker. The check
# links and runs a small program with a relocated table, and the options are
# used only when it starts.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CT_SANITIZE AND NOT CT_TSAN AND NOT CMAKE_CROSSCOMPILING)
  include(CheckCXXSourceRuns)
  set(CT_PACKED_RELOCATION_OPTIONS -fuse-ld=bfd -Wl,-z,pack-relative-relocs)
  set(CMAKE_REQUIRED_LINK_OPTIONS ${CT_PACKED_RELOCATION_OPTIONS})
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_runs([=[
    static const char *const names[] = {"first", "second", "third"};
    static const char *const *volatile table = names;
    int main() { return table[2][0] == 't' ? 0 : 1; }
  ]=] CT_PACKED_RELOCATIONS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  unset(CMAKE_REQUIRED_QUIET)
endif()

# ct_map_file(<program>)
# Writes <program>.map beside the program after every link: its code symbols
# in the map-file form the crash report reads to name the functions of a call
# stack.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
function(ct_map_file target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/write-map-file.py ${CMAKE_NM}
      $<TARGET_FILE:${target}> $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.map
    VERBATIM)
endfunction()
