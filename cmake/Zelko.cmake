# Shared build helpers.

# zelko_library(NAME [DEPS ...]): a static library of every .cpp/.c directly in the calling
# folder (and in the folders named by SUBDIRS), linked PUBLIC with DEPS.
function(zelko_library name)
  cmake_parse_arguments(ZL "" "" "DEPS;SUBDIRS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(sub ${ZL_SUBDIRS})
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.c)
    list(APPEND srcs ${more})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ZL_DEPS} Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ZL_DEPS} Threads::Threads)
  endif()
endfunction()

# zelko_tests(LIBS ... [LABELS ...] [TSAN_FILES ...] [SERIAL_FILES ...] [LOCK_FILES ...]): the
# test_*.cpp files of the calling folder as one GoogleTest program, <folder>_tests (the folder's
# path below tests/ with "/" as "_"), whose tests CTest runs one GoogleTest suite to a process,
# the suites in parallel (zelko_discover_tests). Tests find the source tree through ZELKO_SOURCE_DIR and a scratch
# folder of their own process through ZELKO_TEST_TMP (tests/support/test_tmp.h): no path is
# compiled into a test file. The files named in TSAN_FILES are the only ones built in the
# ThreadSanitizer tree, labelled "tsan". The tests of a file in SERIAL_FILES run alone; those of
# a file in LOCK_FILES share a fixed resource (a loopback address and port) and never run at the
# same time as each other. CTest sets such properties by program, so each of those files is a
# program of its own, <folder>_<file>. zelko_test_program(VAR FILE) names the program that
# holds FILE (empty when this tree does not build it), for a folder's own settings of one file:
# its compile definitions through set_property(SOURCE ...), its dependencies on that program.
if(NOT TARGET tsan_tests)
  add_custom_target(tsan_tests)
endif()
function(zelko_test_program var file)
  get_property(exe DIRECTORY PROPERTY ZELKO_TEST_PROGRAM_${file})
  set(${var} "${exe}" PARENT_SCOPE)
endfunction()
function(zelko_test_executable exe sources libs properties)
  add_executable(${exe} ${sources})
  target_compile_options(${exe} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/test_tmp.h)
  target_link_libraries(${exe} PRIVATE ${libs} zelko_test_support zelko_test_cleanup png GTest::gtest
    GTest::gmock GTest::gtest_main Threads::Threads)
  # CTest starts a test program once per test: linked at fixed addresses, it starts without
  # the loader's half a million relocations of a position-independent sanitised program.
  target_link_options(${exe} PRIVATE -no-pie)
  if(ZELKO_SANITIZE STREQUAL "thread")
    add_dependencies(tsan_tests ${exe})
  endif()
  foreach(src ${sources})
    get_filename_component(fname ${src} NAME)
    set_property(DIRECTORY PROPERTY ZELKO_TEST_PROGRAM_${fname} ${exe})
  endforeach()
  zelko_discover_tests(${exe} "${properties}")
endfunction()
# zelko_discover_tests(EXE PROPERTIES): before CTest runs the tests, the tests that EXE lists
# (listed again whenever EXE is rebuilt) are registered one CTest test per GoogleTest suite
# (cmake/ZelkoAddTests.cmake), each with PROPERTIES; the timeout is ZELKO_TEST_TIMEOUT seconds
# per test of the suite.
set(ZELKO_ADD_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ZelkoAddTests.cmake)
set(ZELKO_TEST_TIMEOUT 300)
function(zelko_discover_tests exe properties)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${exe}")
  set(tests_file "${base}_tests.cmake")
  # A loaded machine can take longer than a few seconds to list a sanitised binary.
  string(CONCAT content
    "if(EXISTS \"$<TARGET_FILE:${exe}>\")\n"
    "  if(NOT EXISTS \"${tests_file}\" OR\n"
    "     NOT \"${tests_file}\" IS_NEWER_THAN \"$<TARGET_FILE:${exe}>\" OR\n"
    "     NOT \"${tests_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "    include(\"${ZELKO_ADD_TESTS_SCRIPT}\")\n"
    "    zelko_add_tests(\n"
    "      TEST_EXECUTABLE [==[$<TARGET_FILE:${exe}>]==]\n"
    "      TEST_WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
    "      TEST_PROPERTIES [==[${properties}]==]\n"
    "      TEST_TIMEOUT ${ZELKO_TEST_TIMEOUT}\n"
    "      CTEST_FILE [==[${tests_file}]==]\n"
    "      TEST_DISCOVERY_TIMEOUT 60)\n"
    "  endif()\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${exe}_NOT_BUILT ${exe}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
function(zelko_tests)
  cmake_parse_arguments(ZT "" "" "LIBS;LABELS;TSAN_FILES;SERIAL_FILES;LOCK_FILES" ${ARGN})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix ${rel})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  # Discovered tests take a property's value as one word: the folder's name labels each test
  # and the further labels (and "tsan" in the thread tree) label the folder's tests as a whole.
  set_property(DIRECTORY APPEND PROPERTY LABELS ${ZT_LABELS})
  if(ZELKO_SANITIZE STREQUAL "thread")
    set_property(DIRECTORY APPEND PROPERTY LABELS tsan)
  endif()
  set(properties LABELS ${prefix})
  set(merged "")
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    get_filename_component(fname ${src} NAME)
    if(ZELKO_SANITIZE STREQUAL "thread" AND NOT fname IN_LIST ZT_TSAN_FILES)
      continue()
    endif()
    set(exe ${prefix}_${stem})
    if(fname IN_LIST ZT_SERIAL_FILES)
      # Tests that time a simulated peer's replies run alone, away from the load of the others.
      zelko_test_executable(${exe} ${src} "${ZT_LIBS}" "${properties};RUN_SERIAL;TRUE")
    elseif(fname IN_LIST ZT_LOCK_FILES)
      zelko_test_executable(${exe} ${src} "${ZT_LIBS}" "${properties};RESOURCE_LOCK;${exe}")
    else()
      list(APPEND merged ${src})
    endif()
  endforeach()
  if(merged)
    zelko_test_executable(${prefix}_tests "${merged}" "${ZT_LIBS}" "${properties}")
  endif()
endfunction()

# zelko_tests_in_one_process(): one more CTest test that runs the calling folder's whole test
# program in a single process, so that what one test leaves behind (a partition, a map, a
# standing mode) to a test of another suite cannot go unseen while CTest runs each suite as a
# process of its own. Such a run takes minutes: its cost makes CTest start it first, beside
# the short tests. It runs in the optimised tree and not in the address-sanitised one, where
# every suite already runs under the sanitizers and the whole program in one process would
# cost as much again. With ZELKO_ONE_PROCESS_ONLY (./test's optimised tree) it stands for the
# program's suites, which are then not run once more each on its own.
function(zelko_tests_in_one_process)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix ${rel})
  if(TARGET ${prefix}_tests AND NOT ZELKO_SANITIZE STREQUAL "address")
    add_test(NAME ${prefix}.AllTestsInOneProcess COMMAND ${prefix}_tests)
    set_tests_properties(${prefix}.AllTestsInOneProcess PROPERTIES LABELS "${prefix};one-process" TIMEOUT 1800
      COST 100000)
    if(ZELKO_ONE_PROCESS_ONLY)
      # The whole-program run already runs every suite of the program: its suites are not
      # registered once more, each as a process of its own.
      get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
      list(REMOVE_ITEM includes "${CMAKE_CURRENT_BINARY_DIR}/${prefix}_tests_include.cmake")
      set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes})
    endif()
  endif()
endfunction()

# zelko_plugin(NAME SOURCES ... [DEFINITIONS ...] [LINK_OPTIONS ...] [OUTPUT_DIRECTORY DIR]): an
# effect plug-in, a shared object zelko loads at run time, named NAME.so. It is plain C built
# against pluginhost/brivo.h, with exceptions enabled so that a host error raised in a
# service unwinds through its frames; it links nothing but the C library and libm and
# resolves the host services against zelko. No sanitizer runtime goes into it.
set(ZELKO_PLUGIN_EXTENSION "so")
function(zelko_plugin name)
  cmake_parse_arguments(ZP "" "OUTPUT_DIRECTORY" "SOURCES;DEFINITIONS;LINK_OPTIONS" ${ARGN})
  add_library(${name} MODULE ${ZP_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".${ZELKO_PLUGIN_EXTENSION}" C_STANDARD 11
    C_STANDARD_REQUIRED ON)
  if(ZP_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ZP_OUTPUT_DIRECTORY})
  endif()
  target_compile_definitions(${name} PRIVATE ${ZP_DEFINITIONS})
  target_compile_options(${name} PRIVATE -fexceptions -fno-sanitize=all)
  target_link_options(${name} PRIVATE -fno-sanitize=all ${ZP_LINK_OPTIONS})
  target_link_libraries(${name} PRIVATE m)
endfunction()
