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

# zelko_tests(LIBS ... [TSAN_FILES test_a.cpp ...]): one GoogleTest executable per test_*.cpp
# in the calling folder, named <folder>_<file>, registered with CTest. Tests find the source
# tree through ZELKO_SOURCE_DIR and a scratch folder of their own process through
# ZELKO_TEST_TMP (tests/support/test_tmp.h): no path is compiled into a test file. The files named in TSAN_FILES are the only ones built in the
# ThreadSanitizer tree, labelled "tsan". The tests of a file in LOCK_FILES share a fixed
# resource (a loopback address and port) and never run at the same time as each other.
if(NOT TARGET tsan_tests)
  add_custom_target(tsan_tests)
endif()
function(zelko_tests)
  cmake_parse_arguments(ZT "" "" "LIBS;LABELS;TSAN_FILES;SERIAL_FILES;LOCK_FILES" ${ARGN})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix ${rel})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  # Discovered tests take only the first label handed to them, so the thread tree labels
  # the whole folder (it holds only the TSAN_FILES there).
  if(ZELKO_SANITIZE STREQUAL "thread")
    set_property(DIRECTORY APPEND PROPERTY LABELS tsan)
  endif()
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    get_filename_component(fname ${src} NAME)
    set(exe ${prefix}_${stem})
    set(labels ${prefix} ${ZT_LABELS})
    if(ZELKO_SANITIZE STREQUAL "thread")
      if(NOT fname IN_LIST ZT_TSAN_FILES)
        continue()
      endif()
      list(APPEND labels tsan)
    endif()
    add_executable(${exe} ${src})
    target_compile_options(${exe} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/test_tmp.h)
    target_link_libraries(${exe} PRIVATE ${ZT_LIBS} zelko_test_support png GTest::gtest GTest::gmock
      GTest::gtest_main Threads::Threads)
    if(ZELKO_SANITIZE STREQUAL "thread")
      add_dependencies(tsan_tests ${exe})
    endif()
    # Tests that time a simulated peer's replies run alone, away from the load of the others.
    set(serial FALSE)
    if(fname IN_LIST ZT_SERIAL_FILES)
      set(serial TRUE)
    endif()
    set(properties LABELS "${labels}" TIMEOUT 300 RUN_SERIAL ${serial})
    if(fname IN_LIST ZT_LOCK_FILES)
      list(APPEND properties RESOURCE_LOCK ${exe})
    endif()
    # A loaded machine can take longer than the default 5 s to list a sanitised binary.
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  endforeach()
endfunction()
